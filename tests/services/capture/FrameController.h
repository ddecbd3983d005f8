#pragma once
// A capture controller whose frames the test collects, and the main queue run at a standing manual
// clock while background work completes in real time.
#include "../../platform/capture/Frames.h"

#include "platform/foundation/ManualScheduler.h"
#include "services/capture/PartialScreenCaptureController.h"

#include <functional>
#include <thread>

namespace orvessa::test {

class FrameController : public PartialScreenCaptureController {
public:
    explicit FrameController(DisplayList& displays) : PartialScreenCaptureController(displays) {}
    FrameCollector frames;
    void handleSampleBuffer(const PixelBufferRef& frame) override { frames.add(frame); }
};

// Runs what is due on the main queue until `done`, or until `timeout` of real time has passed.
inline bool pumpUntil(ManualScheduler& scheduler, const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        scheduler.runPending();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace orvessa::test
