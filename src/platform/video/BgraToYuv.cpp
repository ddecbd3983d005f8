#include "BgraToYuv.h"

#include "VectorClones.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvessa {
namespace {

// BT.709 with limited-range YUV: Y = 16 + 219/255 · (Kr R + Kg G + Kb B); U and V = 128 + 224/255 ·
// (B − Y′) / (2 (1 − Kb)) and (R − Y′) / (2 (1 − Kr)), Y′ the unscaled luma. In 1/65536 steps.
constexpr double kr = 0.2126, kb = 0.0722, kg = 1 - kr - kb;
constexpr int fixed(double value) { return static_cast<int>(value * 65536 + (value < 0 ? -0.5 : 0.5)); }
constexpr double lumaRange = 219.0 / 255, chromaRange = 224.0 / 255;
constexpr int yr = fixed(lumaRange * kr), yg = fixed(lumaRange * kg), yb = fixed(lumaRange * kb);
constexpr int ur = fixed(-chromaRange * kr / (2 * (1 - kb))), ug = fixed(-chromaRange * kg / (2 * (1 - kb))),
              ub = fixed(chromaRange * 0.5);
constexpr int vr = fixed(chromaRange * 0.5), vg = fixed(-chromaRange * kg / (2 * (1 - kr))),
              vb = fixed(-chromaRange * kb / (2 * (1 - kr)));
constexpr int lumaBias = (16 << 16) + (1 << 15);
// Chroma comes from sums of four pixels: two more bits to shift away.
constexpr int chromaBias = (128 << 18) + (1 << 17);

ORVESSA_VECTOR_CLONES void lumaRow(const std::uint32_t* in, int width, std::uint8_t* out) {
    for (int x = 0; x < width; ++x) {
        const std::uint32_t p = in[x];
        const int b = int(p & 0xFF), g = int((p >> 8) & 0xFF), r = int((p >> 16) & 0xFF);
        out[x] = static_cast<std::uint8_t>((yr * r + yg * g + yb * b + lumaBias) >> 16);
    }
}

// The chroma of the 2 × 2 blocks of rows `top` and `bottom` (the same row for the last of an odd
// height); an odd width repeats the last column.
ORVESSA_VECTOR_CLONES void chromaRow(const std::uint32_t* top, const std::uint32_t* bottom, int width, std::uint8_t* u,
                                     std::uint8_t* v) {
    const int pairs = width / 2;
    for (int x = 0; x < pairs; ++x) {
        const std::uint32_t a = top[2 * x], b = top[2 * x + 1], c = bottom[2 * x], d = bottom[2 * x + 1];
        const int sb = int((a & 0xFF) + (b & 0xFF) + (c & 0xFF) + (d & 0xFF));
        const int sg = int(((a >> 8) & 0xFF) + ((b >> 8) & 0xFF) + ((c >> 8) & 0xFF) + ((d >> 8) & 0xFF));
        const int sr = int(((a >> 16) & 0xFF) + ((b >> 16) & 0xFF) + ((c >> 16) & 0xFF) + ((d >> 16) & 0xFF));
        u[x] = static_cast<std::uint8_t>((ur * sr + ug * sg + ub * sb + chromaBias) >> 18);
        v[x] = static_cast<std::uint8_t>((vr * sr + vg * sg + vb * sb + chromaBias) >> 18);
    }
    if (width % 2 != 0) {
        const std::uint32_t a = top[width - 1], c = bottom[width - 1];
        const int sb = 2 * int((a & 0xFF) + (c & 0xFF));
        const int sg = 2 * int(((a >> 8) & 0xFF) + ((c >> 8) & 0xFF));
        const int sr = 2 * int(((a >> 16) & 0xFF) + ((c >> 16) & 0xFF));
        u[pairs] = static_cast<std::uint8_t>((ur * sr + ug * sg + ub * sb + chromaBias) >> 18);
        v[pairs] = static_cast<std::uint8_t>((vr * sr + vg * sg + vb * sb + chromaBias) >> 18);
    }
}

// The (1 2 1) sums of a row of luma, its ends repeated.
ORVESSA_VECTOR_CLONES void binomialRow(const std::uint8_t* row, int width, std::uint16_t* out) {
    if (width == 1) {
        out[0] = static_cast<std::uint16_t>(4 * row[0]);
        return;
    }
    out[0] = static_cast<std::uint16_t>(3 * row[0] + row[1]);
    out[width - 1] = static_cast<std::uint16_t>(3 * row[width - 1] + row[width - 2]);
    for (int x = 1; x < width - 1; ++x) out[x] = static_cast<std::uint16_t>(row[x - 1] + 2 * row[x] + row[x + 1]);
}

// out = mid + k/256 · (mid − B(mid)), B the 3 × 3 binomial kernel from the rows' sums.
ORVESSA_VECTOR_CLONES void sharpenRow(const std::uint8_t* mid, const std::uint16_t* up, const std::uint16_t* centre,
                                      const std::uint16_t* down, int width, int k, std::uint8_t* out) {
    for (int x = 0; x < width; ++x) {
        const int value = mid[x];
        const int difference = value * 16 - (up[x] + 2 * centre[x] + down[x]);
        out[x] = static_cast<std::uint8_t>(std::clamp(value + ((k * difference + 2048) >> 12), 0, 255));
    }
}

} // namespace

