#pragma once
// A picture in memory, shared between queues by reference count: BGRA or YUYV (one plane) or
// planar YUV 4:2:0 (three planes). Rows are padded to 64 bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace orvessa {

enum class PixelFormat : std::uint32_t {
    bgra = 0x42475241,    // 'BGRA'
    yuv420p = 0x79343230, // 'y420'
    yuyv = 0x79757673,    // 'yuvs': 4:2:2, Y0 U Y1 V for each pair of pixels
};

class PixelBuffer;
using PixelBufferRef = std::shared_ptr<PixelBuffer>;

// The pixel format and size of pictures.
struct PictureForm {
    PixelFormat format = PixelFormat::bgra;
    int width = 0, height = 0;
    bool operator==(const PictureForm&) const = default;
};

class PixelBuffer {
public:
    // Nothing when a side is not positive or the picture would not fit in memory sizes.
    static PixelBufferRef create(int width, int height, PixelFormat format);
    // A picture over planes that `owner` keeps alive (a decoder's frame, a receive buffer): no copy.
    // Nothing when a side is not positive.
    static PixelBufferRef wrap(int width, int height, PixelFormat format, std::uint8_t* const planes[],
                               const int strides[], std::shared_ptr<const void> owner);
    // The same picture in memory of its own, rows padded as create() pads them.
    PixelBufferRef copy() const;

    int width() const { return width_; }
    int height() const { return height_; }
    PixelFormat pixelFormat() const { return format_; }
    PictureForm form() const { return {format_, width_, height_}; }
    int planeCount() const { return format_ == PixelFormat::yuv420p ? 3 : 1; }
    // Plane 0 is BGRA, YUYV or Y; planes 1 and 2 are U and V at half width and height (rounded up).
    std::uint8_t* baseAddress(int plane = 0) { return planes_[plane]; }
    const std::uint8_t* baseAddress(int plane = 0) const { return planes_[plane]; }
    int bytesPerRow(int plane = 0) const { return stride_[plane]; }
    int planeWidth(int plane) const { return plane == 0 ? width_ : (width_ + 1) / 2; }
    int planeHeight(int plane) const { return plane == 0 ? height_ : (height_ + 1) / 2; }
    // The bytes of one row of a plane, without padding (YUYV: whole pairs).
    int rowBytes(int plane) const;
    // The memory of a picture made by create() (0 for a wrapped one).
    std::size_t dataSize() const { return size_; }
    // When what the picture shows was captured (host clock nanoseconds, 0 when unknown); pictures
    // made from it carry it on.
    std::uint64_t presentationTime() const { return presentationTime_; }
    void setPresentationTime(std::uint64_t time) { presentationTime_ = time; }

private:
    struct Free {
        void operator()(std::uint8_t* p) const;
    };
    PixelBuffer() = default;
    int width_ = 0, height_ = 0;
    PixelFormat format_ = PixelFormat::bgra;
    int stride_[3] = {};
    std::uint8_t* planes_[3] = {};
    std::size_t size_ = 0;
    std::uint64_t presentationTime_ = 0;
    std::unique_ptr<std::uint8_t[], Free> data_;
    std::shared_ptr<const void> owner_;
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
    PictureForm form() const { return {format_, width_, height_}; }

private:
    int width_, height_;
    PixelFormat format_;
    std::size_t threshold_;
    std::vector<PixelBufferRef> buffers_;
};

} // namespace orvessa
