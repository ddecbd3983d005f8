#pragma once
// Where the pointer goes while our windows let it pass: XInput 2 raw motion on the input monitor's
// connection, each burst answered with the pointer's position from the server, at most 60 times a
// second. Where raw motion stays silent while the pointer moves (Xvfb, remote sessions whose input
// is synthetic) the position is read 60 times a second instead, and each change handed on. The log
// says once which way follows the pointer. Motion is selected and positions read only while someone
// tracks, and no longer as soon as the last one stops. Main thread.
#include "InputMonitor.h"

#include "platform/foundation/Cancellable.h"
#include "platform/foundation/Clock.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

class QTimer;

namespace orvessa {

class PointerTracker {
public:
    static constexpr double kInterval = 1.0 / 60;

    // Over InputMonitor::shared(), made on first use.
    static PointerTracker& shared();

    explicit PointerTracker(InputMonitor& monitor);
    ~PointerTracker();
    PointerTracker(const PointerTracker&) = delete;
    PointerTracker& operator=(const PointerTracker&) = delete;

    // `moved` gets the pointer's root position in pixels, where it is soon after tracking starts and
    // after each move, until the handle is dropped.
    [[nodiscard]] Cancellable track(std::function<void(int rootX, int rootY)> moved);
    bool isTracking() const { return !handlers_->empty(); }

private:
    void motion();
    void deliver();
    void poll();
    void handOn(int rootX, int rootY);

    InputMonitor& monitor_;
    Cancellable motionSubscription_;
    std::shared_ptr<std::map<std::uint64_t, std::function<void(int, int)>>> handlers_ =
        std::make_shared<std::map<std::uint64_t, std::function<void(int, int)>>>();
    std::uint64_t nextHandler_ = 0;
    std::optional<Clock::time_point> lastDelivery_;
    bool deliveryPending_ = false;
    std::unique_ptr<QTimer> pollTimer_;
    std::optional<Clock::time_point> lastRawMotion_;
    std::optional<std::pair<int, int>> lastPosition_; // as last read or handed on
    bool saidRawMotion_ = false, saidPolling_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace orvessa
