#pragma once
// The camera helper's loops: poll() over an eventfd (posted work), a timerfd (the earliest
// scheduled task), on the main loop a signalfd (SIGTERM, SIGINT, SIGHUP), and the descriptors it is
// asked to watch. The timerfd fires at the exact deadline (no timer slack): strict timing.
#include "TimedTasks.h"

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <deque>
#include <vector>

namespace orvessa {

class PollScheduler final : public Scheduler {
public:
    enum class Signals { handled, ignored };
    // With `handled`, blocks SIGTERM, SIGINT and SIGHUP in the calling thread; construct it before
    // any other thread starts so that every thread inherits the mask and the signals arrive only
    // through the loop. A loop on a worker thread leaves signals alone.
    explicit PollScheduler(Signals signals = Signals::handled);
    ~PollScheduler() override;
    PollScheduler(const PollScheduler&) = delete;
    PollScheduler& operator=(const PollScheduler&) = delete;

    void post(Task task) override;
    TaskId schedule(Clock::duration delay, Task task) override;
    void cancel(TaskId id) override;

    // Calls `callback` on the loop's thread whenever `fd` is readable. Loop thread only.
    void watch(int fd, std::function<void()> callback);
    void unwatch(int fd);
    // Runs until stop() or a termination signal; returns the signal number, or 0 after stop().
    int run();
    void stop(); // any thread

    bool valid() const { return eventFd_ >= 0 && timerFd_ >= 0 && (signalFd_ >= 0 || !handlesSignals_); }

private:
    void wake();
    void rearmTimer(); // under mutex_
    void runDue();

    std::mutex mutex_;
    TimedTasks tasks_;
    std::deque<Task> posted_;
    std::map<int, std::function<void()>> watched_;
    bool stopRequested_ = false;
    bool handlesSignals_;
    int eventFd_ = -1;
    int timerFd_ = -1;
    int signalFd_ = -1;
};

// A serial queue with strictly timed delayed work: a PollScheduler on a worker thread named after
// `label` (ThreadNames), started by the first task and stopped and joined on destruction (tasks
// still waiting are dropped).
class SchedulerThread final : public Scheduler {
public:
    explicit SchedulerThread(std::string label);
    ~SchedulerThread() override;
    SchedulerThread(const SchedulerThread&) = delete;
    SchedulerThread& operator=(const SchedulerThread&) = delete;

    void post(Task task) override;
    TaskId schedule(Clock::duration delay, Task task) override;
    void cancel(TaskId id) override;

private:
    void start();
    std::string label_;
    PollScheduler loop_{PollScheduler::Signals::ignored};
    std::once_flag started_;
    std::thread thread_;
};

} // namespace orvessa
