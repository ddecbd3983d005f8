#pragma once
// The countdown's two dialogs as plain Qt dialogs: the duration (hours 0–23, minutes and seconds
// 0–59; Start from one second on) and the notice that the time is up. One of each at a time: a
// request while it is open brings it to the front. Main thread.
#include "services/toolbar/ToolbarTimer.h"

#include <QDialog>
#include <QPointer>

namespace orvessa {

class QtTimerDialogs final : public TimerDialogs {
public:
    QtTimerDialogs() = default;
    ~QtTimerDialogs() override;

    void showIntervalDialog(int initialSeconds, std::function<void(int seconds)> onStart) override;
    void showCompletedDialog() override;

    // The open dialogs (none when closed), for tests.
    QDialog* intervalDialog() const { return interval_; }
    QDialog* completedDialog() const { return completed_; }

private:
    QPointer<QDialog> interval_;
    QPointer<QDialog> completed_;
};

} // namespace orvessa
