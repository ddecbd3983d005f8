#pragma once
// The writer's encoder: one real-time compression session for the current frame size, HEVC first
// and H.264 second, whose frames go into the writer's store with the parameter sets in front of
// every keyframe.
#include "VirtualCameraFrameWriter.h"
#include "platform/video/CompressionSession.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace orvessa {

// Session settings for a size and rate: a quarter bit per pixel per frame within 2 to 60 Mbit/s,
// and at most one second of that per second.
CompressionSettings cameraEncoderSettings(int width, int height, std::uint32_t frameRate);

class VirtualCameraEncoder final : public VirtualCameraFrameEncoder {
public:
    VirtualCameraEncoder(VirtualCameraFrameWriter& writer, EncoderEnvironment environment);

    bool ensureEncoder(int width, int height, std::uint32_t frameRate) override;
    void encodeFrame(const PixelBufferRef& pixelBuffer, int frameRate, bool forceKeyframe) override;
    bool hasSession() const override { return sessionOpen_; }

    // The length-prefixed parameter sets of a format description, in its order.
    static std::vector<std::uint8_t> hevcParameterSets(const FormatDescription& format);
    static std::vector<std::uint8_t> h264ParameterSets(const FormatDescription& format);
    // Host clock ticks as nanoseconds (ticks × numer ÷ denom of the host timebase).
    static std::uint64_t hostTimeToCMTime(std::uint64_t ticks);

private:
    bool createEncoder(VideoCodec codec, int width, int height, std::uint32_t frameRate);
    void teardownEncoder();
    void handleEncodedSample(const EncodedSample& sample, int frameRate);

    VirtualCameraFrameWriter& writer_;
    EncoderEnvironment environment_;
    std::unique_ptr<CompressionSession> compressionSession_;
    int encodeWidth_ = 0;
    int encodeHeight_ = 0;
    VideoCodec activeCodec_ = VideoCodec::h264;
    bool hasWarnedEncoderFailure_ = false;
    bool hasWarnedHevcFailure_ = false;
    bool hasLoggedHevcFallback_ = false;
    std::atomic<bool> sessionOpen_{false};
};

} // namespace orvessa
