#pragma once
// The elapsed-mirroring clock: how long the current run has lasted, as "HH:MM:SS" text that
// changes at most once a second. Measured on the steady clock, so a change of the wall clock
// changes nothing. Main thread.
#include "platform/foundation/Clock.h"
#include "platform/foundation/Published.h"

#include <memory>
#include <optional>
#include <string>

namespace orvessa {

class Timer;

class SessionTimer : public ObservableObject, public std::enable_shared_from_this<SessionTimer> {
public:
    static constexpr const char* kZero = "00:00:00";

    SessionTimer() = default;
    ~SessionTimer();
    SessionTimer(const SessionTimer&) = delete;
    SessionTimer& operator=(const SessionTimer&) = delete;

    // Begins, or restarts from zero, at the current time; ticks every second.
    void start();
    // Stops and shows "00:00:00" at once.
    void stop();

    // Published from blocks queued on the main queue, one turn after the tick that computed it.
    Published<std::string> elapsedTime{kZero, this};

    // "%02d:%02d:%02d" of whole seconds; hours are not wrapped.
    static std::string format(long long seconds);

private:
    void updateElapsedTime();
    void publish(std::string text);

    std::shared_ptr<Timer> timer_;
    std::optional<Clock::time_point> startTime_;
    std::string lastUpdateValue_ = kZero;
};

} // namespace orvessa
