#pragma once
// The camera picture's one pass from a captured BGRA picture (its fourth byte ignored) to planar
// YUV 4:2:0 in BT.709 limited range, the camera link's colours: the luma of each row, sharpened on
// the way when asked (the unsharp mask of ImageFilters::unsharpMask, radius 1), and the chroma of
// each 2 × 2 block (its mean). One instance per thread: it keeps its working rows.
#include "ImageFilters.h"
#include "PixelBuffer.h"

#include <cstdint>
#include <vector>

namespace orvessa {

class BgraToYuv {
public:
    // All of `source` into `area` of the YUV 4:2:0 `destination`, unscaled (the area has the
    // source's size, at an even origin, inside the destination); the rest is left as it is. A
    // `sharpen` of 0 leaves the luma unsharpened. False when the pictures do not go together.
    bool convert(const PixelBuffer& source, PixelBuffer& destination, const PictureArea& area, double sharpen);

private:
    std::vector<std::uint8_t> luma_;   // three rows of luma before sharpening
    std::vector<std::uint16_t> sums_;  // their (1 2 1) sums
};

} // namespace orvessa
