#include "FrameCopy.h"

#include <limits>

namespace orvessa {

PixelBufferRef rawFramePicture(std::uint8_t* block, std::int64_t received, const VirtualCameraFrameInfo& info) {
    constexpr std::int64_t maxInt = std::numeric_limits<int>::max();
    if (!block || info.width < 1 || info.height < 1 || info.width > maxInt / 4 || info.height > maxInt ||
        info.bytesPerRow < 4 * info.width || info.bytesPerRow > maxInt || info.height > received / info.bytesPerRow)
        return nullptr;
    std::uint8_t* const planes[1] = {block};
    const int strides[1] = {static_cast<int>(info.bytesPerRow)};
    return PixelBuffer::wrap(static_cast<int>(info.width), static_cast<int>(info.height), PixelFormat::bgra, planes, strides,
                             nullptr);
}

} // namespace orvessa
