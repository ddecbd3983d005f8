// The countdown's dialogs offscreen, opened by the state's toolbar timer: the columns filled from
// the last length whatever was imported, the presets, the steppers' ends, Start from one second on,
// Cancel, a second request while open, and one completed notice at a time.
#include "state/SessionHarness.h"
#include "support/QtApplication.h"
#include "support/Children.h"

#include "services/toolbar/ToolbarTimer.h"
#include "ui/components/DialogButtons.h"
#include "ui/components/ModernDialog.h"
#include "ui/components/ModernDialogManager.h"
#include "ui/components/PaintedButton.h"
#include "ui/components/Stepper.h"
#include "ui/dialogs/TimerCompletedDialog.h"
#include "ui/dialogs/TimerDialogs.h"
#include "ui/dialogs/TimerIntervalDialog.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvessa;
using namespace orvessa::test;

namespace {

struct Columns {
    int hours, minutes, seconds;
    bool operator==(const Columns&) const = default;
};

void PrintTo(const Columns& c, std::ostream* out) { *out << c.hours << ":" << c.minutes << ":" << c.seconds; }

class TimerDialogsTest : public testing::Test {
protected:
    TimerDialogsTest() {
        qtApplication();
        s.toolbarTimer->setDialogs(&dialogs);
    }
    ~TimerDialogsTest() override {
        // The dialogs live for the whole run: leave nothing open for the next test.
        for (ModernDialogWindow* window : {TimerIntervalDialog::shared().window(), TimerCompletedDialog::shared().window()})
            if (window) {
                auto* cancel = childOf<SecondaryDialogButton>(window);
                QTest::mouseClick(cancel ? static_cast<QWidget*>(cancel) : childOf<PrimaryDialogButton>(window), Qt::LeftButton);
            }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    TimerIntervalView* view() const { return TimerIntervalDialog::shared().view(); }
    Columns columns() const {
        const TimerDuration& d = view()->duration();
        return {d.hours, d.minutes, d.seconds};
    }
    void click(QWidget* widget) {
        ASSERT_TRUE(widget);
        QTest::mouseClick(widget, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    SessionHarness h;
    AppState& s = h.launch();
    SharedTimerDialogs dialogs;
};

TEST_F(TimerDialogsTest, FilledFromTheLastLengthWhateverWasImported) {
    struct Case {
        double stored;
        Columns shown;
        const char* clock;
    };
    const Case cases[] = {
        {60, {0, 1, 0}, "01:00"},
        {61.7, {0, 1, 1}, "01:01"},
        {std::numeric_limits<double>::quiet_NaN(), {0, 1, 0}, "01:00"},
        {-5, {0, 0, 0}, "00:00"},
        {86400, {23, 59, 59}, "23:59:59"},
        {1e300, {23, 59, 59}, "23:59:59"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        s.lastUsedTimerInterval = c.stored;
        s.toolbarTimer->showTimerIntervalDialog();
        ASSERT_TRUE(view());
        EXPECT_EQ(columns(), c.shown);
        EXPECT_EQ(view()->gauge()->formattedTime().toStdString(), c.clock);
        click(view()->cancelButton());
        EXPECT_FALSE(TimerIntervalDialog::shared().window());
        // Only Start changes the stored length.
        if (std::isnan(c.stored)) EXPECT_TRUE(std::isnan(s.lastUsedTimerInterval.get()));
        else EXPECT_EQ(s.lastUsedTimerInterval.get(), c.stored);
    }
    EXPECT_FALSE(s.isCountdownTimerActive.get());
}

TEST_F(TimerDialogsTest, TheClockFaceShowsTwoGroupsBelowAnHourAndThreeFromOneOn) {
    const std::pair<long long, const char*> cases[] = {
        {0, "00:00"}, {90, "01:30"}, {3599, "59:59"}, {3600, "01:00:00"}, {86399, "23:59:59"}};
    for (const auto& [seconds, text] : cases) EXPECT_EQ(formattedTime(seconds), text) << seconds;
}

TEST_F(TimerDialogsTest, PresetsStepperEndsAndTheCard) {
    s.toolbarTimer->showTimerIntervalDialog();
    ModernDialogWindow* window = TimerIntervalDialog::shared().window();
    ASSERT_TRUE(window && view());
    EXPECT_EQ(window->cardRect().width(), 400);
    EXPECT_EQ(childOf<ModernDialog>(window)->headerHeight(), ModernDialog::kHeaderHeight);
    const std::pair<int, Columns> presets[] = {
        {0, {0, 0, 30}}, {1, {0, 1, 0}}, {2, {0, 5, 0}}, {3, {0, 10, 0}}, {4, {0, 15, 0}}, {5, {0, 30, 0}}};
    for (const auto& [index, shown] : presets) {
        click(view()->preset(index));
        EXPECT_EQ(columns(), shown) << TimerIntervalView::kPresets[std::size_t(index)].first;
    }
    EXPECT_EQ(view()->gauge()->formattedTime(), QStringLiteral("30:00"));

    // The ends: minus off at 0, plus off at 23 hours and 59 minutes or seconds.
    Stepper* hours = view()->stepper(0);
    Stepper* seconds = view()->stepper(2);
    EXPECT_FALSE(hours->minusButton()->isEnabled());
    EXPECT_FALSE(seconds->minusButton()->isEnabled());
    for (int i = 0; i < 30; ++i) click(hours->plusButton());
    EXPECT_EQ(columns().hours, 23);
    EXPECT_FALSE(hours->plusButton()->isEnabled());
    EXPECT_EQ(hours->valueText(), QStringLiteral("23"));
    for (int i = 0; i < 61; ++i) click(seconds->plusButton());
    EXPECT_EQ(columns(), (Columns{23, 30, 59}));
    EXPECT_FALSE(seconds->plusButton()->isEnabled());
    EXPECT_TRUE(seconds->minusButton()->isEnabled());
    EXPECT_EQ(view()->gauge()->formattedTime(), QStringLiteral("23:30:59"));
    click(seconds->minusButton());
    EXPECT_EQ(seconds->valueText(), QStringLiteral("58"));
}

TEST_F(TimerDialogsTest, StartFromOneSecondCancelAndASecondRequest) {
    s.lastUsedTimerInterval = 0;
    s.toolbarTimer->showTimerIntervalDialog();
    ModernDialogWindow* window = TimerIntervalDialog::shared().window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(view()->startButton()->isEnabled()) << "always enabled";
    click(view()->startButton());
    EXPECT_EQ(TimerIntervalDialog::shared().window(), window) << "nothing at 00:00:00";
    EXPECT_FALSE(s.isCountdownTimerActive.get());
    EXPECT_EQ(s.lastUsedTimerInterval.get(), 0);

    // Asked for again while open: brought forward with its values and its first closures.
    for (int i = 0; i < 5; ++i) click(view()->stepper(2)->plusButton());
    std::vector<int> second;
    dialogs.showIntervalDialog(600, [&](int seconds) { second.push_back(seconds); });
    EXPECT_EQ(TimerIntervalDialog::shared().window(), window);
    EXPECT_EQ(columns(), (Columns{0, 0, 5}));

    WriteCounter writes(*h.store);
    click(view()->startButton());
    EXPECT_FALSE(TimerIntervalDialog::shared().window()) << "closed";
    EXPECT_TRUE(second.empty()) << "the first opening's Start runs";
    EXPECT_TRUE(s.isCountdownTimerActive.get());
    EXPECT_EQ(s.countdownTimerRemaining.get(), 5);
    EXPECT_EQ(s.lastUsedTimerInterval.get(), 5);
    EXPECT_EQ(writes.writes, 0) << "the save is scheduled";
    h.scheduler.advance(0.5);
    EXPECT_EQ(writes.writes, 1);
    EXPECT_EQ(h.store->doubleForKey(AppState::kLastUsedTimerIntervalKey), 5);

    // Cancel after changes: nothing kept; the next opening shows the stored length again.
    s.toolbarTimer->stopTimer();
    s.toolbarTimer->showTimerIntervalDialog();
    click(view()->preset(5));
    click(view()->cancelButton());
    EXPECT_EQ(s.lastUsedTimerInterval.get(), 5);
    EXPECT_FALSE(s.isCountdownTimerActive.get());
    s.toolbarTimer->showTimerIntervalDialog();
    EXPECT_EQ(columns(), (Columns{0, 0, 5}));
}

TEST_F(TimerDialogsTest, OneCompletedNoticeWhoseOkOnlyCloses) {
    s.toolbarTimer->startTimer(1);
    h.scheduler.advance(1.0);
    EXPECT_FALSE(TimerCompletedDialog::shared().window()) << "the display reaches zero first";
    h.scheduler.advance(1.0);
    ModernDialogWindow* notice = TimerCompletedDialog::shared().window();
    ASSERT_TRUE(notice);
    EXPECT_FALSE(s.isCountdownTimerActive.get());
    EXPECT_EQ(notice->cardRect().width(), 400);
    auto* message = notice->findChild<QLabel*>(QStringLiteral("timer_completed_message"));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(), QStringLiteral("Time is up!"));
    EXPECT_EQ(TimerCompletedDialog::shared().view()->okButton()->width(), 200);

    // A second countdown ends while it is open: the same one notice.
    s.toolbarTimer->startTimer(1);
    h.scheduler.advance(2.0);
    EXPECT_EQ(TimerCompletedDialog::shared().window(), notice);
    int windows = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) windows += widget->objectName() == "TimerCompletedDialog";
    EXPECT_EQ(windows, 1);

    const double last = s.lastUsedTimerInterval.get();
    click(TimerCompletedDialog::shared().view()->okButton());
    EXPECT_FALSE(TimerCompletedDialog::shared().window());
    EXPECT_EQ(s.lastUsedTimerInterval.get(), last);
    EXPECT_FALSE(s.isCountdownTimerActive.get());
}

} // namespace
