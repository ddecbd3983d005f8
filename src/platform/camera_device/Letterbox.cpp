#include "Letterbox.h"

#include "platform/video/VectorClones.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvessa {
namespace {
int evenDown(double value) { return std::max(2, static_cast<int>(value) & ~1); }

AVPixelFormat avFormat(PixelFormat format) {
    switch (format) {
    case PixelFormat::bgra: return AV_PIX_FMT_BGRA;
    case PixelFormat::yuyv: return AV_PIX_FMT_YUYV422;
    case PixelFormat::yuv420p: return AV_PIX_FMT_YUV420P;
    }
    return AV_PIX_FMT_NONE;
}

// Bytes of one pixel in a plane (YUYV: half a pair).
int pixelBytes(PixelFormat format) { return format == PixelFormat::bgra ? 4 : format == PixelFormat::yuyv ? 2 : 1; }

// The planes of `picture` from row `y` of its first plane on.
struct Planes {
    std::uint8_t* data[4] = {};
    int strides[4] = {};
};
Planes planesFrom(PixelBuffer& picture, int y = 0) {
    Planes planes;
    for (int plane = 0; plane < picture.planeCount(); ++plane) {
        const int row = plane == 0 ? y : y / 2;
        planes.data[plane] = picture.baseAddress(plane) + std::size_t(row) * picture.bytesPerRow(plane);
        planes.strides[plane] = picture.bytesPerRow(plane);
    }
    return planes;
}

std::uint8_t* rowOf(PixelBuffer& picture, int plane, int y) {
    return picture.baseAddress(plane) + std::size_t(y) * picture.bytesPerRow(plane);
}
const std::uint8_t* rowOf(const PixelBuffer& picture, int plane, int y) {
    return picture.baseAddress(plane) + std::size_t(y) * picture.bytesPerRow(plane);
}

// BT.709 to BT.601, both limited range, in 1/4096: with u and v the chroma's distances from 128,
// Y' = Y + (407 u + 785 v) / 4096, U' = 128 + (4054 u - 453 v) / 4096 and
// V' = 128 + (-297 u + 4028 v) / 4096.
constexpr int yFromU = 407, yFromV = 785, uFromU = 4054, uFromV = -453, vFromU = -297, vFromV = 4028;
constexpr int rounding = 1 << 11;

inline std::uint8_t clampByte(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

// One YUYV row of `pairs` pixel pairs from a luma row and its 4:2:0 chroma, which lies between two
// luma rows: the chroma row nearest to it weighted 3 : 1 with the next nearest.
ORVESSA_VECTOR_CLONES void yuyvRow(const std::uint8_t* __restrict luma, const std::uint8_t* __restrict u,
                                   const std::uint8_t* __restrict uNext, const std::uint8_t* __restrict v,
                                   const std::uint8_t* __restrict vNext, int pairs, std::uint8_t* __restrict out) {
    for (int i = 0; i < pairs; ++i) {
        const int du = ((3 * u[i] + uNext[i] + 2) >> 2) - 128, dv = ((3 * v[i] + vNext[i] + 2) >> 2) - 128;
        const int dy = (yFromU * du + yFromV * dv + rounding) >> 12;
        out[4 * i] = clampByte(luma[2 * i] + dy);
        out[4 * i + 1] = clampByte(128 + ((uFromU * du + uFromV * dv + rounding) >> 12));
        out[4 * i + 2] = clampByte(luma[2 * i + 1] + dy);
        out[4 * i + 3] = clampByte(128 + ((vFromU * du + vFromV * dv + rounding) >> 12));
    }
}

// Two luma rows of planar 4:2:0 with their chroma row. (Sources and targets never overlap.)
ORVESSA_VECTOR_CLONES void i420Rows(const std::uint8_t* __restrict luma0, const std::uint8_t* __restrict luma1,
                                    const std::uint8_t* __restrict u, const std::uint8_t* __restrict v, int pairs,
                                    std::uint8_t* __restrict outLuma0, std::uint8_t* __restrict outLuma1,
                                    std::uint8_t* __restrict outU, std::uint8_t* __restrict outV) {
    for (int i = 0; i < pairs; ++i) {
        const int du = u[i] - 128, dv = v[i] - 128;
        const int dy = (yFromU * du + yFromV * dv + rounding) >> 12;
        outLuma0[2 * i] = clampByte(luma0[2 * i] + dy);
        outLuma0[2 * i + 1] = clampByte(luma0[2 * i + 1] + dy);
        outLuma1[2 * i] = clampByte(luma1[2 * i] + dy);
        outLuma1[2 * i + 1] = clampByte(luma1[2 * i + 1] + dy);
        outU[i] = clampByte(128 + ((uFromU * du + uFromV * dv + rounding) >> 12));
        outV[i] = clampByte(128 + ((vFromU * du + vFromV * dv + rounding) >> 12));
    }
}

// `source` (planar 4:2:0 in BT.709, of the area's size) into `area` of `target` (YUYV or planar
// 4:2:0 in BT.601). Area sizes are even.
void toBt601(const PixelBuffer& source, PixelBuffer& target, const PictureArea& area) {
    const int pairs = area.width / 2, chromaRows = area.height / 2;
    if (target.pixelFormat() == PixelFormat::yuyv) {
        for (int y = 0; y < area.height; ++y) {
            const int chroma = y / 2, next = std::clamp(y % 2 == 0 ? chroma - 1 : chroma + 1, 0, chromaRows - 1);
            yuyvRow(rowOf(source, 0, y), rowOf(source, 1, chroma), rowOf(source, 1, next), rowOf(source, 2, chroma),
                    rowOf(source, 2, next), pairs, rowOf(target, 0, area.y + y) + std::size_t(area.x) * 2);
        }
        return;
    }
    for (int chroma = 0; chroma < chromaRows; ++chroma) {
        const int y = area.y + 2 * chroma, x = area.x;
        i420Rows(rowOf(source, 0, 2 * chroma), rowOf(source, 0, 2 * chroma + 1), rowOf(source, 1, chroma),
                 rowOf(source, 2, chroma), pairs, rowOf(target, 0, y) + x, rowOf(target, 0, y + 1) + x,
                 rowOf(target, 1, y / 2) + x / 2, rowOf(target, 2, y / 2) + x / 2);
    }
}

// `source` (of the area's size and the target's format) into `area` of `target`.
void copyInto(const PixelBuffer& source, PixelBuffer& target, const PictureArea& area) {
    const int bytes = pixelBytes(target.pixelFormat());
    for (int plane = 0; plane < target.planeCount(); ++plane) {
        const int shift = plane == 0 ? 0 : 1;
        const std::size_t offset = std::size_t(area.x >> shift) * std::size_t(bytes);
        for (int y = 0; y < source.planeHeight(plane); ++y)
            std::memcpy(rowOf(target, plane, (area.y >> shift) + y) + offset, rowOf(source, plane, y),
                        std::size_t(source.rowBytes(plane)));
    }
}
} // namespace

PictureArea letterboxArea(int width, int height, int outWidth, int outHeight) {
    if (width <= 0 || height <= 0) return {0, 0, outWidth, outHeight};
    const double scale = std::min(double(outWidth) / width, double(outHeight) / height);
    const int w = std::min(outWidth, evenDown(std::round(width * scale)));
    const int h = std::min(outHeight, evenDown(std::round(height * scale)));
    return {((outWidth - w) / 2) & ~1, ((outHeight - h) / 2) & ~1, w, h};
}

void fillBlack(PixelBuffer& picture) {
    if (picture.pixelFormat() != PixelFormat::bgra) {
        ImageFilters::fillBlackOutside(picture, {});
        return;
    }
    for (int plane = 0; plane < picture.planeCount(); ++plane)
        std::memset(picture.baseAddress(plane), 0, std::size_t(picture.bytesPerRow(plane)) * std::size_t(picture.planeHeight(plane)));
}

Letterboxer::~Letterboxer() { sws_freeContext(context_); }

bool Letterboxer::render(const PixelBuffer& source, PixelBuffer& target) {
    if (renderInto(source, target)) return true;
    fillBlack(target);
    return false;
}

bool Letterboxer::renderInto(const PixelBuffer& source, PixelBuffer& target) {
    const PixelFormat from = source.pixelFormat(), to = target.pixelFormat();
    if (from == PixelFormat::yuyv) return false;
    if (to == PixelFormat::bgra) {
        if (source.width() != target.width() || source.height() != target.height()) return false;
        if (from == PixelFormat::yuv420p) {
            const Planes planes = planesFrom(target);
            return scale(source, to, target.width(), target.height(), planes.data, planes.strides);
        }
        for (int y = 0; y < source.height(); ++y)
            std::memcpy(rowOf(target, 0, y), rowOf(source, 0, y), std::size_t(source.rowBytes(0)));
        return true;
    }

    const PictureArea area = letterboxArea(source.width(), source.height(), target.width(), target.height());
    if (from == PixelFormat::yuv420p) {
        // libswscale keeps the colours between two YUV forms: it only scales, and the colours change
        // on the way into the area.
        const PixelBuffer* picture = &source;
        if (area.width != source.width() || area.height != source.height()) {
            PixelBuffer* scaled = staging(area.width, area.height, PixelFormat::yuv420p);
            if (!scaled) return false;
            const Planes planes = planesFrom(*scaled);
            if (!scale(source, PixelFormat::yuv420p, area.width, area.height, planes.data, planes.strides)) return false;
            picture = scaled;
        }
        toBt601(*picture, target, area);
    } else if (area.x == 0 && area.width == target.width()) {
        // Whole rows: what libswscale writes past a row's end lands in its padding.
        const Planes planes = planesFrom(target, area.y);
        if (!scale(source, to, area.width, area.height, planes.data, planes.strides)) return false;
    } else {
        // Bars left and right: scaled apart, so that nothing is written past the area.
        PixelBuffer* scaled = staging(area.width, area.height, to);
        if (!scaled) return false;
        const Planes planes = planesFrom(*scaled);
        if (!scale(source, to, area.width, area.height, planes.data, planes.strides)) return false;
        copyInto(*scaled, target, area);
    }
    ImageFilters::fillBlackOutside(target, area);
    return true;
}

bool Letterboxer::scale(const PixelBuffer& source, PixelFormat format, int width, int height, std::uint8_t* const planes[],
                        const int strides[]) {
    const AVPixelFormat from = avFormat(source.pixelFormat()), to = avFormat(format);
    const bool fromRgb = from == AV_PIX_FMT_BGRA, toRgb = to == AV_PIX_FMT_BGRA;
    context_ = sws_getCachedContext(context_, source.width(), source.height(), from, width, height, to,
                                    SWS_BILINEAR | (toRgb ? SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP : 0), nullptr, nullptr,
                                    nullptr);
    if (!context_) return false;
    // RGB in full range, YUV in limited range: BT.601 on the camera's side, BT.709 on the link's.
    const int* coefficients = sws_getCoefficients(fromRgb ? SWS_CS_ITU601 : SWS_CS_ITU709);
    sws_setColorspaceDetails(context_, coefficients, fromRgb ? 1 : 0, coefficients, toRgb ? 1 : 0, 0, 1 << 16, 1 << 16);
    const std::uint8_t* sourcePlanes[4] = {};
    int sourceStrides[4] = {};
    for (int plane = 0; plane < source.planeCount(); ++plane) {
        sourcePlanes[plane] = source.baseAddress(plane);
        sourceStrides[plane] = source.bytesPerRow(plane);
    }
    std::uint8_t* targetPlanes[4] = {planes[0], planes[1], planes[2]};
    const int targetStrides[4] = {strides[0], strides[1], strides[2]};
    return sws_scale(context_, sourcePlanes, sourceStrides, 0, source.height(), targetPlanes, targetStrides) > 0;
}

PixelBuffer* Letterboxer::staging(int width, int height, PixelFormat format) {
    if (!staging_ || staging_->form() != PictureForm{format, width, height})
        staging_ = PixelBuffer::create(width, height, format);
    return staging_.get();
}

} // namespace orvessa
