#include "ScreenCaptureStream.h"

#include "CaptureEngine.h"

namespace orvessa {

ScreenCaptureStream::ScreenCaptureStream(ContentFilter filter, StreamConfiguration configuration)
    : filter_(std::move(filter)), configuration_(std::move(configuration)) {}

ScreenCaptureStream::~ScreenCaptureStream() {
    queue_.sync([this] {
        running_ = false;
        ++generation_;
        engine_.reset();
    });
}

std::optional<std::string> ScreenCaptureStream::addStreamOutput(FrameHandler handler) {
    std::optional<std::string> result;
    queue_.sync([&] {
        if (output_) result = "the stream already has an output";
        else output_ = std::move(handler);
    });
    return result;
}

void ScreenCaptureStream::setStopHandler(StopHandler handler) {
    queue_.sync([&] { stopHandler_ = std::move(handler); });
}

std::optional<std::string> ScreenCaptureStream::startCapture() {
    std::optional<std::string> result;
    queue_.sync([&] { result = start(); });
    return result;
}

std::optional<std::string> ScreenCaptureStream::stopCapture() {
    std::optional<std::string> result;
    queue_.sync([&] { result = stop(); });
    return result;
}

void ScreenCaptureStream::startCapture(Completion completion) {
    queue_.async([this, completion = std::move(completion)] {
        const auto result = start();
        if (completion) completion(result);
    });
}

void ScreenCaptureStream::stopCapture(Completion completion) {
    queue_.async([this, completion = std::move(completion)] {
        const auto result = stop();
        if (completion) completion(result);
    });
}

std::optional<std::string> ScreenCaptureStream::start() {
    if (running_) return std::nullopt;
    std::string error;
    if (!engine_) engine_ = CaptureEngine::open(&error);
    if (!engine_) return error;
    if (auto failure = engine_->configure(filter_, configuration_)) return failure;
    running_ = true;
    forceFrame_ = true;
    lastTick_ = {};
    scheduleTick(++generation_);
    return std::nullopt;
}

std::optional<std::string> ScreenCaptureStream::stop() {
    if (!running_) return "the stream is not running";
    running_ = false;
    ++generation_;
    engine_.reset(); // gives the server its segments and redirections back
    return std::nullopt;
}

void ScreenCaptureStream::updateConfiguration(const StreamConfiguration& configuration, Completion completion) {
    queue_.async([this, configuration, completion = std::move(completion)] {
        std::optional<std::string> result;
        if (!running_ || !(result = engine_->configure(filter_, configuration))) {
            const bool newInterval = configuration.minimumFrameInterval != configuration_.minimumFrameInterval;
            configuration_ = configuration;
            forceFrame_ = true;
            if (running_ && newInterval) scheduleTick(++generation_);
        }
        if (completion) completion(result);
    });
}

std::optional<std::string> ScreenCaptureStream::updateContentFilter(const ContentFilter& filter) {
    std::optional<std::string> result;
    queue_.sync([&] {
        if (running_ && (result = engine_->configure(filter, configuration_))) return;
        filter_ = filter;
        forceFrame_ = true;
    });
    return result;
}

// Ticks are one frame interval apart, measured from the start of the previous one; a frame whose
// grab went faster than the previous one's waits, so that frames never arrive closer than that.
void ScreenCaptureStream::scheduleTick(std::uint64_t generation) {
    const auto interval = configuration_.minimumFrameInterval.duration();
    const auto due = lastTick_ + interval;
    const auto now = std::chrono::steady_clock::now();
    queue_.asyncAfter(due > now ? due - now : std::chrono::steady_clock::duration::zero(),
                      [this, generation] { tick(generation); });
}

void ScreenCaptureStream::tick(std::uint64_t generation) {
    if (!running_ || generation != generation_) return;
    lastTick_ = std::chrono::steady_clock::now();
    std::string error;
    PixelBufferRef frame = engine_->nextFrame(forceFrame_, &error);
    if (!error.empty()) {
        fail(error);
        return;
    }
    if (frame) {
        forceFrame_ = false;
        const auto earliest = lastDelivery_ + configuration_.minimumFrameInterval.duration();
        const auto now = std::chrono::steady_clock::now();
        if (now < earliest) {
            queue_.asyncAfter(earliest - now, [this, generation, frame] {
                deliver(generation, frame);
                scheduleTick(generation);
            });
            return;
        }
        deliver(generation, frame);
    }
    scheduleTick(generation);
}

void ScreenCaptureStream::deliver(std::uint64_t generation, const PixelBufferRef& frame) {
    if (!running_ || generation != generation_) return;
    lastDelivery_ = std::chrono::steady_clock::now();
    if (output_) output_(frame);
}

void ScreenCaptureStream::fail(const std::string& error) {
    running_ = false;
    ++generation_;
    engine_.reset();
    if (stopHandler_) stopHandler_(error);
}

} // namespace orvessa
