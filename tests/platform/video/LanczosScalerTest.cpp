// Scaling and converting in one step into an area of a BGRA or YUV picture.
#include "platform/video/ColorConversion.h"
#include "platform/video/LanczosScaler.h"

#include "support/VideoCheck.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace orvessa;

TEST(LanczosScaler, ConvertsUnscaledIntoTheAreaOfAYuvPicture) {
    // The 1580 × 880 picture inside its 1580 × 889 camera frame, 4 rows down.
    auto source = test::gradientPattern(1580, 880);
    auto frame = PixelBuffer::create(1580, 889, PixelFormat::yuv420p);
    ImageFilters::fillBlackOutside(*frame, {0, 4, 1580, 880});
    LanczosScaler scaler;
    ASSERT_TRUE(scaler.scale(*source, *frame, {0, 4, 1580, 880}));
    auto back = PixelBuffer::create(1580, 889, PixelFormat::bgra);
    ColorConverter().convert(*frame, *back);
    EXPECT_GT(test::psnr(*back, 0, 4, *source, 1580, 880), 40.0);
    for (int row : {0, 3, 885, 888}) EXPECT_LE(back->baseAddress()[std::size_t(row) * back->bytesPerRow() + 400], 1) << row;
}

TEST(LanczosScaler, ScalesDownLikeAPictureMadeAtTheSmallerSize) {
    auto large = test::gradientPattern(640, 360);
    auto small = test::gradientPattern(320, 180);
    for (const auto format : {PixelFormat::bgra, PixelFormat::yuv420p}) {
        for (int threads : {1, 2}) {
            auto frame = PixelBuffer::create(400, 180, format);
            LanczosScaler scaler(threads);
            ASSERT_TRUE(scaler.scale(*large, *frame, {40, 0, 320, 180}));
            auto bgra = PixelBuffer::create(400, 180, PixelFormat::bgra);
            ColorConverter().convert(*frame, *bgra);
            EXPECT_GT(test::psnr(*bgra, 40, 0, *small, 320, 180), 35.0)
                << (format == PixelFormat::bgra ? "BGRA" : "YUV") << ", " << threads << " threads";
        }
    }
}

TEST(LanczosScaler, RefusesAreasOutsideOrAtOddPlacesOfYuv) {
    auto source = test::gradientPattern(32, 32);
    auto yuv = PixelBuffer::create(64, 64, PixelFormat::yuv420p);
    LanczosScaler scaler;
    EXPECT_FALSE(scaler.scale(*source, *yuv, {1, 0, 32, 32})) << "odd x in 4:2:0";
    EXPECT_FALSE(scaler.scale(*source, *yuv, {0, 3, 32, 32})) << "odd y in 4:2:0";
    EXPECT_FALSE(scaler.scale(*source, *yuv, {40, 0, 32, 32})) << "beyond the right edge";
    EXPECT_FALSE(scaler.scale(*source, *yuv, {0, 0, 0, 32}));
    auto bgra = PixelBuffer::create(64, 64, PixelFormat::bgra);
    EXPECT_TRUE(scaler.scale(*source, *bgra, {1, 3, 31, 33})) << "any place in BGRA";
}

TEST(LanczosScaler, LeavesEverythingOutsideTheAreaAlone) {
    // libswscale writes whole SIMD blocks past a row's end; none of that may show. The second area
    // reaches so close to the end of tight rows that it is scaled apart.
    struct Case {
        PixelFormat format;
        int width;
        PictureArea area;
    };
    const Case cases[] = {{PixelFormat::yuv420p, 711, {56, 2, 600, 60}},
                          {PixelFormat::yuv420p, 1024, {2, 0, 1018, 64}},
                          {PixelFormat::bgra, 711, {57, 3, 601, 59}},
                          {PixelFormat::bgra, 1024, {2, 0, 1020, 64}}};
    auto source = test::gradientPattern(300, 40);
    for (const auto& c : cases)
        for (int threads : {1, 2}) {
            auto frame = PixelBuffer::create(c.width, 64, c.format);
            for (int plane = 0; plane < frame->planeCount(); ++plane)
                std::memset(frame->baseAddress(plane), 7, std::size_t(frame->bytesPerRow(plane)) * frame->planeHeight(plane));
            LanczosScaler scaler(threads);
            ASSERT_TRUE(scaler.scale(*source, *frame, c.area));
            for (int plane = 0; plane < frame->planeCount(); ++plane) {
                const int shift = plane == 0 ? 0 : 1, bytes = c.format == PixelFormat::bgra ? 4 : 1;
                const int x0 = (c.area.x >> shift) * bytes, x1 = ((c.area.x + c.area.width + shift) >> shift) * bytes;
                const int y0 = c.area.y >> shift, y1 = (c.area.y + c.area.height + shift) >> shift;
                int changed = 0;
                for (int y = 0; y < frame->planeHeight(plane); ++y)
                    for (int x = 0; x < frame->bytesPerRow(plane); ++x)
                        if ((y < y0 || y >= y1 || x < x0 || x >= x1) &&
                            frame->baseAddress(plane)[std::size_t(y) * frame->bytesPerRow(plane) + x] != 7)
                            ++changed;
                EXPECT_EQ(changed, 0) << c.width << " wide, plane " << plane << ", " << threads << " threads";
            }
        }
}
