#include "DisplayGrabber.h"

#include "CaptureEngine.h"
#include "ContentFilter.h"
#include "StreamConfiguration.h"

#include "platform/display/CoordinateSpaces.h"
#include "platform/foundation/Scheduler.h"

#include <cmath>

namespace orvessa {

DisplayGrabber::DisplayGrabber() = default;

DisplayGrabber::~DisplayGrabber() {
    *alive_ = false;
    queue_.sync([this] { engine_.reset(); });
}

void DisplayGrabber::grabDisplay(DisplayID display, std::vector<WindowID> leftOut, RectT region,
                                 std::function<void(Result)> completion) {
    queue_.async([this, display, leftOut = std::move(leftOut), region, completion = std::move(completion),
                  alive = std::weak_ptr<bool>(alive_)] {
        Result result = grab(display, leftOut, region);
        MainQueue::async([alive, completion, result = std::move(result)]() mutable {
            if (auto living = alive.lock(); living && *living) completion(std::move(result));
        });
    });
}

DisplayGrabber::Result DisplayGrabber::grabDisplayNow(DisplayID display, const std::vector<WindowID>& leftOut,
                                                      const RectT& region) {
    Result result;
    queue_.sync([&] { result = grab(display, leftOut, region); });
    return result;
}

DisplayGrabber::Result DisplayGrabber::grab(DisplayID display, const std::vector<WindowID>& leftOut, const RectT& region) {
    Result result;
    result.region = region;
    if (!engine_) {
        engine_ = CaptureEngine::open(&result.error);
        if (!engine_) return result;
        engine_->setRootFallback(true);
    }
    // An excepted window of an application that is not excluded is left out: exactly these windows.
    ContentFilter filter(display, {}, leftOut);
    StreamConfiguration configuration;
    configuration.queueDepth = 1;
    configuration.showsCursor = false;
    configuration.sourceRect = region;
    configuration.width = CoordinateSpaces::outputPixels(region.width, 1);
    configuration.height = CoordinateSpaces::outputPixels(region.height, 1);
    if (auto failure = engine_->configure(filter, configuration)) {
        result.error = *failure;
        return result;
    }
    PixelBufferRef frame = engine_->grab(&result.error);
    if (!frame) {
        if (result.error.empty()) result.error = "no picture";
        engine_.reset(); // a lost connection is made anew by the next grab
        return result;
    }
    result.picture = frame->copy(); // the engine's buffer is its own again
    result.degraded = engine_->lastFrameDegraded();
    return result;
}

} // namespace orvessa
