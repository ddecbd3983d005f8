#pragma once
// Conversions between BGRA and planar YUV 4:2:0 in BT.709 limited range, the colours both ends
// of the camera link agree on.
#include "PixelBuffer.h"

#include <cstdint>

struct SwsContext;

namespace orvessa {

class ColorConverter {
public:
    ColorConverter();
    ~ColorConverter();
    ColorConverter(const ColorConverter&) = delete;
    ColorConverter& operator=(const ColorConverter&) = delete;

    // Converts `source` into the top-left corner of `destination` (at least as large; the same format
    // copies). False when the destination is too small.
    bool convert(const PixelBuffer& source, PixelBuffer& destination);
    // The same into planes given by pointer (BGRA: one plane; YUV 4:2:0: three).
    void convert(const PixelBuffer& source, PixelFormat destinationFormat, std::uint8_t* const planes[],
                 const int strides[]);

private:
    ::SwsContext* context_ = nullptr;
};

// Repeats the last column and row of a YUV 4:2:0 picture of odd width or height into the padding
// that makes it even (the buffer must be allocated with the even size).
void padToEvenSize(std::uint8_t* luma, int stride, int width, int height);

} // namespace orvessa
