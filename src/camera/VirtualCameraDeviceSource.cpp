// The device and its stream: identity, the offered format and the pool of output pictures.
#include "VirtualCameraDeviceSource.h"

#include "models/Uuid.h"
#include "platform/camera_device/FrameSink.h"
#include "platform/foundation/Log.h"

#include <algorithm>
#include <utility>

namespace orvessa {

FrameDuration FrameDuration::forRate(std::uint32_t rate) {
    return {1, static_cast<std::int32_t>(std::clamp<std::uint32_t>(rate, 1, VirtualCameraDeviceSource::maxFrameRate))};
}

VirtualCameraStreamSource::VirtualCameraStreamSource(std::string localizedName, std::string streamID,
                                                     CameraStreamFormat streamFormat, VirtualCameraDeviceSource& device)
    : localizedName_(std::move(localizedName)), streamID_(std::move(streamID)), device_(device),
      streamFormat_(streamFormat) {}

CameraStreamFormat VirtualCameraStreamSource::streamFormat() const {
    std::lock_guard guard(formatMutex_);
    return streamFormat_;
}

void VirtualCameraStreamSource::setStreamFormat(const CameraStreamFormat& format) {
    std::lock_guard guard(formatMutex_);
    streamFormat_ = format;
}

FrameDuration VirtualCameraStreamSource::frameDuration() const { return FrameDuration::forRate(device_.currentFrameRate()); }

void VirtualCameraStreamSource::startStream() { device_.startStreaming(); }

void VirtualCameraStreamSource::stopStream() { device_.stopStreaming(); }

PictureForm VirtualCameraStreamSource::pictureForm(int width, int height) const {
    FrameSink* sink = sink_.load();
    return sink ? sink->pictureForm(width, height) : PictureForm{PixelFormat::bgra, width, height};
}

bool VirtualCameraStreamSource::send(const PixelBufferRef& picture) {
    FrameSink* sink = sink_.load();
    return sink && sink->write(picture);
}

void VirtualCameraStreamSource::setFrameRate(std::uint32_t rate) {
    if (FrameSink* sink = sink_.load()) sink->setFrameRate(rate);
}

VirtualCameraDeviceSource::VirtualCameraDeviceSource(std::string localizedName,
                                                     std::unique_ptr<VirtualCameraFrameReader> frameReader,
                                                     Scheduler& timerQueue, Scheduler& pollQueue)
    : localizedName_(std::move(localizedName)), deviceID_(Uuid::random().text()), frameReader_(std::move(frameReader)),
      timerQueue_(timerQueue), pollQueue_(pollQueue), gate_(std::make_shared<TaskGate>()) {
    const auto [width, height] = initialDimensions();
    createVideoFormat(width, height, currentFrameRate());
    streamSource_ = std::make_unique<VirtualCameraStreamSource>(VirtualCameraStreamSource::streamName,
                                                                Uuid::random().text(), currentStreamFormat(), *this);
}

VirtualCameraDeviceSource::~VirtualCameraDeviceSource() {
    {
        std::lock_guard guard(streamMutex_);
        streamingCounter_ = 0;
        if (timer_ && timer_->pending) timerQueue_.cancel(timer_->pending);
        timer_.reset();
    }
    {
        std::lock_guard guard(frameLock_);
        pollStopRequested_ = true;
        if (pendingPoll_) pollQueue_.cancel(std::exchange(pendingPoll_, 0));
    }
    frameReader_->disconnect(); // wakes a poll waiting for the application
    gate_->close();
}

VirtualCameraDeviceSource::Dimensions VirtualCameraDeviceSource::initialDimensions() const {
    const auto dimensions = frameReader_->currentDimensions();
    if (!dimensions || dimensions->width == 0 || dimensions->height == 0) return {1920, 1080};
    const auto clamp = [](std::uint32_t side) { return static_cast<std::int32_t>(std::clamp<std::uint32_t>(side, 16, 16384)); };
    return {clamp(dimensions->width), clamp(dimensions->height)};
}

std::uint32_t VirtualCameraDeviceSource::currentFrameRate() const { return frameReader_->currentFrameRate(); }

CameraStreamFormat VirtualCameraDeviceSource::streamFormatForRate(std::uint32_t rate) const {
    const auto duration = FrameDuration::forRate(rate);
    return {videoDescription_, duration, duration};
}

CameraStreamFormat VirtualCameraDeviceSource::currentStreamFormat() const {
    const auto rate = currentFrameRate(); // the reader's lock is never taken under frameLock_
    std::lock_guard guard(frameLock_);
    return streamFormatForRate(rate);
}

VideoFormatDescription VirtualCameraDeviceSource::videoDescription() const {
    std::lock_guard guard(frameLock_);
    return videoDescription_;
}

// Replaces the description and the pool together (under frameLock_ once the device exists);
// pictures taken from the old pool stay valid while they are held.
void VirtualCameraDeviceSource::createVideoFormat(std::int32_t width, std::int32_t height, std::uint32_t frameRate) {
    videoDescription_ = {static_cast<std::uint32_t>(PixelFormat::bgra), width, height};
    poolWidth_ = width;
    poolHeight_ = height;
    createBufferPool();
    const auto format = streamFormatForRate(frameRate);
    if (streamSource_) streamSource_->setStreamFormat(format);
    defaultLog().info("stream format BGRA %dx%d, frame duration 1/%d s", width, height, format.maxFrameDuration.timescale);
}

// A pool of pictures in the form the sink takes for pictures of the pool's size (under frameLock_
// once the device exists).
void VirtualCameraDeviceSource::createBufferPool() {
    const auto form = streamSource_ ? streamSource_->pictureForm(poolWidth_, poolHeight_)
                                    : PictureForm{PixelFormat::bgra, poolWidth_, poolHeight_};
    bufferPool_ = std::make_unique<PixelBufferPool>(form.width, form.height, form.format, bufferAllocationThreshold);
}

} // namespace orvessa
