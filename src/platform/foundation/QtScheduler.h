#pragma once
// The application's scheduler: work runs in the Qt event loop of the thread that created it.
#include "Scheduler.h"

#include <map>
#include <memory>
#include <mutex>

class QObject;
class QTimer;

namespace orvessa {

class QtScheduler final : public Scheduler {
public:
    // Installs itself as the main scheduler. Create it on the GUI thread after QCoreApplication.
    QtScheduler();
    ~QtScheduler() override;

    void post(Task task) override;
    TaskId schedule(Clock::duration delay, Task task) override;
    void cancel(TaskId id) override;

private:
    void startTimer(TaskId id, Clock::duration delay, Task task); // GUI thread

    std::unique_ptr<QObject> context_;
    std::map<TaskId, QTimer*> timers_; // GUI thread only
    // Tasks scheduled from other threads whose timer is not started yet; true once cancelled.
    std::mutex inFlightMutex_;
    std::map<TaskId, bool> inFlight_;
};

} // namespace orvessa
