#pragma once
// Pictures for video tests: a synthetic source and PSNR.
#include "platform/video/PixelBuffer.h"

#include <cstdint>

namespace orvessa::test {

// A BGRA test picture: diagonal colour gradients and a 1/5-size white block that moves with `frame`.
PixelBufferRef testPattern(int width, int height, int frame);

// PSNR in dB over the B, G and R bytes of the common `width` × `height` area (99 when equal).
double psnr(const PixelBuffer& a, const PixelBuffer& b, int width, int height);

} // namespace orvessa::test
