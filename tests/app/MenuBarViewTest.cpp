// The popup's view, offscreen: typing into the size fields, the option rows, Full Screen.
#include "AppStateHarness.h"
#include "RecordingActions.h"
#include "support/QtApplication.h"

#include "services/AccentColorManager.h"
#include "ui/components/PaintedButton.h"
#include "ui/components/SwitchButton.h"
#include "ui/views/MenuBarViewParts.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace orvessa::test {
namespace {

struct ViewHarness {
    ViewHarness() {
        qtApplication();
        s.frameRect = RectL(100, 100, 800, 450);
        s.selectedAspectRatio = *AspectRatio::preset("16:9");
        view = std::make_unique<MenuBarView>(
            s, MenuBarView::Services{actions, h.theme, AccentColorManager::shared(), *h.localization, *h.permissions});
        view->show();
        h.scheduler.runPending();
        view->refresh();
    }
    template <class T>
    T* find(const char* name) const { return view->findChild<T*>(QString::fromLatin1(name)); }
    int shownRows() const {
        int shown = 0;
        for (QWidget* row : view->findChildren<QWidget*>(QStringLiteral("option_row")))
            if (row->isVisibleTo(view.get()) && row->parentWidget()->objectName() == QLatin1String("options")) ++shown;
        return shown;
    }

    AppStateHarness h;
    AppState& s = h.launch();
    RecordingActions actions;
    std::unique_ptr<MenuBarView> view;
};

TEST(MenuBarViewTest, TypingAWidth) {
    ViewHarness v;
    auto* field = v.find<MenuBarView::DimensionInputField>("width_field");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("800"));
    field->setFocus();
    field->selectAll();
    for (const QString& key : {QStringLiteral("6"), QStringLiteral("a"), QStringLiteral("½"), QStringLiteral("0"),
                               QStringLiteral("٣"), QStringLiteral("0")})
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, key, Qt::NoModifier);
    EXPECT_EQ(field->text(), QStringLiteral("600")); // only ASCII digits stay
    v.h.scheduler.advance(0.9);
    EXPECT_EQ(v.s.frameRect.get()->width, 800);
    QTest::keyClicks(field, QStringLiteral("0"));
    v.h.scheduler.advance(0.9); // a keystroke restarts the wait
    EXPECT_EQ(v.s.frameRect.get()->width, 800);
    v.h.scheduler.advance(0.2);
    EXPECT_EQ(v.s.frameRect.get(), RectL(0, 90, 1440, 810));

    // Return commits at once; a change from outside takes the field and drops the pending commit.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("320"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(v.s.frameRect.get()->width, 320);
    QTest::keyClicks(field, QStringLiteral("1"));
    EXPECT_TRUE(field->hasPendingCommit());
    v.s.frameRect = RectL(0, 0, 500, 281);
    v.h.scheduler.runPending();
    EXPECT_EQ(field->text(), QStringLiteral("500"));
    EXPECT_FALSE(field->hasPendingCommit());
}

TEST(MenuBarViewTest, RowsAndFullScreen) {
    ViewHarness v;
    EXPECT_EQ(v.shownRows(), 18);
    v.s.virtualCameraEnabled = true;
    v.h.scheduler.runPending();
    EXPECT_EQ(v.shownRows(), 15);

    v.s.selectedAspectRatio = *AspectRatio::preset("Full Screen");
    v.h.scheduler.runPending();
    EXPECT_FALSE(v.find<MenuBarView::DimensionInputField>("width_field")->isEnabled());
    for (auto* button : v.view->findChildren<PaintedButton*>(QStringLiteral("position_button")))
        EXPECT_FALSE(button->isEnabled());
    auto* lock = v.find<SwitchButton>("lock_ratio");
    EXPECT_TRUE(lock->isOn());
    EXPECT_FALSE(lock->isEnabled());
}

TEST(MenuBarViewTest, SwitchWritesItsSettingAndTheHeaderFollowsTheTheme) {
    ViewHarness v;
    auto* frame = v.find<SwitchButton>("always_show_frame");
    QTest::mouseClick(frame, Qt::LeftButton);
    EXPECT_TRUE(v.s.showFrame.get());
    v.h.scheduler.runPending();
    EXPECT_TRUE(frame->isOn());
    EXPECT_EQ(v.view->headerColor(), QColor(0xD9, 0xD9, 0xDA));
    v.h.colorScheme->set(true);
    v.s.applyDarkModePreference();
    EXPECT_EQ(v.view->headerColor(), QColor(0x2A, 0x2A, 0x2A));
}

} // namespace
} // namespace orvessa::test
