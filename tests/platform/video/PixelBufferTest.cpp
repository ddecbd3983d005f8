#include "platform/video/PixelBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace orvessa;

TEST(PixelBuffer, PlanesAreAlignedAndDoNotOverlap) {
    struct Case {
        int width, height;
        PixelFormat format;
        int strides[3];
    };
    const Case cases[] = {
        {1920, 1080, PixelFormat::bgra, {7680}},
        {1581, 889, PixelFormat::bgra, {6336}},
        {1581, 889, PixelFormat::yuv420p, {1600, 832, 832}},
        {1, 1, PixelFormat::yuv420p, {64, 64, 64}},
        {1581, 889, PixelFormat::yuyv, {3200}}, // whole pairs
    };
    for (const auto& c : cases) {
        auto buffer = PixelBuffer::create(c.width, c.height, c.format);
        ASSERT_TRUE(buffer);
        for (int plane = 0; plane < buffer->planeCount(); ++plane) {
            EXPECT_EQ(buffer->bytesPerRow(plane), c.strides[plane]) << c.width << " plane " << plane;
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer->baseAddress(plane)) % 64, 0u);
            // Writing a whole plane stays inside the allocation (AddressSanitizer checks).
            std::memset(buffer->baseAddress(plane), plane + 1, std::size_t(buffer->bytesPerRow(plane)) * buffer->planeHeight(plane));
        }
        if (c.format == PixelFormat::yuv420p) {
            EXPECT_EQ(buffer->baseAddress(0)[0], 1);
            EXPECT_EQ(buffer->baseAddress(1)[0], 2);
            EXPECT_EQ(buffer->planeHeight(1), (c.height + 1) / 2);
        }
    }
}

TEST(PixelBuffer, WrapsMemoryItsOwnerKeepsAndCopiesIntoItsOwn) {
    auto owner = std::make_shared<std::vector<std::uint8_t>>(3 * 10);
    for (std::size_t i = 0; i < owner->size(); ++i) (*owner)[i] = static_cast<std::uint8_t>(i);
    std::uint8_t* const planes[1] = {owner->data()};
    const int strides[1] = {10};
    auto wrapped = PixelBuffer::wrap(2, 3, PixelFormat::bgra, planes, strides, owner);
    ASSERT_TRUE(wrapped);
    std::weak_ptr<std::vector<std::uint8_t>> held = owner;
    owner.reset();
    EXPECT_FALSE(held.expired()) << "the picture keeps its memory";
    EXPECT_EQ(wrapped->baseAddress()[10], 10);
    const auto copy = wrapped->copy();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->bytesPerRow(), 64);
    for (int y = 0; y < 3; ++y) EXPECT_EQ(std::memcmp(copy->baseAddress() + y * 64, wrapped->baseAddress() + y * 10, 8), 0);
    wrapped.reset();
    EXPECT_TRUE(held.expired());
}

TEST(PixelBuffer, RefusesEmptyOrAbsurdSizes) {
    EXPECT_FALSE(PixelBuffer::create(0, 10, PixelFormat::bgra));
    EXPECT_FALSE(PixelBuffer::create(10, -1, PixelFormat::bgra));
    EXPECT_FALSE(PixelBuffer::create(100000, 10, PixelFormat::bgra));
}

TEST(PixelBufferPool, ReusesFreedPicturesAndRefusesBeyondItsThreshold) {
    PixelBufferPool pool(64, 32, PixelFormat::bgra, 2);
    int status = 1;
    auto first = pool.create(status);
    ASSERT_TRUE(first);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(first->width(), 64);
    const auto* memory = first->baseAddress();
    auto second = pool.create(status);
    ASSERT_TRUE(second);
    EXPECT_NE(second->baseAddress(), memory);
    EXPECT_FALSE(pool.create(status));
    EXPECT_EQ(status, PixelBufferPool::outOfBuffers);
    first.reset();
    auto again = pool.create(status);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->baseAddress(), memory);

    PixelBufferPool absurd(100000, 10, PixelFormat::bgra, 5);
    EXPECT_FALSE(absurd.create(status));
    EXPECT_EQ(status, PixelBufferPool::allocationFailed);
}
