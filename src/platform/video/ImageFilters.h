#pragma once
// The filters of the capture pictures, on the CPU with separable kernels: unsharp mask (radius 1),
// Gaussian blur with the edges repeated, blend through an 8-bit mask, and black outside a picture
// area. One instance per thread: it keeps its working rows between calls.
#include "PixelBuffer.h"

#include <cstdint>
#include <vector>

namespace orvessa {

// Whole pixels of a picture, from its top-left corner.
struct PictureArea {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PictureArea&) const = default;
};

// An 8-bit coverage mask, `width` bytes a row: 255 selects the first picture of a blend, 0 the
// second.
struct Mask8 {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
};

class ImageFilters {
public:
    // destination = source + intensity × (source − B(source)), B the 3 × 3 binomial kernel, edges
    // repeated. BGRA pictures of one size; they may be the same buffer.
    void unsharpMask(const PixelBuffer& source, PixelBuffer& destination, double intensity);
    // The same in place on `area` of a picture: every channel of BGRA, the Y plane of YUV.
    void unsharpMask(PixelBuffer& picture, const PictureArea& area, double intensity);

    // Gaussian blur with standard deviation `sigma` (pixels) of a BGRA picture, the picture's edges
    // repeated beyond it: halved, blurred with sigma ÷ 2 and scaled back bilinearly. Pictures of one
    // size, not the same buffer.
    void gaussianBlur(const PixelBuffer& source, PixelBuffer& destination, double sigma);

    // destination = foreground × m + background × (1 − m), m the mask ÷ 255. BGRA pictures and the
    // mask of one size; the destination may be either picture.
    static void blendWithMask(const PixelBuffer& foreground, const PixelBuffer& background, const Mask8& mask,
                              PixelBuffer& destination);

    // Opaque black everywhere outside `area` (BGRA 0,0,0,255; YUV, planar or YUYV, 16,128,128).
    static void fillBlackOutside(PixelBuffer& picture, const PictureArea& area);

private:
    std::vector<std::uint16_t> rows_;
    std::vector<float> half_, pass_, row_;
};

} // namespace orvessa
