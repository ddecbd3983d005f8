#include "FrameCopy.h"

#include <algorithm>
#include <cstring>

namespace orvessa {

void zeroFill(PixelBuffer& buffer) {
    std::memset(buffer.baseAddress(), 0, std::size_t(buffer.bytesPerRow()) * std::size_t(buffer.height()));
}

void copyRawFrame(const std::uint8_t* block, std::int64_t received, const VirtualCameraFrameInfo& info, PixelBuffer& buffer) {
    if (!block || info.width != buffer.width() || info.height != buffer.height()) return;
    const std::int64_t sourceRow = info.bytesPerRow, targetRow = buffer.bytesPerRow(), rows = buffer.height();
    std::uint8_t* target = buffer.baseAddress();
    if (sourceRow == targetRow) {
        const std::int64_t whole = rows * targetRow;
        const std::int64_t copied = std::clamp<std::int64_t>(received, 0, whole);
        std::memcpy(target, block, std::size_t(copied));
        std::memset(target + copied, 0, std::size_t(whole - copied));
        return;
    }
    zeroFill(buffer);
    if (sourceRow <= 0) return;
    const std::int64_t rowBytes = std::min(sourceRow, targetRow);
    for (std::int64_t row = 0; row < rows; ++row) {
        const std::int64_t offset = row * sourceRow;
        if (offset >= received) break;
        std::memcpy(target + row * targetRow, block + offset, std::size_t(std::min(rowBytes, received - offset)));
    }
}

void copyDecodedFrame(const PixelBuffer& source, PixelBuffer& target) {
    const std::size_t sourceRow = std::size_t(source.bytesPerRow()), targetRow = std::size_t(target.bytesPerRow());
    const std::size_t rows = std::size_t(std::min(source.height(), target.height()));
    if (sourceRow == targetRow) {
        std::memcpy(target.baseAddress(), source.baseAddress(), rows * targetRow);
        std::memset(target.baseAddress() + rows * targetRow, 0, (std::size_t(target.height()) - rows) * targetRow);
        return;
    }
    zeroFill(target);
    const std::size_t rowBytes = std::min(sourceRow, targetRow);
    for (std::size_t row = 0; row < rows; ++row)
        std::memcpy(target.baseAddress() + row * targetRow, source.baseAddress() + row * sourceRow, rowBytes);
}

} // namespace orvessa
