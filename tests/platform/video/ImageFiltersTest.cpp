// The CPU filters against small reference pictures worked out by hand or from the continuous
// Gaussian.
#include "platform/video/ImageFilters.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvessa;

namespace {
// An opaque BGRA picture whose colour channels are `left` in columns below `edge` and `right` from
// it on.
PixelBufferRef stepEdge(int width, int height, int edge, std::uint8_t left, std::uint8_t right) {
    auto picture = PixelBuffer::create(width, height, PixelFormat::bgra);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                picture->baseAddress()[std::size_t(y) * picture->bytesPerRow() + 4 * x + c] = c == 3 ? 255 : x < edge ? left : right;
    return picture;
}

std::uint8_t channel(const PixelBuffer& picture, int x, int y, int c = 0) {
    return picture.baseAddress()[std::size_t(y) * picture.bytesPerRow() + 4 * x + c];
}
} // namespace

TEST(ImageFilters, UnsharpMaskOvershootsBothSidesOfAnEdge) {
    // Step 50 | 200 between columns 3 and 4: the binomial blur there is 87.5 and 162.5, so the
    // result is in ± intensity × 37.5, rounded; everything else is flat and stays.
    struct Case {
        double intensity;
        std::uint8_t dark, bright;
    };
    for (const Case c : {Case{0.5, 31, 219}, Case{0.7, 24, 226}}) {
        auto source = stepEdge(8, 4, 4, 50, 200);
        auto sharpened = PixelBuffer::create(8, 4, PixelFormat::bgra);
        ImageFilters filters;
        filters.unsharpMask(*source, *sharpened, c.intensity);
        const std::uint8_t expected[8] = {50, 50, 50, c.dark, c.bright, 200, 200, 200};
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x) EXPECT_EQ(channel(*sharpened, x, y, 1), expected[x]) << c.intensity << " at " << x << "," << y;
        // In place on the picture itself gives the same.
        filters.unsharpMask(*source, *source, c.intensity);
        EXPECT_EQ(channel(*source, 3, 2, 2), c.dark);
        EXPECT_EQ(channel(*source, 4, 2, 2), c.bright);
    }
}

TEST(ImageFilters, UnsharpMaskOnTheLumaOfAnAreaLeavesTheRestAlone) {
    // A horizontal edge (rows 0-3 at 50, rows 4-7 at 200) in the Y plane; only columns 2-5 of it are
    // the area.
    auto picture = PixelBuffer::create(8, 8, PixelFormat::yuv420p);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) picture->baseAddress(0)[std::size_t(y) * picture->bytesPerRow(0) + x] = y < 4 ? 50 : 200;
    ImageFilters filters;
    filters.unsharpMask(*picture, PictureArea{2, 0, 4, 8}, 0.7);
    auto luma = [&](int x, int y) { return picture->baseAddress(0)[std::size_t(y) * picture->bytesPerRow(0) + x]; };
    for (int x = 0; x < 8; ++x) {
        const bool inside = x >= 2 && x < 6;
        EXPECT_EQ(luma(x, 3), inside ? 24 : 50) << x;
        EXPECT_EQ(luma(x, 4), inside ? 226 : 200) << x;
        EXPECT_EQ(luma(x, 0), 50);
    }
}

TEST(ImageFilters, GaussianBlurOfAStepFollowsTheContinuousProfile) {
    // A black | white step at column 100 of a 200-wide picture, blurred with sigma 10: column x
    // should be about 255 × Φ((x + 0.5 − 100) ÷ 10); the repeated edges keep the far ends pure.
    auto source = stepEdge(200, 6, 100, 0, 255);
    auto blurred = PixelBuffer::create(200, 6, PixelFormat::bgra);
    ImageFilters filters;
    filters.gaussianBlur(*source, *blurred, 10.0);
    int worst = 0;
    for (int x = 0; x < 200; ++x) {
        const double expected = 255.0 * 0.5 * std::erfc(-(x + 0.5 - 100.0) / (10.0 * std::sqrt(2.0)));
        for (int y = 0; y < 6; ++y) worst = std::max(worst, std::abs(int(channel(*blurred, x, y)) - int(std::lround(expected))));
    }
    EXPECT_LE(worst, 6) << "largest difference from the reference profile";
    EXPECT_EQ(channel(*blurred, 0, 0), 0);
    EXPECT_EQ(channel(*blurred, 199, 5), 255);
    EXPECT_EQ(channel(*blurred, 100, 3, 3), 255) << "alpha stays opaque";

    // Odd sizes and a picture smaller than the kernel work too; a flat picture stays flat.
    auto flat = stepEdge(7, 3, 0, 0, 90);
    auto flatBlurred = PixelBuffer::create(7, 3, PixelFormat::bgra);
    filters.gaussianBlur(*flat, *flatBlurred, 10.0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(channel(*flatBlurred, x, y), 90);
}

TEST(ImageFilters, BlendWithMaskMixesByCoverage) {
    auto foreground = stepEdge(4, 2, 0, 0, 200);
    auto background = stepEdge(4, 2, 0, 0, 100);
    Mask8 mask{4, 2, {255, 128, 0, 64, 255, 255, 0, 0}};
    auto out = PixelBuffer::create(4, 2, PixelFormat::bgra);
    ImageFilters::blendWithMask(*foreground, *background, mask, *out);
    const std::uint8_t expected[2][4] = {{200, 150, 100, 125}, {200, 200, 100, 100}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(channel(*out, x, y), expected[y][x]) << x << "," << y;
    // A mask of another size changes nothing.
    Mask8 wrong{3, 2, std::vector<std::uint8_t>(6, 255)};
    ImageFilters::blendWithMask(*foreground, *background, wrong, *background);
    EXPECT_EQ(channel(*background, 0, 0), 100);
}

TEST(ImageFilters, BlackOutsideAnArea) {
    auto bgra = stepEdge(6, 4, 0, 0, 77);
    ImageFilters::fillBlackOutside(*bgra, {2, 1, 3, 2});
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
            EXPECT_EQ(channel(*bgra, x, y), inside ? 77 : 0) << x << "," << y;
            EXPECT_EQ(channel(*bgra, x, y, 3), 255);
        }
    auto yuv = PixelBuffer::create(8, 6, PixelFormat::yuv420p);
    for (int plane = 0; plane < 3; ++plane)
        std::fill(yuv->baseAddress(plane), yuv->baseAddress(plane) + std::size_t(yuv->bytesPerRow(plane)) * yuv->planeHeight(plane), 99);
    ImageFilters::fillBlackOutside(*yuv, {2, 2, 4, 2});
    EXPECT_EQ(yuv->baseAddress(0)[0], 16);
    EXPECT_EQ(yuv->baseAddress(0)[2 * yuv->bytesPerRow(0) + 2], 99);
    EXPECT_EQ(yuv->baseAddress(0)[2 * yuv->bytesPerRow(0) + 6], 16);
    EXPECT_EQ(yuv->baseAddress(1)[0], 128);
    EXPECT_EQ(yuv->baseAddress(1)[yuv->bytesPerRow(1) + 1], 99);
    EXPECT_EQ(yuv->baseAddress(2)[yuv->bytesPerRow(2) + 3], 128);
}
