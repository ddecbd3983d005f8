#include "ImageFilters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvessa {
namespace {

// The (1 2 1) sums of one row of `width` pixels with `step` interleaved channels, edges repeated.
void binomialRow(const std::uint8_t* row, int width, int step, std::uint16_t* out) {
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
void unsharp(const std::uint8_t* source, int sourceStride, std::uint8_t* destination, int destinationStride, int width,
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
    half_.resize(halfRow * hh);
    pass_.resize(halfRow * hh);

    // Halved: the mean of each 2 × 2 block, the last row and column repeated for odd sizes.
    for (int y = 0; y < hh; ++y) {
        const std::uint8_t* r0 = source.baseAddress() + std::size_t(2 * y) * source.bytesPerRow();
        const std::uint8_t* r1 = source.baseAddress() + std::size_t(std::min(2 * y + 1, h - 1)) * source.bytesPerRow();
        float* out = half_.data() + std::size_t(y) * halfRow;
        for (int x = 0; x < hw; ++x) {
            const std::size_t a = std::size_t(2 * x) * 4, b = std::size_t(std::min(2 * x + 1, w - 1)) * 4;
            for (int c = 0; c < 4; ++c) out[std::size_t(x) * 4 + c] = 0.25f * float(r0[a + c] + r0[b + c] + r1[a + c] + r1[b + c]);
        }
    }

    const auto weights = gaussianKernel(sigma / 2.0);
    const int radius = static_cast<int>(weights.size()) - 1;
    // Horizontal pass through a row padded with its edge pixels.
    row_.resize(std::size_t(hw + 2 * radius) * 4);
    for (int y = 0; y < hh; ++y) {
        const float* in = half_.data() + std::size_t(y) * halfRow;
        for (int x = -radius; x < hw + radius; ++x)
            std::memcpy(row_.data() + std::size_t(x + radius) * 4, in + std::size_t(std::clamp(x, 0, hw - 1)) * 4, 4 * sizeof(float));
        float* out = pass_.data() + std::size_t(y) * halfRow;
        std::fill(out, out + halfRow, 0.0f);
        for (int k = -radius; k <= radius; ++k) {
            const float weight = weights[std::size_t(std::abs(k))];
            const float* shifted = row_.data() + std::size_t(k + radius) * 4;
            for (std::size_t i = 0; i < halfRow; ++i) out[i] += weight * shifted[i];
        }
    }
    // Vertical pass back into the halved picture.
    for (int y = 0; y < hh; ++y) {
        float* out = half_.data() + std::size_t(y) * halfRow;
        std::fill(out, out + halfRow, 0.0f);
        for (int k = -radius; k <= radius; ++k) {
            const float weight = weights[std::size_t(std::abs(k))];
            const float* in = pass_.data() + std::size_t(std::clamp(y + k, 0, hh - 1)) * halfRow;
            for (std::size_t i = 0; i < halfRow; ++i) out[i] += weight * in[i];
        }
    }

    // Bilinear scaling back: destination pixel x samples the halved picture at x ÷ 2 − 0.25.
    struct Tap {
        int i0, i1;
        float f;
    };
    auto taps = [](int count, int halfCount) {
        std::vector<Tap> result{std::size_t(count)};
        for (int i = 0; i < count; ++i) {
            const float position = std::clamp(float(i) / 2.0f - 0.25f, 0.0f, float(halfCount - 1));
            const int i0 = static_cast<int>(position);
            result[std::size_t(i)] = {i0, std::min(i0 + 1, halfCount - 1), position - float(i0)};
        }
        return result;
    };
    const auto columns = taps(w, hw), lines = taps(h, hh);
    for (int y = 0; y < h; ++y) {
        const Tap& line = lines[std::size_t(y)];
        const float* r0 = half_.data() + std::size_t(line.i0) * halfRow;
        const float* r1 = half_.data() + std::size_t(line.i1) * halfRow;
        std::uint8_t* out = destination.baseAddress() + std::size_t(y) * destination.bytesPerRow();
        for (int x = 0; x < w; ++x) {
            const Tap& column = columns[std::size_t(x)];
            const std::size_t a = std::size_t(column.i0) * 4, b = std::size_t(column.i1) * 4;
            for (int c = 0; c < 4; ++c) {
                const float top = r0[a + c] + column.f * (r0[b + c] - r0[a + c]);
                const float bottom = r1[a + c] + column.f * (r1[b + c] - r1[a + c]);
                const float value = top + line.f * (bottom - top);
                out[std::size_t(x) * 4 + c] = static_cast<std::uint8_t>(std::clamp(value + 0.5f, 0.0f, 255.0f));
            }
        }
    }
}

void ImageFilters::blendWithMask(const PixelBuffer& foreground, const PixelBuffer& background, const Mask8& mask,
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
    const std::uint8_t luma = 16, chroma = 128;
    fillPlaneOutside(picture.baseAddress(0), picture.bytesPerRow(0), picture.width(), picture.height(), 1, &luma, area.x,
                     area.y, x1, y1);
    for (int plane = 1; plane < 3; ++plane)
        fillPlaneOutside(picture.baseAddress(plane), picture.bytesPerRow(plane), picture.planeWidth(plane),
                         picture.planeHeight(plane), 1, &chroma, area.x / 2, area.y / 2, (x1 + 1) / 2, (y1 + 1) / 2);
}

} // namespace orvessa
