#include "Scheduler.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <shared_mutex>
#include <utility>

namespace orvessa {
namespace {
std::atomic<Scheduler*> mainScheduler{nullptr};
std::atomic<bool> mainSchedulerWasSet{false};
// Held shared while another thread hands work to the main scheduler, and exclusively while it is
// replaced: a scheduler being destroyed at quit is never used by a thread that looked it up just
// before.
std::shared_mutex mainSchedulerUse;

// Where main-queue work goes once the main loop has ended: background work that finishes while the
// program quits has nothing left to run on.
class DiscardingScheduler final : public Scheduler {
public:
    void post(Task) override {}
    TaskId schedule(Clock::duration, Task) override { return nextId(); }
    void cancel(TaskId) override {}
};
} // namespace

Scheduler& Scheduler::main() {
    Scheduler* scheduler = mainScheduler.load(std::memory_order_acquire);
    if (!scheduler) {
        if (mainSchedulerWasSet.load(std::memory_order_acquire)) {
            // Never destroyed: the shared background queue's threads run until its own destructor
            // joins them, after every static made later than the queue (this one) is gone.
            static auto& discarding = *new DiscardingScheduler;
            return discarding;
        }
        std::fputs("orvessa: main scheduler used before it was set\n", stderr);
        std::abort();
    }
    return *scheduler;
}

void Scheduler::setMain(Scheduler* scheduler) {
    std::unique_lock lock(mainSchedulerUse);
    if (scheduler) mainSchedulerWasSet.store(true, std::memory_order_release);
    mainScheduler.store(scheduler, std::memory_order_release);
}

bool Scheduler::hasMain() { return mainScheduler.load(std::memory_order_acquire) != nullptr; }

void MainQueue::async(Scheduler::Task task) {
    std::shared_lock lock(mainSchedulerUse);
    Scheduler::main().post(std::move(task));
}

Scheduler::TaskId MainQueue::after(double delay, Scheduler::Task task) {
    std::shared_lock lock(mainSchedulerUse);
    return Scheduler::main().schedule(seconds(std::max(0.0, delay)), std::move(task));
}

void MainQueue::cancel(Scheduler::TaskId id) {
    std::shared_lock lock(mainSchedulerUse);
    Scheduler::main().cancel(id);
}

std::shared_ptr<Timer> Timer::scheduled(double interval, bool repeats, Block block) {
    return scheduled(Scheduler::main(), interval, repeats, std::move(block));
}

std::shared_ptr<Timer> Timer::scheduled(Scheduler& scheduler, double interval, bool repeats, Block block) {
    std::shared_ptr<Timer> timer(new Timer(scheduler, interval, repeats, std::move(block)));
    timer->arm(Clock::now() + seconds(timer->interval_));
    return timer;
}

Timer::Timer(Scheduler& scheduler, double interval, bool repeats, Block block)
    // As the platform does, a non-positive interval becomes 0.1 ms.
    : scheduler_(scheduler), interval_(std::isfinite(interval) && interval > 0 ? interval : 0.0001),
      repeats_(repeats), block_(std::move(block)) {}

// A pending fire holds the timer, so a timer being destroyed has nothing left to cancel.
Timer::~Timer() = default;

void Timer::invalidate() {
    if (!valid_) return;
    valid_ = false;
    block_ = nullptr;
    // The cancelled task may hold the last reference to this timer besides the caller's.
    auto self = shared_from_this();
    if (auto id = std::exchange(pending_, 0)) scheduler_.cancel(id);
}

void Timer::arm(Clock::time_point fireDate) {
    nextFire_ = fireDate;
    // Like a run loop, the scheduler keeps a scheduled timer alive until it fires or is invalidated.
    auto self = shared_from_this();
    auto delay = std::max(Clock::duration::zero(), fireDate - Clock::now());
    pending_ = scheduler_.schedule(delay, [self] { self->fire(); });
}

void Timer::fire() {
    pending_ = 0;
    if (!valid_) return;
    // The timer stays alive through its own block even if the owner drops it there.
    auto self = shared_from_this();
    Block block = block_;
    if (!repeats_) valid_ = false;
    block(*this);
    if (repeats_ && valid_) {
        const auto step = seconds(interval_);
        auto next = nextFire_ + step;
        const auto now = Clock::now();
        if (next <= now) next += step * ((now - next) / step + 1);
        arm(next);
    }
    if (!valid_) block_ = nullptr;
}

} // namespace orvessa
