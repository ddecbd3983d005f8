#pragma once
// A running capture of one display region: frames as BGRA pixel buffers on the capture queue
// "com.orvessa.screencapture", at most one per minimum frame interval and only when something in the
// picture changed. The queue looks at the screen once per frame interval, and at once when the X
// server reports drawing after a quiet time. Every command runs in order on that queue; the calls
// below wait for it.
#include "ContentFilter.h"
#include "StreamConfiguration.h"

#include "platform/foundation/SerialQueue.h"
#include "platform/video/PixelBuffer.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace orvessa {

class CaptureEngine;
class EventWatch;

class ScreenCaptureStream {
public:
    static constexpr const char* queueLabel = "com.orvessa.screencapture";
    using FrameHandler = std::function<void(const PixelBufferRef&)>;
    using StopHandler = std::function<void(const std::string& error)>;

    ScreenCaptureStream(ContentFilter filter, StreamConfiguration configuration);
    // Stops and waits for the capture queue. Not on the capture queue.
    ~ScreenCaptureStream();
    ScreenCaptureStream(const ScreenCaptureStream&) = delete;
    ScreenCaptureStream& operator=(const ScreenCaptureStream&) = delete;

    // The receiver of the frames, called on the capture queue. One output; a second one fails.
    std::optional<std::string> addStreamOutput(FrameHandler handler);
    // Called on the capture queue when the stream stops by itself (a lost connection, an X error).
    void setStopHandler(StopHandler handler);

    // Each returns the error text when it fails.
    std::optional<std::string> startCapture();
    std::optional<std::string> stopCapture();
    std::optional<std::string> updateContentFilter(const ContentFilter& filter);
    // Queued at once, so that commands apply in the order they were made; `completion` gets the
    // error text or nothing, on the capture queue.
    using Completion = std::function<void(const std::optional<std::string>& error)>;
    void updateConfiguration(const StreamConfiguration& configuration, Completion completion = nullptr);
    void startCapture(Completion completion);
    void stopCapture(Completion completion);
    // Whether frames are being captured once every command queued so far has run.
    bool isRunning();

private:
    std::optional<std::string> start();
    std::optional<std::string> stop();
    void tick(std::uint64_t generation);
    void scheduleTick(std::uint64_t generation);
    void eventsArrived();
    void deliver(std::uint64_t generation, const PixelBufferRef& frame);
    void fail(const std::string& error);

    // Touched on the capture queue only.
    ContentFilter filter_;
    StreamConfiguration configuration_;
    FrameHandler output_;
    StopHandler stopHandler_;
    std::unique_ptr<CaptureEngine> engine_;
    std::unique_ptr<EventWatch> watch_; // while running
    bool running_ = false;
    bool forceFrame_ = false;
    std::uint64_t generation_ = 0; // ticks of an earlier start or interval are dropped
    std::uint64_t tickSerial_ = 0; // a tick taken early drops the one that was scheduled
    std::chrono::steady_clock::time_point lastTick_{};
    std::chrono::steady_clock::time_point lastGrab_{};
    std::chrono::steady_clock::time_point lastDelivery_{};
    // A grabbed frame waiting for its time to go out: a newer grab meanwhile takes its place, so
    // that frames never go out older than one already sent. A stop or a new interval drops it.
    PixelBufferRef heldFrame_;
    SerialQueue queue_{queueLabel};
};

} // namespace orvessa
