// The countdown's dialogs: filled from the last interval, Start from one second on, one of each.
#include "support/QtApplication.h"
#include "ui/dialogs/TimerDialogs.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QSpinBox>

using namespace orvessa;
using namespace orvessa::test;

TEST(TimerDialogs, IntervalStartsWithTheChosenTotalAndIsShownOnce) {
    qtApplication();
    QtTimerDialogs dialogs;
    std::vector<int> started;
    dialogs.showIntervalDialog(3725, [&](int seconds) { started.push_back(seconds); });
    QDialog* dialog = dialogs.intervalDialog();
    ASSERT_TRUE(dialog);
    auto* hours = dialog->findChild<QSpinBox*>("hours");
    auto* minutes = dialog->findChild<QSpinBox*>("minutes");
    auto* seconds = dialog->findChild<QSpinBox*>("seconds");
    auto* start = dialog->findChild<QPushButton*>("start");
    ASSERT_TRUE(hours && minutes && seconds && start);
    EXPECT_EQ(hours->value(), 1);
    EXPECT_EQ(minutes->value(), 2);
    EXPECT_EQ(seconds->value(), 5);
    EXPECT_EQ(hours->maximum(), 23);
    EXPECT_EQ(minutes->maximum(), 59);

    dialogs.showIntervalDialog(10, [&](int s) { started.push_back(-s); });
    EXPECT_EQ(dialogs.intervalDialog(), dialog) << "a second request brings the open one back";
    EXPECT_EQ(hours->value(), 1);

    hours->setValue(0), minutes->setValue(0), seconds->setValue(0);
    EXPECT_FALSE(start->isEnabled()) << "no countdown of nothing";
    seconds->setValue(1);
    EXPECT_TRUE(start->isEnabled());
    minutes->setValue(1);
    start->click();
    EXPECT_EQ(started, (std::vector<int>{61}));
    ASSERT_TRUE(processEventsUntil([&] { return dialogs.intervalDialog() == nullptr; })) << "closed and dropped";

    dialogs.showCompletedDialog();
    QDialog* completed = dialogs.completedDialog();
    ASSERT_TRUE(completed);
    dialogs.showCompletedDialog();
    EXPECT_EQ(dialogs.completedDialog(), completed);
    completed->findChild<QPushButton*>("ok")->click();
    EXPECT_TRUE(processEventsUntil([&] { return dialogs.completedDialog() == nullptr; }));
}
