#include "platform/video/PixelBufferPool.h"

#include <gtest/gtest.h>

#include <vector>

using namespace orvessa;

TEST(PixelBufferPool, ReleasedBuffersAreReused) {
    PixelBufferPool pool(64, 32, PixelFormat::yuv420p);
    auto first = pool.createPixelBuffer();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width(), 64);
    EXPECT_EQ(first->pixelFormat(), PixelFormat::yuv420p);
    const auto* memory = first->baseAddress();
    EXPECT_EQ(pool.outstandingCount(), 1u);
    first.reset();
    EXPECT_EQ(pool.outstandingCount(), 0u);
    auto again = pool.createPixelBuffer();
    EXPECT_EQ(again->baseAddress(), memory);
}

TEST(PixelBufferPool, ThresholdRefusesWhileThatManyAreOut) {
    PixelBufferPool pool(16, 16, PixelFormat::bgra);
    std::vector<PixelBufferRef> held;
    for (int i = 0; i < 8; ++i) held.push_back(pool.createPixelBuffer(8));
    PixelBufferPool::Status status = PixelBufferPool::Status::ok;
    EXPECT_FALSE(pool.createPixelBuffer(8, &status));
    EXPECT_EQ(status, PixelBufferPool::Status::wouldExceedAllocationThreshold);
    EXPECT_TRUE(pool.createPixelBuffer(0, &status)) << "no threshold, no limit";
    held.pop_back();
    EXPECT_TRUE(pool.createPixelBuffer(8, &status));
    EXPECT_EQ(status, PixelBufferPool::Status::ok);
}

TEST(PixelBufferPool, BuffersOutliveTheirPool) {
    PixelBufferRef kept;
    {
        PixelBufferPool pool(8, 8, PixelFormat::bgra);
        kept = pool.createPixelBuffer();
    }
    kept->baseAddress()[0] = 1; // still valid; freed on release (AddressSanitizer checks both)
    kept.reset();
}
