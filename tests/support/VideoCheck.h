#pragma once
// Pictures and streams for video tests: a synthetic source, PSNR, and a plain libavcodec decoder
// for length-prefixed HEVC or H.264.
#include "platform/video/PixelBuffer.h"
#include "platform/video/VideoFormat.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace orvessa::test {

// A BGRA test picture: diagonal colour gradients and a 1/5-size white block that moves with `frame`.
PixelBufferRef testPattern(int width, int height, int frame);

// PSNR in dB over the B, G and R bytes of the common `width` × `height` area (99 when equal).
double psnr(const PixelBuffer& a, const PixelBuffer& b, int width, int height);

class TestDecoder {
public:
    explicit TestDecoder(VideoCodec codec);
    ~TestDecoder();
    TestDecoder(const TestDecoder&) = delete;
    TestDecoder& operator=(const TestDecoder&) = delete;

    // Decodes one frame's length-prefixed NAL units (parameter sets included where present); returns
    // the picture as BGRA cropped to `width` × `height`, or nothing when no picture came out.
    PixelBufferRef decode(const std::vector<std::uint8_t>& lengthPrefixed, int width, int height);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace orvessa::test
