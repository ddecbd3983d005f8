#pragma once
// A real-time video encoder for the camera link (libavcodec): no frame reordering, closed GOPs
// with IDR keyframes, output as 4-byte length-prefixed NAL units and parameter sets kept in a
// format description. HEVC only through a hardware encoder (or libx265 when asked for); H.264
// High through VAAPI or libx264.
#include "PixelBuffer.h"
#include "VideoFormat.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct AVFrame;

namespace orvessa {

struct CompressionSettings {
    int width = 0;  // the picture's true size; odd sizes are padded to even inside the encoder
    int height = 0;
    std::uint32_t frameRate = 30;
    std::int64_t averageBitRate = 0;            // bits per second
    std::int64_t dataRateLimitBytesPerSecond = 0;
    int maxKeyframeInterval = 60;
};

// Which encoders this machine offers. Production reads the environment and /dev/dri; tests inject.
struct EncoderEnvironment {
    bool softwareHevcAllowed = false;          // ORVESSA_HEVC_ENCODER=libx265
    std::function<bool()> renderNodeExists;    // a /dev/dri/renderD* node

    static EncoderEnvironment fromSystem();
};

struct EncodedSample {
    std::vector<std::uint8_t> data; // NAL units, each preceded by its 4-byte big-endian size
    bool keyframe = false;
    std::shared_ptr<const FormatDescription> formatDescription;
};

class CompressionSession {
public:
    // Called once per submitted frame that produced output, on the submitting thread.
    using OutputHandler = std::function<void(const EncodedSample&)>;

    // Nothing on failure, with `status` set to the (negative) error code.
    static std::unique_ptr<CompressionSession> create(VideoCodec codec, const CompressionSettings& settings,
                                                      const EncoderEnvironment& environment, int& status);
    ~CompressionSession();
    CompressionSession(const CompressionSession&) = delete;
    CompressionSession& operator=(const CompressionSession&) = delete;

    // Encodes a BGRA picture or a YUV 4:2:0 one of the session's size. Returns 0 or the error code.
    int encodeFrame(const PixelBuffer& frame, std::int64_t presentationTimeNs, bool forceKeyframe,
                    const OutputHandler& output);
    // The same; a YUV 4:2:0 picture of an even size goes to a software encoder as it is, without a
    // copy (the encoder holds it while it needs it).
    int encodeFrame(const PixelBufferRef& frame, std::int64_t presentationTimeNs, bool forceKeyframe,
                    const OutputHandler& output);

    VideoCodec codec() const { return codec_; }
    const std::string& encoderName() const;
    const CompressionSettings& settings() const { return settings_; }
    const std::shared_ptr<const FormatDescription>& formatDescription() const { return format_; }

private:
    struct Impl;
    CompressionSession(VideoCodec codec, const CompressionSettings& settings);
    int submit(bool forceKeyframe, const OutputHandler& output, ::AVFrame* picture);

    VideoCodec codec_;
    CompressionSettings settings_;
    std::shared_ptr<const FormatDescription> format_;
    std::unique_ptr<Impl> impl_;
};

} // namespace orvessa
