// The appearance as the running application shows it: Fusion with our light or dark palette.
#include "services/appearance/Theme.h"
#include "support/QtApplication.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QToolTip>

#include <gtest/gtest.h>

using namespace orvessa;

namespace {
class Desktop final : public ColorSchemeSource {
public:
    std::optional<bool> prefersDark() const override { return dark; }
    std::optional<bool> dark;
};
bool paletteIsDark() {
    const bool window = QApplication::palette().color(QPalette::Window).lightness() < 128;
    // The tooltips (the toolbar's among them) show the same appearance.
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase).lightness() < 128, window);
    return window;
}
} // namespace

TEST(Theme, TheApplicationTakesThePaletteOfTheChosenAppearance) {
    test::qtApplication();
    auto* desktop = new Desktop;
    desktop->dark = true;
    Theme theme{std::unique_ptr<ColorSchemeSource>(desktop), false};
    EXPECT_TRUE(theme.isDark()) << "the desktop's scheme answers before anything is applied";

    theme.apply(DarkModePreference::light);
    EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");
    EXPECT_FALSE(paletteIsDark());
    EXPECT_EQ(theme.color(SystemColor::red), Color::fromHex("#FF3B30"));
    EXPECT_EQ(theme.labelColor(), (Color{0, 0, 0, 0.85}));

    theme.apply(DarkModePreference::system);
    EXPECT_TRUE(paletteIsDark());
    EXPECT_EQ(theme.color(SystemColor::red), Color::fromHex("#FF453A"));
    EXPECT_EQ(theme.labelColor(), (Color{1, 1, 1, 0.85}));
    desktop->dark = false;
    desktop->changed();
    EXPECT_FALSE(paletteIsDark()) << "a change of the desktop is followed";
}
