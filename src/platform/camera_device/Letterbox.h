#pragma once
// The one conversion of a camera picture: from what the link brings (BGRA, or YUV 4:2:0 in BT.709
// limited range as decoded) straight into a picture of the sink's form: BGRA of the same size, or
// YUYV or planar YUV 4:2:0 of any size in BT.601 limited range (what camera clients assume for these
// formats), scaled to fit, centred (even offsets and sizes, for 4:2:0 chroma) between black bars.
#include "platform/video/ImageFilters.h"
#include "platform/video/PixelBuffer.h"

struct SwsContext;

namespace orvessa {

// Where a `width` × `height` picture goes inside `outWidth` × `outHeight`, keeping its aspect.
PictureArea letterboxArea(int width, int height, int outWidth, int outHeight);

// Black in the picture's form: video black for YUV (Y 16, U and V 128), zero bytes for BGRA.
void fillBlack(PixelBuffer& picture);

class Letterboxer {
public:
    Letterboxer() = default;
    ~Letterboxer();
    Letterboxer(const Letterboxer&) = delete;
    Letterboxer& operator=(const Letterboxer&) = delete;

    // Renders `source` into `target` in one pass; a YUV source that must be scaled is scaled apart
    // first. False, with `target` black, when the two do not go together (BGRA of another size) or
    // libswscale has no context for them.
    bool render(const PixelBuffer& source, PixelBuffer& target);

private:
    bool renderInto(const PixelBuffer& source, PixelBuffer& target);
    // libswscale from all of `source` into `planes` of `width` × `height` in `format`.
    bool scale(const PixelBuffer& source, PixelFormat format, int width, int height, std::uint8_t* const planes[],
               const int strides[]);
    PixelBuffer* staging(int width, int height, PixelFormat format);

    ::SwsContext* context_ = nullptr;
    PixelBufferRef staging_; // a scaled picture on its way into its area
};

} // namespace orvessa
