#pragma once
// One libswscale call that scales a BGRA picture with a Lanczos filter into an area of a BGRA or
// YUV 4:2:0 picture, converting on the way (BT.709, limited range for YUV); a picture of the area's
// size is only converted. The context is kept while the sizes and formats stay the same.
#include "ImageFilters.h"
#include "PixelBuffer.h"

#include <memory>

namespace orvessa {

class LanczosScaler {
public:
    // `threads` > 1 splits each scale into that many slices on threads of libswscale.
    explicit LanczosScaler(int threads = 1);
    ~LanczosScaler();
    LanczosScaler(const LanczosScaler&) = delete;
    LanczosScaler& operator=(const LanczosScaler&) = delete;

    // Scales all of `source` (BGRA) into `area` of `destination`, leaving the rest untouched. False
    // when the area is empty or outside the destination, has an odd origin in a YUV picture, or no
    // context can be made.
    bool scale(const PixelBuffer& source, PixelBuffer& destination, const PictureArea& area);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace orvessa