bool BgraToYuv::convert(const PixelBuffer& source, PixelBuffer& destination, const PictureArea& area, double sharpen) {
    const int w = source.width(), h = source.height();
    if (source.pixelFormat() != PixelFormat::bgra || destination.pixelFormat() != PixelFormat::yuv420p ||
        area.width != w || area.height != h || area.x < 0 || area.y < 0 || area.x % 2 != 0 || area.y % 2 != 0 ||
        area.x + w > destination.width() || area.y + h > destination.height())
        return false;
    auto sourceRow = [&](int y) {
        return reinterpret_cast<const std::uint32_t*>(source.baseAddress() + std::size_t(std::clamp(y, 0, h - 1)) * source.bytesPerRow());
    };
    auto planeRow = [&](int plane, int y) {
        const int shift = plane == 0 ? 0 : 1;
        return destination.baseAddress(plane) + std::size_t((area.y >> shift) + y) * destination.bytesPerRow(plane) +
               (area.x >> shift);
    };
    // The chroma of each pair of rows right after the luma of its second row, while the source
    // rows are still in the cache: the picture is read from memory once.
    auto chromaAfter = [&](int y) {
        if (y < h && (y % 2 != 0 || y == h - 1)) chromaRow(sourceRow(y & ~1), sourceRow(y), w, planeRow(1, y / 2), planeRow(2, y / 2));
    };
    const int k = static_cast<int>(std::lround(sharpen * 256.0));
    if (k == 0) {
        for (int y = 0; y < h; ++y) {
            lumaRow(sourceRow(y), w, planeRow(0, y));
            chromaAfter(y);
        }
        return true;
    }
    // Rows y − 1, y and y + 1 of unsharpened luma (edges repeated) make the sharpened row y.
    const std::size_t n = std::size_t(w);
    luma_.resize(3 * n);
    sums_.resize(3 * n);
    std::uint8_t* luma[3] = {luma_.data(), luma_.data() + n, luma_.data() + 2 * n};
    std::uint16_t* sums[3] = {sums_.data(), sums_.data() + n, sums_.data() + 2 * n};
    auto take = [&](int y, int slot) {
        lumaRow(sourceRow(y), w, luma[slot]);
        binomialRow(luma[slot], w, sums[slot]);
        chromaAfter(y);
    };
    take(0, 1);
    std::memcpy(luma[0], luma[1], n);
    std::memcpy(sums[0], sums[1], n * sizeof(std::uint16_t));
    take(1, 2);
    for (int y = 0; y < h; ++y) {
        sharpenRow(luma[1], sums[0], sums[1], sums[2], w, k, planeRow(0, y));
        std::rotate(luma, luma + 1, luma + 3);
        std::rotate(sums, sums + 1, sums + 3);
        take(y + 2, 2);
    }
    return true;
}

} // namespace orvessa
