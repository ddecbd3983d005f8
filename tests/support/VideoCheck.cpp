#include "support/VideoCheck.h"

#include "platform/video/ColorConversion.h"

#include <algorithm>
#include <cmath>

namespace orvessa::test {

PixelBufferRef testPattern(int width, int height, int frame) {
    auto picture = PixelBuffer::create(width, height, PixelFormat::bgra);
    const int blockW = std::max(1, width / 5), blockH = std::max(1, height / 5);
    const int blockX = (frame * 7) % std::max(1, width - blockW), blockY = (frame * 3) % std::max(1, height - blockH);
    for (int y = 0; y < height; ++y) {
        auto* row = picture->baseAddress() + std::size_t(y) * picture->bytesPerRow();
        for (int x = 0; x < width; ++x) {
            const bool block = x >= blockX && x < blockX + blockW && y >= blockY && y < blockY + blockH;
            row[4 * x + 0] = block ? 255 : static_cast<std::uint8_t>(255 * x / std::max(1, width - 1));
            row[4 * x + 1] = block ? 255 : static_cast<std::uint8_t>(255 * y / std::max(1, height - 1));
            row[4 * x + 2] = block ? 255 : static_cast<std::uint8_t>(128 + 127 * (x + y) / std::max(1, width + height - 2) / 2);
            row[4 * x + 3] = 255;
        }
    }
    return picture;
}

PixelBufferRef gradientPattern(int width, int height) {
    auto picture = PixelBuffer::create(width, height, PixelFormat::bgra);
    for (int y = 0; y < height; ++y) {
        auto* row = picture->baseAddress() + std::size_t(y) * picture->bytesPerRow();
        for (int x = 0; x < width; ++x) {
            const double u = double(x) / std::max(1, width - 1), v = double(y) / std::max(1, height - 1);
            row[4 * x + 0] = static_cast<std::uint8_t>(40 + 180 * u);
            row[4 * x + 1] = static_cast<std::uint8_t>(30 + 190 * v);
            row[4 * x + 2] = static_cast<std::uint8_t>(60 + 150 * (1 - u) * v);
            row[4 * x + 3] = 255;
        }
    }
    return picture;
}

PixelBufferRef checkerboard(int width, int height, int square) {
    auto picture = PixelBuffer::create(width, height, PixelFormat::bgra);
    for (int y = 0; y < height; ++y) {
        auto* row = picture->baseAddress() + std::size_t(y) * picture->bytesPerRow();
        for (int x = 0; x < width; ++x) {
            const std::uint8_t value = ((x / square + y / square) % 2 == 0) ? 255 : 0;
            row[4 * x + 0] = row[4 * x + 1] = row[4 * x + 2] = value;
            row[4 * x + 3] = 255;
        }
    }
    return picture;
}

double brightnessVariance(const PixelBuffer& picture, int x, int y, int width, int height) {
    double sum = 0, squares = 0;
    for (int row = y; row < y + height; ++row) {
        const auto* p = picture.baseAddress() + std::size_t(row) * picture.bytesPerRow() + std::size_t(x) * 4;
        for (int column = 0; column < width; ++column, p += 4) {
            const double value = (double(p[0]) + p[1] + p[2]) / 3;
            sum += value;
            squares += value * value;
        }
    }
    const double n = double(width) * height;
    return n > 0 ? squares / n - (sum / n) * (sum / n) : 0;
}

double psnr(const PixelBuffer& a, const PixelBuffer& b, int width, int height) { return psnr(a, 0, 0, b, width, height); }

namespace {
PixelBufferRef convertedToBgra(const PixelBuffer& picture) {
    auto bgra = PixelBuffer::create(picture.width(), picture.height(), PixelFormat::bgra);
    ColorConverter().convert(picture, *bgra);
    return bgra;
}
} // namespace

PixelBufferRef shownAsBgra(const PixelBufferRef& picture) {
    return picture->pixelFormat() == PixelFormat::bgra ? picture : convertedToBgra(*picture);
}

double psnr(const PixelBuffer& picture, int ax, int ay, const PixelBuffer& b, int width, int height) {
    const auto shown = picture.pixelFormat() == PixelFormat::bgra ? nullptr : convertedToBgra(picture);
    const PixelBuffer& a = shown ? *shown : picture;
    double squared = 0;
    for (int y = 0; y < height; ++y) {
        const auto* rowA = a.baseAddress() + std::size_t(y + ay) * a.bytesPerRow() + std::size_t(ax) * 4;
        const auto* rowB = b.baseAddress() + std::size_t(y) * b.bytesPerRow();
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                const double d = double(rowA[4 * x + c]) - double(rowB[4 * x + c]);
                squared += d * d;
            }
    }
    const double mse = squared / (double(width) * height * 3);
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

} // namespace orvessa::test
