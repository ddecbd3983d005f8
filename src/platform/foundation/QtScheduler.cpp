#include "QtScheduler.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

namespace orvessa {

QtScheduler::QtScheduler() : context_(std::make_unique<QObject>()) { Scheduler::setMain(this); }

QtScheduler::~QtScheduler() {
    if (Scheduler::hasMain() && &Scheduler::main() == this) Scheduler::setMain(nullptr);
    // Work still waiting when the loop has ended goes here, while the rest of this is whole: dropping
    // a task can release an object whose destructor cancels its own timer here. Meanwhile the
    // context is gone and such calls do nothing.
    delete context_.release();
}

void QtScheduler::post(Task task) {
    if (!context_) return;
    QMetaObject::invokeMethod(context_.get(), std::move(task), Qt::QueuedConnection);
}

Scheduler::TaskId QtScheduler::schedule(Clock::duration delay, Task task) {
    const TaskId id = nextId();
    if (!context_) return id;
    if (QThread::currentThread() == context_->thread()) {
        startTimer(id, delay, std::move(task));
    } else {
        {
            std::lock_guard lock(inFlightMutex_);
            inFlight_.emplace(id, false);
        }
        QMetaObject::invokeMethod(
            context_.get(), [this, id, delay, task = std::move(task)]() mutable { startTimer(id, delay, std::move(task)); },
            Qt::QueuedConnection);
    }
    return id;
}

void QtScheduler::startTimer(TaskId id, Clock::duration delay, Task task) {
    {
        std::lock_guard lock(inFlightMutex_);
        auto it = inFlight_.find(id);
        if (it != inFlight_.end()) {
            const bool cancelled = it->second;
            inFlight_.erase(it);
            if (cancelled) return;
        }
    }
    auto* timer = new QTimer(context_.get());
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(std::max(delay, Clock::duration::zero()));
    timer->setInterval(ms);
    timers_.emplace(id, timer);
    QObject::connect(timer, &QTimer::timeout, context_.get(), [this, id, timer, task = std::move(task)] {
        timers_.erase(id);
        Task run = task;
        timer->deleteLater();
        run();
    });
    timer->start();
}

void QtScheduler::cancel(TaskId id) {
    if (!context_) return;
    if (QThread::currentThread() != context_->thread()) {
        QMetaObject::invokeMethod(context_.get(), [this, id] { cancel(id); }, Qt::QueuedConnection);
        return;
    }
    auto it = timers_.find(id);
    if (it == timers_.end()) {
        std::lock_guard lock(inFlightMutex_);
        auto pending = inFlight_.find(id);
        if (pending != inFlight_.end()) pending->second = true;
        return;
    }
    delete it->second;
    timers_.erase(it);
}

} // namespace orvessa
