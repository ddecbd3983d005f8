#pragma once
// Decodes length-prefixed HEVC or H.264 frames (libavcodec, one thread, low delay) into YUV 4:2:0
// pictures, BT.709 limited range as the encoder makes them, cropped to the picture's true size.
#include "PixelBuffer.h"
#include "VideoFormat.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace orvessa {

class DecompressionSession {
public:
    // Zero bytes the caller keeps after a frame's data (the decoder's bit reader may look ahead).
    static constexpr std::size_t inputPadding = 64;

    // A decoder configured with the stream's parameter sets (VPS, SPS, PPS or SPS, PPS). Nothing on
    // failure, with `status` set to the error code.
    static std::unique_ptr<DecompressionSession> create(VideoCodec codec,
                                                        const std::vector<std::vector<std::uint8_t>>& parameterSets,
                                                        int& status);
    ~DecompressionSession();
    DecompressionSession(const DecompressionSession&) = delete;
    DecompressionSession& operator=(const DecompressionSession&) = delete;

    // Decodes one frame of NAL units with 4-byte lengths; the lengths are overwritten with start
    // codes in place. Returns the picture cropped to `width` × `height`, or nothing (no picture
    // yet, or a decoding error; `status` tells which: 0 or the error code). The picture is the
    // decoder's own frame, not a copy: the decoder takes another for the next one while it is held.
    PixelBufferRef decode(std::uint8_t* data, std::size_t length, int width, int height, int& status);

    VideoCodec codec() const { return codec_; }

private:
    struct Impl;
    explicit DecompressionSession(VideoCodec codec);
    VideoCodec codec_;
    std::unique_ptr<Impl> impl_;
};

} // namespace orvessa
