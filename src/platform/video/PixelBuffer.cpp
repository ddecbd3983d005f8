#include "PixelBuffer.h"

#include <cstdlib>
#include <new>

namespace orvessa {
namespace {
constexpr std::size_t alignment = 64;
constexpr int maxSide = 1 << 15;

std::size_t alignUp(std::size_t value) { return (value + alignment - 1) / alignment * alignment; }
} // namespace

void PixelBuffer::Free::operator()(std::uint8_t* p) const { std::free(p); }

PixelBufferRef PixelBuffer::create(int width, int height, PixelFormat format) {
    if (width <= 0 || height <= 0 || width > maxSide || height > maxSide) return nullptr;
    PixelBufferRef buffer(new PixelBuffer());
    buffer->width_ = width;
    buffer->height_ = height;
    buffer->format_ = format;
    std::size_t size = 0;
    for (int plane = 0; plane < buffer->planeCount(); ++plane) {
        const std::size_t rowBytes = format == PixelFormat::bgra ? std::size_t(width) * 4 : std::size_t(buffer->planeWidth(plane));
        buffer->stride_[plane] = static_cast<int>(alignUp(rowBytes));
        buffer->offset_[plane] = size;
        size += alignUp(std::size_t(buffer->stride_[plane]) * std::size_t(buffer->planeHeight(plane)));
    }
    auto* memory = static_cast<std::uint8_t*>(std::aligned_alloc(alignment, size));
    if (!memory) return nullptr;
    buffer->data_.reset(memory);
    buffer->size_ = size;
    return buffer;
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
