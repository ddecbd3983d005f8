#include "PointerTracker.h"

#include <QTimer>

#include <chrono>

namespace orvessa {

PointerTracker& PointerTracker::shared() {
    // Never released, as the monitor it reads.
    static PointerTracker* const tracker = new PointerTracker(InputMonitor::shared());
    return *tracker;
}

PointerTracker::PointerTracker(InputMonitor& monitor) : monitor_(monitor) {}

PointerTracker::~PointerTracker() { *alive_ = false; }

Cancellable PointerTracker::track(std::function<void(int, int)> moved) {
    const std::uint64_t id = ++nextHandler_;
    handlers_->emplace(id, std::move(moved));
    if (handlers_->size() == 1) motionSubscription_ = monitor_.onRawMotion([this] { motion(); });
    return Cancellable([this, id, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.lock()) return;
        if (handlers_->erase(id) && handlers_->empty()) {
            motionSubscription_.cancel();
            lastDelivery_.reset();
        }
    });
}

// A burst of motion: handed on now, or once the interval since the last delivery has passed.
void PointerTracker::motion() {
    if (deliveryPending_) return;
    const Clock::time_point now = Clock::now();
    const Clock::duration interval = seconds(kInterval);
    if (!lastDelivery_ || now - *lastDelivery_ >= interval) {
        deliver();
        return;
    }
    deliveryPending_ = true;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(interval - (now - *lastDelivery_));
    QTimer::singleShot(wait, Qt::PreciseTimer, [this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.lock()) return;
        deliveryPending_ = false;
        deliver();
    });
}

void PointerTracker::deliver() {
    if (handlers_->empty()) return;
    lastDelivery_ = Clock::now();
    const auto position = monitor_.queryPointer();
    if (!position) return;
    const auto handlers = *handlers_;
    for (const auto& [id, handler] : handlers)
        if (handlers_->count(id)) handler(position->rootX, position->rootY);
}

} // namespace orvessa
