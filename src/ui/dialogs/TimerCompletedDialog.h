#pragma once
// The notice that the countdown has run out: a bell, "Timer Completed", "Time is up!" and OK, which
// only closes it. One at a time: a countdown that ends while it is open only brings it forward.
// Main thread.
#include <QWidget>

#include <functional>
#include <memory>

namespace orvessa {

class ModernDialogManager;
class ModernDialogWindow;
class PrimaryDialogButton;

class TimerCompletedView : public QWidget {
public:
    explicit TimerCompletedView(std::function<void()> onDismiss, QWidget* parent = nullptr);
    PrimaryDialogButton* okButton() const { return ok_; }

private:
    PrimaryDialogButton* ok_;
};

class TimerCompletedDialog {
public:
    static TimerCompletedDialog& shared();
    TimerCompletedDialog();
    ~TimerCompletedDialog();

    // Opens the notice; OK closes it, then calls `onDismiss` when given.
    void show(std::function<void()> onDismiss = {});
    void close();

    ModernDialogWindow* window() const;
    TimerCompletedView* view() const;

private:
    std::unique_ptr<ModernDialogManager> dialogManager_;
};

} // namespace orvessa
