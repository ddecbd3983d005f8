#include "PixelBufferPool.h"

#include <mutex>
#include <vector>

namespace orvessa {

struct PixelBufferPool::Store {
    std::mutex mutex;
    std::vector<PixelBufferRef> free;
    std::size_t outstanding = 0;
};

// The deleter of a handed-out reference: gives the buffer back while the pool lives.
struct PixelBufferPool::GiveBack {
    std::weak_ptr<Store> store;
    PixelBufferRef buffer;

    void operator()(PixelBuffer*) {
        PixelBufferRef returned = std::move(buffer);
        if (auto alive = store.lock()) {
            std::lock_guard guard(alive->mutex);
            --alive->outstanding;
            alive->free.push_back(std::move(returned));
        }
    }
};

PixelBufferPool::PixelBufferPool(int width, int height, PixelFormat format)
    : width_(width), height_(height), format_(format), store_(std::make_shared<Store>()) {}

PixelBufferPool::~PixelBufferPool() = default;

PixelBufferRef PixelBufferPool::createPixelBuffer(int allocationThreshold, Status* status) {
    auto report = [&](Status value) {
        if (status) *status = value;
    };
    PixelBufferRef buffer;
    {
        std::lock_guard guard(store_->mutex);
        if (allocationThreshold > 0 && store_->outstanding >= static_cast<std::size_t>(allocationThreshold)) {
            report(Status::wouldExceedAllocationThreshold);
            return nullptr;
        }
        if (!store_->free.empty()) {
            buffer = std::move(store_->free.back());
            store_->free.pop_back();
        }
        ++store_->outstanding; // counted before allocating, so concurrent callers respect the threshold
    }
    if (!buffer) buffer = PixelBuffer::create(width_, height_, format_);
    if (!buffer) {
        std::lock_guard guard(store_->mutex);
        --store_->outstanding;
        report(Status::allocationFailed);
        return nullptr;
    }
    report(Status::ok);
    PixelBuffer* raw = buffer.get();
    return PixelBufferRef(raw, GiveBack{store_, std::move(buffer)});
}

std::size_t PixelBufferPool::outstandingCount() const {
    std::lock_guard guard(store_->mutex);
    return store_->outstanding;
}

} // namespace orvessa
