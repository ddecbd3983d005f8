#include "platform/video/ColorConversion.h"

#include "support/VideoCheck.h"

#include <gtest/gtest.h>

using namespace orvessa;

namespace {
void fill(PixelBuffer& bgra, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    for (int y = 0; y < bgra.height(); ++y)
        for (int x = 0; x < bgra.width(); ++x) {
            auto* p = bgra.baseAddress() + std::size_t(y) * bgra.bytesPerRow() + 4 * x;
            p[0] = b, p[1] = g, p[2] = r, p[3] = 255;
        }
}
} // namespace

TEST(ColorConversion, Bt709LimitedRangeValues) {
    struct Case {
        std::uint8_t r, g, b;
        int y, u, v;
    };
    // BT.709 limited range: Y 16…235, U and V 16…240 around 128.
    const Case cases[] = {{0, 0, 0, 16, 128, 128}, {255, 255, 255, 235, 128, 128}, {255, 0, 0, 63, 102, 240},
                          {0, 255, 0, 173, 42, 26},  {0, 0, 255, 32, 240, 118}};
    ColorConverter converter;
    for (const auto& c : cases) {
        auto bgra = PixelBuffer::create(8, 8, PixelFormat::bgra);
        fill(*bgra, c.b, c.g, c.r);
        auto yuv = PixelBuffer::create(8, 8, PixelFormat::yuv420p);
        ASSERT_TRUE(converter.convert(*bgra, *yuv));
        EXPECT_NEAR(yuv->baseAddress(0)[0], c.y, 1) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_NEAR(yuv->baseAddress(1)[0], c.u, 1);
        EXPECT_NEAR(yuv->baseAddress(2)[0], c.v, 1);
        auto back = PixelBuffer::create(8, 8, PixelFormat::bgra);
        ASSERT_TRUE(converter.convert(*yuv, *back));
        EXPECT_GT(test::psnr(*bgra, *back, 8, 8), 40.0);
    }
}

TEST(ColorConversion, OddSizesRoundTripAndPadding) {
    ColorConverter converter;
    auto source = test::testPattern(33, 17, 0);
    auto yuv = PixelBuffer::create(34, 18, PixelFormat::yuv420p);
    ASSERT_TRUE(converter.convert(*source, *yuv));
    padToEvenSize(yuv->baseAddress(0), yuv->bytesPerRow(0), 33, 17);
    for (int y = 0; y < 17; ++y) EXPECT_EQ(yuv->baseAddress(0)[y * yuv->bytesPerRow(0) + 33], yuv->baseAddress(0)[y * yuv->bytesPerRow(0) + 32]);
    for (int x = 0; x < 34; ++x) EXPECT_EQ(yuv->baseAddress(0)[17 * yuv->bytesPerRow(0) + x], yuv->baseAddress(0)[16 * yuv->bytesPerRow(0) + x]);
    EXPECT_FALSE(converter.convert(*yuv, *PixelBuffer::create(20, 20, PixelFormat::bgra)));
}
