#pragma once
// Pixel buffers of one size and format, handed out by reference count and taken back for reuse
// once the last reference elsewhere is gone. An allocation threshold refuses a buffer while that
// many are out, so a slow consumer drops frames instead of growing memory.
#include "PixelBuffer.h"

#include <cstddef>
#include <memory>

namespace orvessa {

class PixelBufferPool {
public:
    enum class Status { ok, wouldExceedAllocationThreshold, allocationFailed };

    PixelBufferPool(int width, int height, PixelFormat format);
    // Buffers still out stay valid; they are freed, not taken back, when released afterwards.
    ~PixelBufferPool();
    PixelBufferPool(const PixelBufferPool&) = delete;
    PixelBufferPool& operator=(const PixelBufferPool&) = delete;

    // A reused buffer, or a new one. With `allocationThreshold` > 0, nothing (status
    // wouldExceedAllocationThreshold) while that many buffers are out. Any thread.
    PixelBufferRef createPixelBuffer(int allocationThreshold = 0, Status* status = nullptr);

    int width() const { return width_; }
    int height() const { return height_; }
    PixelFormat pixelFormat() const { return format_; }
    // Buffers handed out and not yet given back.
    std::size_t outstandingCount() const;

private:
    struct Store;
    struct GiveBack;
    int width_, height_;
    PixelFormat format_;
    std::shared_ptr<Store> store_;
};

} // namespace orvessa
