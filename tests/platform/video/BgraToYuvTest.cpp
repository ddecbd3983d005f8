// The camera picture's one pass from BGRA to YUV 4:2:0 with its sharpening.
#include "platform/video/BgraToYuv.h"
#include "platform/video/LanczosScaler.h"

#include "support/VideoCheck.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace orvessa;

namespace {
std::uint8_t sample(const PixelBuffer& picture, int plane, int x, int y) {
    return picture.baseAddress(plane)[std::size_t(y) * picture.bytesPerRow(plane) + x];
}

// The largest difference of a plane of two pictures over the `width` × `height` luma area at (x, y).
int largestDifference(const PixelBuffer& a, const PixelBuffer& b, int plane, PictureArea area) {
    const int shift = plane == 0 ? 0 : 1;
    int largest = 0;
    for (int y = area.y >> shift; y < (area.y + area.height + shift) >> shift; ++y)
        for (int x = area.x >> shift; x < (area.x + area.width + shift) >> shift; ++x)
            largest = std::max(largest, std::abs(sample(a, plane, x, y) - sample(b, plane, x, y)));
    return largest;
}

PixelBufferRef filled(int width, int height, PixelFormat format, std::uint8_t value) {
    auto picture = PixelBuffer::create(width, height, format);
    for (int plane = 0; plane < picture->planeCount(); ++plane)
        for (int y = 0; y < picture->planeHeight(plane); ++y)
            std::fill_n(picture->baseAddress(plane) + std::size_t(y) * picture->bytesPerRow(plane), picture->rowBytes(plane), value);
    return picture;
}
} // namespace

TEST(BgraToYuv, ColoursAreBt709InLimitedRange) {
    struct Case {
        std::uint8_t b, g, r;
        int y, u, v;
    };
    const Case cases[] = {
        {0, 0, 0, 16, 128, 128},      {255, 255, 255, 235, 128, 128}, {0, 0, 255, 63, 102, 240},
        {0, 255, 0, 173, 42, 26},     {255, 0, 0, 32, 240, 118},      {128, 128, 128, 126, 128, 128},
    };
    for (const auto& c : cases) {
        auto source = PixelBuffer::create(4, 2, PixelFormat::bgra);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) {
                auto* p = source->baseAddress() + std::size_t(y) * source->bytesPerRow() + 4 * x;
                p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = 0; // the fourth byte is not looked at
            }
        auto yuv = PixelBuffer::create(4, 2, PixelFormat::yuv420p);
        ASSERT_TRUE(BgraToYuv().convert(*source, *yuv, {0, 0, 4, 2}, 0.7));
        EXPECT_EQ(sample(*yuv, 0, 1, 1), c.y) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(sample(*yuv, 1, 1, 0), c.u) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(sample(*yuv, 2, 1, 0), c.v) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
}

TEST(BgraToYuv, GivesWhatConvertingAndThenSharpeningTheLumaGives) {
    // Odd sides, an area at an even place inside a larger picture, edges and a smooth part.
    const PictureArea area{4, 2, 301, 171};
    auto source = test::testPattern(area.width, area.height, 5);
    // Unsharpened, it converts as libswscale does, to a level.
    auto converted = filled(320, 180, PixelFormat::yuv420p, 77);
    ASSERT_TRUE(LanczosScaler().scale(*source, *converted, area));
    auto plain = filled(320, 180, PixelFormat::yuv420p, 77);
    ASSERT_TRUE(BgraToYuv().convert(*source, *plain, area, 0));
    EXPECT_LE(largestDifference(*plain, *converted, 0, area), 1);
    for (const double sharpen : {0.0, 0.7}) {
        // Sharpened, it is exactly the unsharp mask of its unsharpened luma.
        auto expected = filled(320, 180, PixelFormat::yuv420p, 77);
        ASSERT_TRUE(BgraToYuv().convert(*source, *expected, area, 0));
        if (sharpen > 0) ImageFilters().unsharpMask(*expected, area, sharpen);
        auto got = filled(320, 180, PixelFormat::yuv420p, 77);
        ASSERT_TRUE(BgraToYuv().convert(*source, *got, area, sharpen));
        EXPECT_EQ(largestDifference(*got, *expected, 0, area), 0) << "luma, sharpen " << sharpen;
        auto smooth = test::gradientPattern(area.width, area.height);
        auto smoothExpected = filled(320, 180, PixelFormat::yuv420p, 77), smoothGot = filled(320, 180, PixelFormat::yuv420p, 77);
        ASSERT_TRUE(LanczosScaler().scale(*smooth, *smoothExpected, area));
        ASSERT_TRUE(BgraToYuv().convert(*smooth, *smoothGot, area, sharpen));
        for (int plane : {1, 2}) EXPECT_LE(largestDifference(*smoothGot, *smoothExpected, plane, area), 2) << "chroma " << plane;
        // Nothing outside the area is touched.
        for (auto [plane, x, y] : {std::tuple{0, 3, 10}, {0, 305, 10}, {0, 100, 1}, {0, 100, 173}, {1, 1, 5}, {2, 153, 5}, {1, 50, 87}})
            EXPECT_EQ(sample(*got, plane, x, y), 77) << plane << " " << x << "," << y;
    }
}

TEST(BgraToYuv, RefusesPicturesThatDoNotGoTogether) {
    auto source = test::gradientPattern(32, 32);
    auto yuv = PixelBuffer::create(64, 64, PixelFormat::yuv420p);
    BgraToYuv converter;
    EXPECT_FALSE(converter.convert(*source, *yuv, {1, 0, 32, 32}, 0)) << "odd x";
    EXPECT_FALSE(converter.convert(*source, *yuv, {0, 3, 32, 32}, 0)) << "odd y";
    EXPECT_FALSE(converter.convert(*source, *yuv, {40, 0, 32, 32}, 0)) << "beyond the right edge";
    EXPECT_FALSE(converter.convert(*source, *yuv, {0, 0, 16, 16}, 0)) << "another size: no scaling";
    auto bgra = PixelBuffer::create(64, 64, PixelFormat::bgra);
    EXPECT_FALSE(converter.convert(*source, *bgra, {0, 0, 32, 32}, 0)) << "not YUV";
    EXPECT_TRUE(converter.convert(*source, *yuv, {32, 32, 32, 32}, 0));
}
