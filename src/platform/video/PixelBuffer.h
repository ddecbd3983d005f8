#pragma once
// A picture in memory, shared between queues by reference count: BGRA (one plane) or planar
// YUV 4:2:0 (three planes). Rows are padded to 64 bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace orvessa {

enum class PixelFormat : std::uint32_t {
    bgra = 0x42475241,    // 'BGRA'
    yuv420p = 0x79343230, // 'y420'
};

class PixelBuffer;
using PixelBufferRef = std::shared_ptr<PixelBuffer>;

class PixelBuffer {
public:
    // Nothing when a side is not positive or the picture would not fit in memory sizes.
    static PixelBufferRef create(int width, int height, PixelFormat format);

    int width() const { return width_; }
    int height() const { return height_; }
    PixelFormat pixelFormat() const { return format_; }
    int planeCount() const { return format_ == PixelFormat::bgra ? 1 : 3; }
    // Plane 0 is BGRA or Y; planes 1 and 2 are U and V at half width and height (rounded up).
    std::uint8_t* baseAddress(int plane = 0) { return data_.get() + offset_[plane]; }
    const std::uint8_t* baseAddress(int plane = 0) const { return data_.get() + offset_[plane]; }
    int bytesPerRow(int plane = 0) const { return stride_[plane]; }
    int planeWidth(int plane) const { return plane == 0 ? width_ : (width_ + 1) / 2; }
    int planeHeight(int plane) const { return plane == 0 ? height_ : (height_ + 1) / 2; }
    std::size_t dataSize() const { return size_; }

private:
    struct Free {
        void operator()(std::uint8_t* p) const;
    };
    PixelBuffer() = default;
    int width_ = 0, height_ = 0;
    PixelFormat format_ = PixelFormat::bgra;
    int stride_[3] = {};
    std::size_t offset_[3] = {};
    std::size_t size_ = 0;
    std::unique_ptr<std::uint8_t[], Free> data_;
};

// Pictures of one size and format, reused once nobody else holds them, with at most
// `allocationThreshold` of them in use at a time.
class PixelBufferPool {
public:
    // Why create() gave nothing: every picture is in use, or memory ran out.
    static constexpr int outOfBuffers = -6690;
    static constexpr int allocationFailed = -6662;

    PixelBufferPool(int width, int height, PixelFormat format, std::size_t allocationThreshold);

    // A picture that nobody else holds (status 0; its bytes are whatever was left in it), or
    // nothing with `status` saying why.
    PixelBufferRef create(int& status);

    int width() const { return width_; }
    int height() const { return height_; }
    PixelFormat pixelFormat() const { return format_; }

private:
    int width_, height_;
    PixelFormat format_;
    std::size_t threshold_;
    std::vector<PixelBufferRef> buffers_;
};

} // namespace orvessa
