#pragma once
// Pictures for video tests: a synthetic source and PSNR.
#include "platform/video/PixelBuffer.h"

#include <cstdint>

namespace orvessa::test {

// A BGRA test picture: diagonal colour gradients and a 1/5-size white block that moves with `frame`.
PixelBufferRef testPattern(int width, int height, int frame);

// A BGRA picture of smooth colour gradients only (no edges): filters and codecs keep it closely.
PixelBufferRef gradientPattern(int width, int height);

// A BGRA black-and-white checkerboard of `square`-pixel squares, white first.
PixelBufferRef checkerboard(int width, int height, int square);

// The variance of the brightness ((B + G + R) / 3) over an area of a BGRA picture: how sharp a
// checkerboard still is.
double brightnessVariance(const PixelBuffer& picture, int x, int y, int width, int height);

// A decoded picture (YUV 4:2:0) as it is shown, in BGRA through BT.709; a BGRA picture as it is.
PixelBufferRef shownAsBgra(const PixelBufferRef& picture);

// PSNR in dB over the B, G and R bytes of the common `width` × `height` area (99 when equal). The
// first picture may be YUV 4:2:0 as decoded: it is compared as shown, in RGB through BT.709.
double psnr(const PixelBuffer& a, const PixelBuffer& b, int width, int height);
// The same for the area of `a` at (`ax`, `ay`) against the top-left area of `b`.
double psnr(const PixelBuffer& a, int ax, int ay, const PixelBuffer& b, int width, int height);

} // namespace orvessa::test
