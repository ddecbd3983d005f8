#pragma once
// The presenter's countdown that the toolbar's timer button starts and stops: a one-second tick
// that counts the state's remaining time down, the dialogs that ask for the duration and say when
// it is over, and the numbers the countdown badge shows. Main thread.
#include "platform/foundation/Published.h"

#include <functional>
#include <memory>
#include <string>

namespace orvessa {

class Timer;

// The countdown's part of the application state.
struct CountdownAppState {
    Published<bool>& isCountdownTimerActive;
    Published<double>& countdownTimerInterval;
    Published<double>& countdownTimerRemaining;
    Published<double>& lastUsedTimerInterval;
    std::function<void()> saveSettings;
};

// The two dialogs: the duration (hours, minutes, seconds, starting from `initialSeconds`; Start
// closes it and hands over the total, at least 1 s) and the notice that the time is up. A request
// while one is open brings it to the front.
class TimerDialogs {
public:
    virtual ~TimerDialogs() = default;
    virtual void showIntervalDialog(int initialSeconds, std::function<void(int seconds)> onStart) = 0;
    virtual void showCompletedDialog() = 0;
};

// What the duration dialog shows first for a stored last interval: not finite → 60, below 0 → 0,
// from a day on → 86 399, then whole seconds.
int timerDialogInitialSeconds(double lastUsedTimerInterval);

// A length of whole seconds as a clock shows it: "MM:SS", or "HH:MM:SS" from an hour on.
std::string formattedTime(long long seconds);

// The badge's contents for `remaining` seconds of a countdown of `interval` seconds.
struct CountdownDisplay {
    enum class RingColor { red, amber, accent };
    std::string text;       // "MM:SS", or "HH:MM:SS" from an hour on
    bool redText = false;   // else white
    RingColor ringColor = RingColor::accent;
    double startDegrees = 270; // counter-clockwise, 0 at three o'clock
    double spanDegrees = 0;    // 0: no arc
};
CountdownDisplay countdownDisplay(double remaining, double interval);

class ToolbarTimer : public std::enable_shared_from_this<ToolbarTimer> {
public:
    static std::shared_ptr<ToolbarTimer> create() { return std::shared_ptr<ToolbarTimer>(new ToolbarTimer()); }
    ~ToolbarTimer();

    // The state it counts in (none: every operation but the drawing does nothing); not owned.
    void setAppState(CountdownAppState* state) { appState_ = state; }
    void setOnTimerTick(std::function<void()> onTimerTick) { onTimerTick_ = std::move(onTimerTick); }
    void setDialogs(TimerDialogs* dialogs) { dialogs_ = dialogs; }

    void showTimerIntervalDialog();
    void startTimer(double interval);
    void stopTimer();
    bool isRunning() const { return countdownTimer_ != nullptr; }
    // The seconds the badge's ring counts from (60 without the state).
    double totalSeconds() const;

private:
    ToolbarTimer() = default;
    void tick();
    void notify();

    CountdownAppState* appState_ = nullptr;
    std::shared_ptr<Timer> countdownTimer_;
    std::function<void()> onTimerTick_;
    TimerDialogs* dialogs_ = nullptr;
};

} // namespace orvessa
