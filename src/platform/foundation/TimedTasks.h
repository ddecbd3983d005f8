#pragma once
// Tasks ordered by due time (posting order for equal times), cancellable by id. Not locked: the
// schedulers that use it hold their own lock around every call.
#include "Scheduler.h"

#include <map>
#include <optional>
#include <utility>

namespace orvessa {

class TimedTasks {
public:
    void add(Clock::time_point due, Scheduler::TaskId id, Scheduler::Task task) {
        tasks_.emplace(Key{due, id}, std::move(task));
        dueById_.emplace(id, due);
    }
    // The removed task, for the caller to destroy outside its lock; empty for an unknown id.
    Scheduler::Task remove(Scheduler::TaskId id) {
        auto it = dueById_.find(id);
        if (it == dueById_.end()) return {};
        auto task = tasks_.find(Key{it->second, id});
        Scheduler::Task removed = std::move(task->second);
        tasks_.erase(task);
        dueById_.erase(it);
        return removed;
    }
    std::optional<Clock::time_point> nextDue() const {
        if (tasks_.empty()) return std::nullopt;
        return tasks_.begin()->first.first;
    }
    // The earliest task when it is due by `time`.
    std::optional<std::pair<Clock::time_point, Scheduler::Task>> takeDue(Clock::time_point time) {
        if (tasks_.empty() || tasks_.begin()->first.first > time) return std::nullopt;
        auto it = tasks_.begin();
        std::pair<Clock::time_point, Scheduler::Task> due{it->first.first, std::move(it->second)};
        dueById_.erase(it->first.second);
        tasks_.erase(it);
        return due;
    }
    std::size_t size() const { return tasks_.size(); }

    using Key = std::pair<Clock::time_point, Scheduler::TaskId>;
    // Every task, for the caller to destroy outside its lock.
    std::map<Key, Scheduler::Task> takeAll() {
        dueById_.clear();
        return std::exchange(tasks_, {});
    }

private:
    std::map<Key, Scheduler::Task> tasks_;
    std::map<Scheduler::TaskId, Clock::time_point> dueById_;
};

} // namespace orvessa
