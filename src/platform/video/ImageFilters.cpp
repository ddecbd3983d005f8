#include "ImageFilters.h"

#include "VectorClones.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvessa {
namespace {

// The (1 2 1) sums of one row of `width` pixels with `step` interleaved channels, edges repeated.
ORVESSA_VECTOR_CLONES void binomialRow(const std::uint8_t* row, int width, int step, std::uint16_t* out) {
    const int n = width * step;
    if (width == 1) {
        for (int c = 0; c < step; ++c) out[c] = static_cast<std::uint16_t>(4 * row[c]);
        return;
    }
    for (int c = 0; c < step; ++c) {
        out[c] = static_cast<std::uint16_t>(3 * row[c] + row[step + c]);
        out[n - step + c] = static_cast<std::uint16_t>(3 * row[n - step + c] + row[n - 2 * step + c]);
    }
    for (int i = step; i < n - step; ++i) out[i] = static_cast<std::uint16_t>(row[i - step] + 2 * row[i] + row[i + step]);
}

// Unsharp mask of `width` × `height` pixels of `step` channels; `source` may be `destination`
// (each row's blurred neighbours are taken before that row is written).
ORVESSA_VECTOR_CLONES void unsharp(const std::uint8_t* source, int sourceStride, std::uint8_t* destination, int destinationStride, int width,
             int height, int step, double intensity, std::vector<std::uint16_t>& rows) {
    if (width <= 0 || height <= 0) return;
    const std::size_t n = std::size_t(width) * step;
    rows.resize(3 * n);
    std::uint16_t* up = rows.data();
    std::uint16_t* mid = up + n;
    std::uint16_t* down = mid + n;
    auto sourceRow = [&](int y) { return source + std::size_t(std::clamp(y, 0, height - 1)) * sourceStride; };
    binomialRow(sourceRow(0), width, step, up);
    std::memcpy(mid, up, n * sizeof *up);
    binomialRow(sourceRow(1), width, step, down);
    // Intensity in 1/256 steps; blurred sums are 16 × the pixel value.
    const int k = static_cast<int>(std::lround(intensity * 256.0));
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = source + std::size_t(y) * sourceStride;
        std::uint8_t* out = destination + std::size_t(y) * destinationStride;
        for (std::size_t i = 0; i < n; ++i) {
            const int value = in[i];
            const int difference = value * 16 - (up[i] + 2 * mid[i] + down[i]);
            out[i] = static_cast<std::uint8_t>(std::clamp(value + ((k * difference + 2048) >> 12), 0, 255));
        }
        std::uint16_t* spent = up;
        up = mid;
        mid = down;
        down = spent;
        binomialRow(sourceRow(y + 2), width, step, down);
    }
}

// Half the size: the mean of each 2 × 2 block, the last row and column repeated for odd sizes.
ORVESSA_VECTOR_CLONES void halve(const PixelBuffer& source, float* half, float* rowSum) {
    const int w = source.width(), h = source.height(), hw = (w + 1) / 2, hh = (h + 1) / 2;
    const std::size_t n = std::size_t(w) * 4;
    for (int y = 0; y < hh; ++y) {
        const std::uint8_t* r0 = source.baseAddress() + std::size_t(2 * y) * source.bytesPerRow();
        const std::uint8_t* r1 = source.baseAddress() + std::size_t(std::min(2 * y + 1, h - 1)) * source.bytesPerRow();
        for (std::size_t i = 0; i < n; ++i) rowSum[i] = float(r0[i]) + float(r1[i]);
        float* out = half + std::size_t(y) * hw * 4;
        for (int x = 0; x < w / 2; ++x)
            for (int c = 0; c < 4; ++c) out[4 * x + c] = 0.25f * (rowSum[8 * x + c] + rowSum[8 * x + 4 + c]);
        if (w % 2 != 0)
            for (int c = 0; c < 4; ++c) out[4 * (hw - 1) + c] = 0.5f * rowSum[n - 4 + c];
    }
}

// out = Σ weights[|k|] × in shifted by k pixels, over `count` floats; `in` has `radius` pixels of
// margin on each side.
ORVESSA_VECTOR_CLONES void convolveRow(const float* in, float* out, std::size_t count, const std::vector<float>& weights,
                                       std::size_t pixelStep) {
    const int radius = static_cast<int>(weights.size()) - 1;
    std::fill(out, out + count, 0.0f);
    for (int k = -radius; k <= radius; ++k) {
        const float weight = weights[std::size_t(std::abs(k))];
        const float* shifted = in + std::size_t(k + radius) * pixelStep;
        for (std::size_t i = 0; i < count; ++i) out[i] += weight * shifted[i];
    }
}

