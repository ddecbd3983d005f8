#include "ManualScheduler.h"

namespace orvessa {

ManualScheduler::ManualScheduler(bool asMain) : now_(std::chrono::steady_clock::now()), asMain_(asMain) {
    Clock::setSource([this] { return now(); });
    if (asMain_) Scheduler::setMain(this);
}

ManualScheduler::~ManualScheduler() {
    Clock::setSource(nullptr);
    if (asMain_) Scheduler::setMain(nullptr);
    // Destroy tasks outside the lock: a task's captures may call back into cancel().
    std::map<Key, Task> doomed;
    {
        std::lock_guard lock(mutex_);
        doomed.swap(tasks_);
        dueById_.clear();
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
    tasks_.emplace(Key{due, id}, std::move(task));
    dueById_.emplace(id, due);
    return id;
}

void ManualScheduler::cancel(TaskId id) {
    Task doomed;
    std::lock_guard lock(mutex_);
    auto it = dueById_.find(id);
    if (it == dueById_.end()) return;
    auto task = tasks_.find(Key{it->second, id});
    doomed = std::move(task->second);
    tasks_.erase(task);
    dueById_.erase(it);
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
            if (tasks_.empty() || tasks_.begin()->first.first > end) {
                now_ = end;
                return;
            }
            auto it = tasks_.begin();
            now_ = std::max(now_, it->first.first);
            task = std::move(it->second);
            dueById_.erase(it->first.second);
            tasks_.erase(it);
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
