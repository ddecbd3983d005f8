#include "VirtualCameraEncoder.h"

#include "CameraLink.h"
#include "platform/foundation/HostClock.h"
#include "platform/foundation/Log.h"
#include "platform/video/NalUnits.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace orvessa {
namespace {
std::vector<std::uint8_t> lengthPrefixedSets(const FormatDescription& format) {
    std::vector<std::uint8_t> sets;
    for (std::size_t index = 0; const auto* set = format.parameterSetAtIndex(index); ++index) {
        if (set->empty()) break;
        nal::appendLengthPrefixed(sets, *set);
    }
    return sets;
}
} // namespace

CompressionSettings cameraEncoderSettings(int width, int height, std::uint32_t frameRate) {
    const std::int64_t bitRate =
        std::clamp<std::int64_t>(std::int64_t(width) * height * std::int64_t(frameRate) / 4, 2'000'000, 60'000'000);
    return {width, height, frameRate, bitRate, bitRate / 8, 60};
}

VirtualCameraEncoder::VirtualCameraEncoder(VirtualCameraFrameWriter& writer, EncoderEnvironment environment)
    : writer_(writer), environment_(std::move(environment)) {}

bool VirtualCameraEncoder::ensureEncoder(int width, int height, std::uint32_t frameRate) {
    // A new frame rate alone keeps the session and the bit rate it was made with.
    if (compressionSession_ && encodeWidth_ == width && encodeHeight_ == height) return true;
    teardownEncoder();
    if (createEncoder(VideoCodec::hevc, width, height, frameRate)) return true;
    if (!createEncoder(VideoCodec::h264, width, height, frameRate)) return false;
    // Most machines have no HEVC encoder we use (hardware only): falling back is expected, said once.
    if (!std::exchange(hasLoggedHevcFallback_, true)) virtualCameraLog().info("HEVC encoder not available, using H.264");
    return true;
}

bool VirtualCameraEncoder::createEncoder(VideoCodec codec, int width, int height, std::uint32_t frameRate) {
    const auto settings = cameraEncoderSettings(width, height, frameRate);
    int status = 0;
    auto session = CompressionSession::create(codec, settings, environment_, status);
    if (!session) {
        // No HEVC encoder at all is the usual case (ensureEncoder says so); one that is there and
        // fails is an error, as any H.264 failure.
        const bool hevcMissing = codec == VideoCodec::hevc && status == -ENODEV; // AVERROR(ENODEV)
        bool& warned = codec == VideoCodec::hevc ? hasWarnedHevcFailure_ : hasWarnedEncoderFailure_;
        if (!hevcMissing && !std::exchange(warned, true))
            virtualCameraLog().error("VTCompressionSessionCreate failed (%s): %d", codec == VideoCodec::hevc ? "HEVC" : "H.264",
                                     status);
        return false;
    }
    compressionSession_ = std::move(session);
    activeCodec_ = codec;
    encodeWidth_ = width;
    encodeHeight_ = height;
    hasWarnedEncoderFailure_ = false;
    if (codec == VideoCodec::hevc) hasWarnedHevcFailure_ = false;
    sessionOpen_ = true;
    writer_.requestKeyframe();
    virtualCameraLog().info("H.%d encoder ready (%dx%d @%u fps, %d bit/s)", codec == VideoCodec::hevc ? 265 : 264, width,
                            height, frameRate, static_cast<int>(settings.averageBitRate));
    return true;
}

void VirtualCameraEncoder::teardownEncoder() {
    compressionSession_.reset();
    sessionOpen_ = false;
    activeCodec_ = VideoCodec::h264;
    encodeWidth_ = 0;
    encodeHeight_ = 0;
}

void VirtualCameraEncoder::encodeFrame(const PixelBufferRef& pixelBuffer, int frameRate, bool forceKeyframe) {
    if (!compressionSession_) return;
    const auto presentationTime = hostTimeToCMTime(HostClock::now());
    const int status = compressionSession_->encodeFrame(pixelBuffer, static_cast<std::int64_t>(presentationTime), forceKeyframe,
                                                        [&](const EncodedSample& sample) { handleEncodedSample(sample, frameRate); });
    if (status != 0) virtualCameraLog().error("encodeFrame failed: %d", status);
}

void VirtualCameraEncoder::handleEncodedSample(const EncodedSample& sample, int frameRate) {
    if (sample.data.empty()) return;
    std::vector<std::uint8_t> parameterSets;
    if (sample.keyframe && sample.formatDescription)
        parameterSets = activeCodec_ == VideoCodec::hevc ? hevcParameterSets(*sample.formatDescription)
                                                         : h264ParameterSets(*sample.formatDescription);
    EncodedCameraFrame frame;
    frame.codec = static_cast<std::uint32_t>(activeCodec_);
    frame.width = encodeWidth_;
    frame.height = encodeHeight_;
    frame.frameRate = std::max(frameRate, 1);
    frame.keyframe = sample.keyframe;
    frame.parameterSets = parameterSets;
    frame.data = sample.data;
    writer_.storeEncodedFrame(frame);
}

std::vector<std::uint8_t> VirtualCameraEncoder::hevcParameterSets(const FormatDescription& format) {
    return lengthPrefixedSets(format);
}

std::vector<std::uint8_t> VirtualCameraEncoder::h264ParameterSets(const FormatDescription& format) {
    return lengthPrefixedSets(format);
}

std::uint64_t VirtualCameraEncoder::hostTimeToCMTime(std::uint64_t ticks) {
    const auto timebase = HostClock::timebase();
    return ticks * timebase.numer / timebase.denom;
}

} // namespace orvessa
