#include "PixelBuffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace orvessa {
namespace {
constexpr std::size_t alignment = 64;
constexpr int maxSide = 1 << 15;

std::size_t alignUp(std::size_t value) { return (value + alignment - 1) / alignment * alignment; }
} // namespace

void PixelBuffer::Free::operator()(std::uint8_t* p) const { std::free(p); }

int PixelBuffer::rowBytes(int plane) const {
    switch (format_) {
    case PixelFormat::bgra: return width_ * 4;
    case PixelFormat::yuyv: return (width_ + 1) / 2 * 4;
    case PixelFormat::yuv420p: return planeWidth(plane);
    }
    return 0;
}

PixelBufferRef PixelBuffer::create(int width, int height, PixelFormat format) {
    if (width <= 0 || height <= 0 || width > maxSide || height > maxSide) return nullptr;
    PixelBufferRef buffer(new PixelBuffer());
    buffer->width_ = width;
    buffer->height_ = height;
    buffer->format_ = format;
    std::size_t size = 0, offsets[3] = {};
    for (int plane = 0; plane < buffer->planeCount(); ++plane) {
        buffer->stride_[plane] = static_cast<int>(alignUp(std::size_t(buffer->rowBytes(plane))));
        offsets[plane] = size;
        size += alignUp(std::size_t(buffer->stride_[plane]) * std::size_t(buffer->planeHeight(plane)));
    }
    auto* memory = static_cast<std::uint8_t*>(std::aligned_alloc(alignment, size));
    if (!memory) return nullptr;
    buffer->data_.reset(memory);
    buffer->size_ = size;
    for (int plane = 0; plane < buffer->planeCount(); ++plane) buffer->planes_[plane] = memory + offsets[plane];
    return buffer;
}

PixelBufferRef PixelBuffer::wrap(int width, int height, PixelFormat format, std::uint8_t* const planes[],
                                 const int strides[], std::shared_ptr<const void> owner) {
    if (width <= 0 || height <= 0) return nullptr;
    PixelBufferRef buffer(new PixelBuffer());
    buffer->width_ = width;
    buffer->height_ = height;
    buffer->format_ = format;
    for (int plane = 0; plane < buffer->planeCount(); ++plane) {
        buffer->planes_[plane] = planes[plane];
        buffer->stride_[plane] = strides[plane];
    }
    buffer->owner_ = std::move(owner);
    return buffer;
}

PixelBufferRef PixelBuffer::copy() const {
    auto copy = create(width_, height_, format_);
    if (!copy) return nullptr;
    for (int plane = 0; plane < planeCount(); ++plane)
        for (int y = 0; y < planeHeight(plane); ++y)
            std::memcpy(copy->baseAddress(plane) + std::size_t(y) * copy->bytesPerRow(plane),
                        baseAddress(plane) + std::size_t(y) * bytesPerRow(plane), std::size_t(rowBytes(plane)));
    return copy;
}

PixelBufferPool::PixelBufferPool(int width, int height, PixelFormat format, std::size_t allocationThreshold)
    : width_(width), height_(height), format_(format), threshold_(allocationThreshold) {}

PixelBufferRef PixelBufferPool::create(int& status) {
    status = 0;
    for (const auto& buffer : buffers_)
        if (buffer.use_count() == 1) return buffer;
    if (buffers_.size() >= threshold_) {
        status = outOfBuffers;
        return nullptr;
    }
    auto buffer = PixelBuffer::create(width_, height_, format_);
    if (!buffer) {
        status = allocationFailed;
        return nullptr;
    }
    buffers_.push_back(buffer);
    return buffer;
}

} // namespace orvessa
