#include "PointerTracker.h"

#include "platform/foundation/Log.h"

#include <QTimer>

#include <chrono>

namespace orvessa {

PointerTracker& PointerTracker::shared() {
    // Never released, as the monitor it reads.
    static PointerTracker* const tracker = new PointerTracker(InputMonitor::shared());
    return *tracker;
}

namespace {
// Raw motion this recent means it flows: the positions it brings are enough.
constexpr double kRawMotionFlows = 0.25;
} // namespace

PointerTracker::PointerTracker(InputMonitor& monitor) : monitor_(monitor) {}

PointerTracker::~PointerTracker() { *alive_ = false; }

Cancellable PointerTracker::track(std::function<void(int, int)> moved) {
    const std::uint64_t id = ++nextHandler_;
    handlers_->emplace(id, std::move(moved));
    if (handlers_->size() == 1) {
        motionSubscription_ = monitor_.onRawMotion([this] { motion(); });
        if (!pollTimer_) {
            pollTimer_ = std::make_unique<QTimer>();
            QObject::connect(pollTimer_.get(), &QTimer::timeout, [this] { poll(); });
        }
        pollTimer_->start(std::chrono::milliseconds(static_cast<int>(kInterval * 1000)));
    }
    return Cancellable([this, id, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.lock()) return;
        if (handlers_->erase(id) && handlers_->empty()) {
            motionSubscription_.cancel();
            pollTimer_->stop();
            lastDelivery_.reset();
            lastRawMotion_.reset();
            lastPosition_.reset();
        }
    });
}

// A burst of motion: handed on now, or once the interval since the last delivery has passed.
void PointerTracker::motion() {
    lastRawMotion_ = Clock::now();
    if (!std::exchange(saidRawMotion_, true)) defaultLog().info("the pointer tools follow the pointer by its raw motion events");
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
    handOn(position->rootX, position->rootY);
}

// Without raw motion the position itself tells whether the pointer moved. The first reading is
// handed on as it is: the tools show where the pointer rests when they are switched on.
void PointerTracker::poll() {
    if (handlers_->empty()) return;
    if (lastRawMotion_ && Clock::now() - *lastRawMotion_ < seconds(kRawMotionFlows)) return;
    const auto position = monitor_.queryPointer();
    if (!position) return;
    const std::pair<int, int> now{position->rootX, position->rootY};
    if (lastPosition_ == now) return;
    const bool moved = lastPosition_.has_value();
    if (moved && !std::exchange(saidPolling_, true))
        defaultLog().info("no raw motion events come for the pointer: the pointer tools follow it by reading its position "
                          "60 times a second");
    handOn(now.first, now.second);
}

void PointerTracker::handOn(int rootX, int rootY) {
    lastPosition_ = {rootX, rootY};
    const auto handlers = *handlers_;
    for (const auto& [id, handler] : handlers)
        if (handlers_->count(id)) handler(rootX, rootY);
}

} // namespace orvessa
