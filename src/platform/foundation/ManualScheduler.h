#pragma once
// A scheduler for tests: time stands still until advance() moves it. While one exists, Clock::now()
// reads its time, so throttles and debounces see the same clock as the scheduled work.
#include "TimedTasks.h"

#include <map>
#include <mutex>
#include <utility>

namespace orvessa {

class ManualScheduler final : public Scheduler {
public:
    // Installs itself as the clock source, and as the main scheduler when `asMain` is set.
    explicit ManualScheduler(bool asMain = true);
    ~ManualScheduler() override;

    void post(Task task) override;
    TaskId schedule(Clock::duration delay, Task task) override;
    void cancel(TaskId id) override;

    Clock::time_point now() const;
    // Runs every task due within `seconds`, in time order (posting order for equal times), moving
    // the clock to each task's time; work that becomes due on the way runs too.
    void advance(double seconds);
    void advance(Clock::duration by);
    // Runs what is due now, without moving the clock.
    void runPending() { advance(Clock::duration::zero()); }
    std::size_t pendingCount() const;

private:
    mutable std::mutex mutex_;
    Clock::time_point now_;
    TimedTasks tasks_;
    bool asMain_;
};

} // namespace orvessa
