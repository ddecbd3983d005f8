#include "ColorConversion.h"

#include "AvPixelFormat.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <cstring>

namespace orvessa {
namespace {
void copyPlanes(const PixelBuffer& source, std::uint8_t* const planes[], const int strides[]) {
    for (int plane = 0; plane < source.planeCount(); ++plane) {
        for (int y = 0; y < source.planeHeight(plane); ++y)
            std::memcpy(planes[plane] + std::size_t(y) * strides[plane],
                        source.baseAddress(plane) + std::size_t(y) * source.bytesPerRow(plane), std::size_t(source.rowBytes(plane)));
    }
}
} // namespace

ColorConverter::ColorConverter() = default;

ColorConverter::~ColorConverter() { sws_freeContext(context_); }

bool ColorConverter::convert(const PixelBuffer& source, PixelBuffer& destination) {
    if (destination.width() < source.width() || destination.height() < source.height()) return false;
    std::uint8_t* planes[3] = {};
    int strides[3] = {};
    for (int plane = 0; plane < destination.planeCount(); ++plane) {
        planes[plane] = destination.baseAddress(plane);
        strides[plane] = destination.bytesPerRow(plane);
    }
    convert(source, destination.pixelFormat(), planes, strides);
    return true;
}

void ColorConverter::convert(const PixelBuffer& source, PixelFormat destinationFormat, std::uint8_t* const planes[],
                             const int strides[]) {
    if (source.pixelFormat() == destinationFormat) {
        copyPlanes(source, planes, strides);
        return;
    }
    const AVPixelFormat from = avFormat(source.pixelFormat());
    const AVPixelFormat to = avFormat(destinationFormat);
    context_ = sws_getCachedContext(context_, source.width(), source.height(), from, source.width(), source.height(), to,
                                    SWS_BILINEAR | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP, nullptr, nullptr, nullptr);
    if (!context_) return;
    // BT.709 with limited-range YUV on one side and full-range RGB on the other.
    const int* coefficients = sws_getCoefficients(SWS_CS_ITU709);
    const bool toYuv = to == AV_PIX_FMT_YUV420P;
    sws_setColorspaceDetails(context_, coefficients, toYuv ? 1 : 0, coefficients, toYuv ? 0 : 1, 0, 1 << 16, 1 << 16);
    const std::uint8_t* sourcePlanes[4] = {};
    int sourceStrides[4] = {};
    for (int plane = 0; plane < source.planeCount(); ++plane) {
        sourcePlanes[plane] = source.baseAddress(plane);
        sourceStrides[plane] = source.bytesPerRow(plane);
    }
    sws_scale(context_, sourcePlanes, sourceStrides, 0, source.height(), planes, strides);
}

void padToEvenSize(std::uint8_t* luma, int stride, int width, int height) {
    if (width % 2 != 0)
        for (int y = 0; y < height; ++y) luma[std::size_t(y) * stride + width] = luma[std::size_t(y) * stride + width - 1];
    if (height % 2 != 0)
        std::memcpy(luma + std::size_t(height) * stride, luma + std::size_t(height - 1) * stride, std::size_t(width + width % 2));
    // Chroma planes already cover (width + 1) / 2 × (height + 1) / 2 samples.
}

} // namespace orvessa
