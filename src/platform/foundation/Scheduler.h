#pragma once
// Where main-thread work runs: the Qt event loop in the application, a poll() loop in the camera
// helper, a manual clock in tests. MainQueue and Timer are the system's view of it.
#include "Clock.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace orvessa {

class Scheduler {
public:
    using Task = std::function<void()>;
    using TaskId = std::uint64_t;

    virtual ~Scheduler() = default;

    // Runs `task` on the scheduler's thread soon, after work posted before it. Any thread.
    virtual void post(Task task) = 0;
    // Runs `task` once `delay` has passed. Any thread. Returns an id for cancel(); never 0.
    virtual TaskId schedule(Clock::duration delay, Task task) = 0;
    // Drops a scheduled task that has not started. Any thread; unknown ids are ignored.
    virtual void cancel(TaskId id) = 0;

    // The scheduler the main queue posts to. Set by each program (and test) before use.
    static Scheduler& main();
    static void setMain(Scheduler* scheduler);
    static bool hasMain();

protected:
    TaskId nextId() { return ++lastId_; }

private:
    std::atomic<TaskId> lastId_{0};
};

// Delayed blocks and asynchronous work on the main thread.
class MainQueue {
public:
    static void async(Scheduler::Task task);
    static Scheduler::TaskId after(double seconds, Scheduler::Task task);
    static void cancel(Scheduler::TaskId id);
};

// A run-loop timer: fires after `interval`, and again every `interval` when it repeats, until
// invalidated. Fire dates stay on the grid start + n × interval; missed ones are skipped. As on a
// run loop, a scheduled timer stays alive until it has fired for the last time or is invalidated.
class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Block = std::function<void(Timer&)>;

    static std::shared_ptr<Timer> scheduled(double interval, bool repeats, Block block);
    static std::shared_ptr<Timer> scheduled(Scheduler& scheduler, double interval, bool repeats, Block block);

    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void invalidate();
    bool isValid() const { return valid_; }
    double interval() const { return interval_; }

private:
    Timer(Scheduler& scheduler, double interval, bool repeats, Block block);
    void arm(Clock::time_point fireDate);
    void fire();

    Scheduler& scheduler_;
    double interval_;
    bool repeats_;
    Block block_;
    bool valid_ = true;
    Clock::time_point nextFire_{};
    Scheduler::TaskId pending_ = 0;
};

} // namespace orvessa
