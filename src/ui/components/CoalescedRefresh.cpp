#include "CoalescedRefresh.h"

#include "platform/foundation/Scheduler.h"

namespace orvessa {

void CoalescedRefresh::schedule() {
    if (pending_) return;
    pending_ = true;
    std::weak_ptr<bool> alive = alive_;
    MainQueue::async([this, alive] {
        if (!alive.lock()) return;
        pending_ = false;
        refresh_();
    });
}

} // namespace orvessa