// out = Σ weights[|k|] × rows[radius + k], over `count` floats of each row.
ORVESSA_VECTOR_CLONES void convolveRows(const float* const* rows, float* out, std::size_t count, const std::vector<float>& weights) {
    const int radius = static_cast<int>(weights.size()) - 1;
    std::fill(out, out + count, 0.0f);
    for (int k = -radius; k <= radius; ++k) {
        const float weight = weights[std::size_t(std::abs(k))];
        const float* in = rows[k + radius];
        for (std::size_t i = 0; i < count; ++i) out[i] += weight * in[i];
    }
}

// Twice the size again, bilinearly: output pixel 2k samples at k − 0.25 (¼ of k − 1, ¾ of k) and
// 2k + 1 at k + 0.25 (¾ of k, ¼ of k + 1), edges repeated.
ORVESSA_VECTOR_CLONES void doubleInto(const float* half, int hw, int hh, PixelBuffer& destination, float* line) {
    const int w = destination.width(), h = destination.height();
    const std::size_t halfRow = std::size_t(hw) * 4;
    for (int y = 0; y < h; ++y) {
        const int k = y / 2, other = std::clamp(y % 2 == 0 ? k - 1 : k + 1, 0, hh - 1);
        const float* near = half + std::size_t(k) * halfRow;
        const float* far = half + std::size_t(other) * halfRow;
        for (std::size_t i = 0; i < halfRow; ++i) line[i] = 0.75f * near[i] + 0.25f * far[i];
        std::uint8_t* out = destination.baseAddress() + std::size_t(y) * destination.bytesPerRow();
        for (int x = 0; x < w; ++x) {
            const int kx = x / 2, ox = std::clamp(x % 2 == 0 ? kx - 1 : kx + 1, 0, hw - 1);
            for (int c = 0; c < 4; ++c) {
                const float value = 0.75f * line[4 * kx + c] + 0.25f * line[4 * ox + c];
                out[4 * x + c] = static_cast<std::uint8_t>(std::min(value + 0.5f, 255.0f));
            }
        }
    }
}

std::vector<float> gaussianKernel(double sigma) {
    const int radius = std::max(1, static_cast<int>(std::ceil(3.0 * sigma)));
    std::vector<float> weights(std::size_t(radius) + 1);
    double sum = 0;
    for (int i = 0; i <= radius; ++i) {
        weights[std::size_t(i)] = static_cast<float>(std::exp(-double(i) * i / (2.0 * sigma * sigma)));
        sum += (i == 0 ? 1.0 : 2.0) * weights[std::size_t(i)];
    }
    for (auto& w : weights) w = static_cast<float>(w / sum);
    return weights;
}

// Fills the pixels of one plane outside `area` with `value` (`bytes` per pixel).
void fillPlaneOutside(std::uint8_t* plane, int stride, int width, int height, int bytes, const std::uint8_t* value,
                      int x0, int y0, int x1, int y1) {
    x0 = std::clamp(x0, 0, width), x1 = std::clamp(x1, x0, width);
    y0 = std::clamp(y0, 0, height), y1 = std::clamp(y1, y0, height);
    auto fill = [&](std::uint8_t* row, int from, int to) {
        if (bytes == 1) {
            std::memset(row + from, value[0], std::size_t(to - from));
            return;
        }
        for (int x = from; x < to; ++x) std::memcpy(row + std::size_t(x) * bytes, value, std::size_t(bytes));
    };
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = plane + std::size_t(y) * stride;
        if (y < y0 || y >= y1) {
            fill(row, 0, width);
        } else {
            fill(row, 0, x0);
            fill(row, x1, width);
        }
    }
}
} // namespace

void ImageFilters::unsharpMask(const PixelBuffer& source, PixelBuffer& destination, double intensity) {
    if (source.pixelFormat() != PixelFormat::bgra || destination.pixelFormat() != PixelFormat::bgra ||
        source.width() != destination.width() || source.height() != destination.height())
        return;
    unsharp(source.baseAddress(), source.bytesPerRow(), destination.baseAddress(), destination.bytesPerRow(),
            source.width(), source.height(), 4, intensity, rows_);
}

void ImageFilters::unsharpMask(PixelBuffer& picture, const PictureArea& area, double intensity) {
    const int x0 = std::clamp(area.x, 0, picture.width()), y0 = std::clamp(area.y, 0, picture.height());
    const int x1 = std::clamp(area.x + area.width, x0, picture.width());
    const int y1 = std::clamp(area.y + area.height, y0, picture.height());
    const int step = picture.pixelFormat() == PixelFormat::bgra ? 4 : 1;
    std::uint8_t* origin = picture.baseAddress(0) + std::size_t(y0) * picture.bytesPerRow(0) + std::size_t(x0) * step;
    unsharp(origin, picture.bytesPerRow(0), origin, picture.bytesPerRow(0), x1 - x0, y1 - y0, step, intensity, rows_);
}

