#pragma once
// Decodes camera-link frames (length-prefixed HEVC or H.264) as the camera program does: the
// parameter sets at the front of a keyframe start a new decoder.
#include "platform/video/DecompressionSession.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace orvessa::test {

class StreamDecoder {
public:
    // The picture of one frame, cropped to `width` × `height`; nothing before the first keyframe or
    // on a decoding error.
    PixelBufferRef decode(VideoCodec codec, bool keyframe, const std::vector<std::uint8_t>& payload, int width, int height);

    std::vector<int> leadingTypes; // NAL types of the last keyframe's parameter sets

private:
    std::unique_ptr<DecompressionSession> session_;
};

} // namespace orvessa::test
