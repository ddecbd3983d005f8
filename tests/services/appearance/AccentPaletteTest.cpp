// The system accent read from the running application's palette (offscreen Qt platform).
#include "models/ColorQt.h"
#include "platform/foundation/DefaultsStore.h"
#include "services/appearance/AccentColorManager.h"
#include "support/TempDir.h"

#include <QGuiApplication>
#include <QPalette>
#include <gtest/gtest.h>

using namespace orvessa;

TEST(AccentPalette, SystemAccentIsThePaletteHighlightReadOnEveryCall) {
    EXPECT_EQ(AccentColorManager::paletteAppearance().accent, AccentColorManager::standardBlue()); // no application yet

    int argc = 1;
    char name[] = "services_widgets_test";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    test::TempDir dir;
    DefaultsStore store(dir / "defaults.json");
    NotificationCenter center;
    AccentColorManager manager(store, center, &AccentColorManager::paletteAppearance);
    manager.setAccentColor(AccentColorOption::systemAccent);

    const auto usePalette = [](QColor window, QColor highlight) {
        QPalette palette;
        palette.setColor(QPalette::Window, window);
        palette.setColor(QPalette::Highlight, highlight);
        QGuiApplication::setPalette(palette);
    };
    usePalette(QColor(240, 240, 240), QColor(233, 84, 32));
    EXPECT_EQ(manager.currentAccentColor(), Color::fromRGB255(233, 84, 32));
    EXPECT_EQ(manager.color(AccentColorOption::blue), Color::fromHex("#007AFF"));

    usePalette(QColor(40, 40, 40), QColor(61, 174, 233));
    EXPECT_EQ(manager.currentNSAccentColor(), Color::fromRGB255(61, 174, 233));
    EXPECT_EQ(manager.color(AccentColorOption::blue), Color::fromHex("#0A84FF"));
}
