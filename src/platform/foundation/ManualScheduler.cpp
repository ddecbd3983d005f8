#include "ManualScheduler.h"

#include "SerialQueue.h"

namespace orvessa {

ManualScheduler::ManualScheduler(bool asMain) : now_(std::chrono::steady_clock::now()), asMain_(asMain) {
    Clock::setSource([this] { return now(); });
    if (asMain_) Scheduler::setMain(this);
}

ManualScheduler::~ManualScheduler() {
    // Background work a test started may still read this clock or post here; what it posts now is
    // dropped below.
    GlobalQueue::waitUntilSharedQueueIsIdle();
    Clock::setSource(nullptr);
    if (asMain_) Scheduler::setMain(nullptr);
    // Destroy tasks outside the lock: a task's captures may call back into cancel().
    std::map<TimedTasks::Key, Task> doomed;
    {
        std::lock_guard lock(mutex_);
        doomed = tasks_.takeAll();
    }
}

Clock::time_point ManualScheduler::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

void ManualScheduler::post(Task task) { schedule(Clock::duration::zero(), std::move(task)); }

Scheduler::TaskId ManualScheduler::schedule(Clock::duration delay, Task task) {
    const TaskId id = nextId();
    std::lock_guard lock(mutex_);
    const auto due = now_ + std::max(delay, Clock::duration::zero());
    tasks_.add(due, id, std::move(task));
    return id;
}

void ManualScheduler::cancel(TaskId id) {
    Task doomed;
    std::lock_guard lock(mutex_);
    doomed = tasks_.remove(id);
    // `doomed` is destroyed after the lock is released (declared before it).
}

void ManualScheduler::advance(Clock::duration by) {
    Clock::time_point end;
    {
        std::lock_guard lock(mutex_);
        end = now_ + by;
    }
    for (;;) {
        Task task;
        {
            std::lock_guard lock(mutex_);
            auto due = tasks_.takeDue(end);
            if (!due) {
                now_ = end;
                return;
            }
            now_ = std::max(now_, due->first);
            task = std::move(due->second);
        }
        task();
    }
}

void ManualScheduler::advance(double s) { advance(seconds(s)); }

std::size_t ManualScheduler::pendingCount() const {
    std::lock_guard lock(mutex_);
    return tasks_.size();
}

} // namespace orvessa