void ImageFilters::gaussianBlur(const PixelBuffer& source, PixelBuffer& destination, double sigma) {
    const int w = source.width(), h = source.height();
    if (source.pixelFormat() != PixelFormat::bgra || destination.pixelFormat() != PixelFormat::bgra ||
        destination.width() != w || destination.height() != h || &source == &destination)
        return;
    const int hw = (w + 1) / 2, hh = (h + 1) / 2;
    const std::size_t halfRow = std::size_t(hw) * 4;
    const auto weights = gaussianKernel(sigma / 2.0);
    const int radius = static_cast<int>(weights.size()) - 1;
    half_.resize(halfRow * hh);
    pass_.resize(halfRow * hh);
    row_.resize(std::max(std::size_t(hw + 2 * radius) * 4, std::size_t(w) * 4));
    halve(source, half_.data(), row_.data());

    // Horizontal pass through a row padded with its edge pixels.
    for (int y = 0; y < hh; ++y) {
        const float* in = half_.data() + std::size_t(y) * halfRow;
        for (int x = -radius; x < hw + radius; ++x)
            std::memcpy(row_.data() + std::size_t(x + radius) * 4, in + std::size_t(std::clamp(x, 0, hw - 1)) * 4, 4 * sizeof(float));
        convolveRow(row_.data(), pass_.data() + std::size_t(y) * halfRow, halfRow, weights, 4);
    }
    // Vertical pass back into the halved picture, through a column of rows padded the same way.
    std::vector<const float*> column(std::size_t(hh + 2 * radius));
    for (int y = -radius; y < hh + radius; ++y)
        column[std::size_t(y + radius)] = pass_.data() + std::size_t(std::clamp(y, 0, hh - 1)) * halfRow;
    for (int y = 0; y < hh; ++y)
        convolveRows(column.data() + y, half_.data() + std::size_t(y) * halfRow, halfRow, weights);
    doubleInto(half_.data(), hw, hh, destination, row_.data());
}

ORVESSA_VECTOR_CLONES void ImageFilters::blendWithMask(const PixelBuffer& foreground, const PixelBuffer& background, const Mask8& mask,
                                 PixelBuffer& destination) {
    const int w = destination.width(), h = destination.height();
    if (foreground.width() != w || foreground.height() != h || background.width() != w || background.height() != h ||
        mask.width != w || mask.height != h || mask.pixels.size() < std::size_t(w) * h)
        return;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* f = foreground.baseAddress() + std::size_t(y) * foreground.bytesPerRow();
        const std::uint8_t* b = background.baseAddress() + std::size_t(y) * background.bytesPerRow();
        const std::uint8_t* m = mask.pixels.data() + std::size_t(y) * w;
        std::uint8_t* out = destination.baseAddress() + std::size_t(y) * destination.bytesPerRow();
        for (int x = 0; x < w; ++x) {
            const int coverage = m[x];
            for (int c = 0; c < 4; ++c) {
                const std::size_t i = std::size_t(x) * 4 + c;
                out[i] = static_cast<std::uint8_t>((f[i] * coverage + b[i] * (255 - coverage) + 127) / 255);
            }
        }
    }
}

void ImageFilters::fillBlackOutside(PixelBuffer& picture, const PictureArea& area) {
    const int x1 = area.x + area.width, y1 = area.y + area.height;
    if (picture.pixelFormat() == PixelFormat::bgra) {
        const std::uint8_t black[4] = {0, 0, 0, 255};
        fillPlaneOutside(picture.baseAddress(), picture.bytesPerRow(), picture.width(), picture.height(), 4, black, area.x,
                         area.y, x1, y1);
        return;
    }
    if (picture.pixelFormat() == PixelFormat::yuyv) {
        // Whole pixel pairs (Y0 U Y1 V).
        const std::uint8_t black[4] = {16, 128, 16, 128};
        fillPlaneOutside(picture.baseAddress(), picture.bytesPerRow(), (picture.width() + 1) / 2, picture.height(), 4, black,
                         area.x / 2, area.y, (x1 + 1) / 2, y1);
        return;
    }
    const std::uint8_t luma = 16, chroma = 128;
    fillPlaneOutside(picture.baseAddress(0), picture.bytesPerRow(0), picture.width(), picture.height(), 1, &luma, area.x,
                     area.y, x1, y1);
    for (int plane = 1; plane < 3; ++plane)
        fillPlaneOutside(picture.baseAddress(plane), picture.bytesPerRow(plane), picture.planeWidth(plane),
                         picture.planeHeight(plane), 1, &chroma, area.x / 2, area.y / 2, (x1 + 1) / 2, (y1 + 1) / 2);
}

} // namespace orvessa
