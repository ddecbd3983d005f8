#pragma once
// Single pictures of a region of a display with some windows left out, for the magnifier: the
// capture engine's recomposition on a queue of its own ("orvessa.zoom"), the result queued back to
// the main queue. One grab at a time; a grab asked for while one runs is taken after it.
#include "platform/display/DisplayList.h"
#include "platform/display/Rects.h"
#include "platform/foundation/SerialQueue.h"
#include "platform/video/PixelBuffer.h"
#include "platform/windows/WindowList.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvessa {

class CaptureEngine;

class DisplayGrabber {
public:
    static constexpr const char* queueLabel = "orvessa.zoom";

    struct Result {
        PixelBufferRef picture;   // BGRA, opaque; none on failure
        RectT region;             // what it shows, in the display's points (top-left origin)
        bool degraded = false;    // the left-out windows could not be removed: the plain screen
        std::string error;
    };

    DisplayGrabber();
    // Waits for a running grab; completions not delivered yet are dropped.
    ~DisplayGrabber();
    DisplayGrabber(const DisplayGrabber&) = delete;
    DisplayGrabber& operator=(const DisplayGrabber&) = delete;

    // `region` (display points, top-left origin) of `display` without the windows `leftOut` and
    // without the cursor; `completion` runs on the main queue.
    void grabDisplay(DisplayID display, std::vector<WindowID> leftOut, RectT region, std::function<void(Result)> completion);
    // The same, waiting on the calling thread (benchmarks and tests).
    Result grabDisplayNow(DisplayID display, const std::vector<WindowID>& leftOut, const RectT& region);

private:
    Result grab(DisplayID display, const std::vector<WindowID>& leftOut, const RectT& region);

    std::unique_ptr<CaptureEngine> engine_; // on the queue only
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    SerialQueue queue_{queueLabel};
};

} // namespace orvessa
