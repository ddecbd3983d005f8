#pragma once
// The settings of a capture stream, changed in place and applied again while it runs.
#include "platform/display/Rects.h"
#include "platform/video/PixelBuffer.h"

#include <chrono>
#include <cstdint>

namespace orvessa {

// A time of `value` / `timescale` seconds.
struct FrameInterval {
    std::int64_t value = 1;
    std::int32_t timescale = 60;
    std::chrono::nanoseconds duration() const {
        if (timescale <= 0 || value <= 0) return std::chrono::nanoseconds(0);
        return std::chrono::nanoseconds(value * 1'000'000'000LL / timescale);
    }
    bool operator==(const FrameInterval&) const = default;
};

enum class CaptureResolution { automatic, best, nominal };

struct StreamConfiguration {
    int queueDepth = 3;                         // frames held downstream at most
    FrameInterval minimumFrameInterval;
    CaptureResolution captureResolution = CaptureResolution::best;
    PixelFormat pixelFormat = PixelFormat::bgra; // the only format produced
    bool colorSpaceSRGB = true;                 // X delivers sRGB-encoded pixels as they are
    bool showsCursor = true;
    bool capturesAudio = false;
    bool clearBackground = true;
    bool scalesToFit = false;
    RectT sourceRect;                           // in points, top-left of the display
    int width = 1, height = 1;                  // output size in pixels

    bool operator==(const StreamConfiguration&) const = default;
};

} // namespace orvessa
