#pragma once
// The camera helper's main loop: poll() over an eventfd (posted work), a timerfd (the earliest
// scheduled task), a signalfd (SIGTERM, SIGINT, SIGHUP) and the descriptors it is asked to watch.
#include "TimedTasks.h"

#include <map>
#include <mutex>
#include <utility>
#include <deque>
#include <vector>

namespace orvessa {

class PollScheduler final : public Scheduler {
public:
    // Blocks SIGTERM, SIGINT and SIGHUP in the calling thread; construct it before any other thread
    // starts so that every thread inherits the mask and the signals arrive only through the loop.
    PollScheduler();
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

    bool valid() const { return eventFd_ >= 0 && timerFd_ >= 0 && signalFd_ >= 0; }

private:
    void wake();
    void rearmTimer(); // under mutex_
    void runDue();

    std::mutex mutex_;
    TimedTasks tasks_;
    std::deque<Task> posted_;
    std::map<int, std::function<void()>> watched_;
    bool stopRequested_ = false;
    int eventFd_ = -1;
    int timerFd_ = -1;
    int signalFd_ = -1;
};

} // namespace orvessa
