#include "Letterbox.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvessa {
namespace {
int evenDown(double value) { return std::max(2, static_cast<int>(value) & ~1); }
} // namespace

PictureArea letterboxArea(int width, int height, int outWidth, int outHeight) {
    if (width <= 0 || height <= 0) return {0, 0, outWidth, outHeight};
    const double scale = std::min(double(outWidth) / width, double(outHeight) / height);
    const int w = std::min(outWidth, evenDown(std::round(width * scale)));
    const int h = std::min(outHeight, evenDown(std::round(height * scale)));
    return {((outWidth - w) / 2) & ~1, ((outHeight - h) / 2) & ~1, w, h};
}

std::size_t sinkFrameSize(SinkPixelFormat format, int width, int height) {
    const std::size_t pixels = std::size_t(width) * std::size_t(height);
    return format == SinkPixelFormat::yuyv ? pixels * 2 : pixels + 2 * (pixels / 4);
}

Letterboxer::Letterboxer(SinkPixelFormat format, int width, int height)
    : format_(format), width_(width), height_(height), frame_(sinkFrameSize(format, width, height)) {
    fillBlack();
}

Letterboxer::~Letterboxer() { sws_freeContext(context_); }

void Letterboxer::fillBlack() {
    if (format_ == SinkPixelFormat::yuyv) {
        for (std::size_t i = 0; i + 1 < frame_.size(); i += 2) {
            frame_[i] = 16;
            frame_[i + 1] = 128;
        }
    } else {
        const std::size_t luma = std::size_t(width_) * height_;
        std::memset(frame_.data(), 16, luma);
        std::memset(frame_.data() + luma, 128, frame_.size() - luma);
    }
}

const std::vector<std::uint8_t>& Letterboxer::render(const PixelBuffer* picture) {
    if (!picture || picture->pixelFormat() != PixelFormat::bgra) {
        fillBlack();
        lastArea_ = {};
        return frame_;
    }
    const auto area = letterboxArea(picture->width(), picture->height(), width_, height_);
    // Bars only need repainting when the picture area moves.
    if (area != lastArea_) fillBlack();
    lastArea_ = area;
    const AVPixelFormat target = format_ == SinkPixelFormat::yuyv ? AV_PIX_FMT_YUYV422 : AV_PIX_FMT_YUV420P;
    context_ = sws_getCachedContext(context_, picture->width(), picture->height(), AV_PIX_FMT_BGRA, area.width, area.height,
                                    target, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!context_) return frame_;
    const int* bt601 = sws_getCoefficients(SWS_CS_ITU601);
    sws_setColorspaceDetails(context_, bt601, 1, bt601, 0, 0, 1 << 16, 1 << 16);
    std::uint8_t* planes[4] = {};
    int strides[4] = {};
    if (format_ == SinkPixelFormat::yuyv) {
        strides[0] = width_ * 2;
        planes[0] = frame_.data() + std::size_t(area.y) * strides[0] + std::size_t(area.x) * 2;
    } else {
        const std::size_t luma = std::size_t(width_) * height_;
        strides[0] = width_;
        strides[1] = strides[2] = width_ / 2;
        planes[0] = frame_.data() + std::size_t(area.y) * width_ + area.x;
        planes[1] = frame_.data() + luma + std::size_t(area.y / 2) * (width_ / 2) + area.x / 2;
        planes[2] = frame_.data() + luma + luma / 4 + std::size_t(area.y / 2) * (width_ / 2) + area.x / 2;
    }
    const std::uint8_t* source[4] = {picture->baseAddress()};
    const int sourceStride[4] = {picture->bytesPerRow()};
    sws_scale(context_, source, sourceStride, 0, picture->height(), planes, strides);
    return frame_;
}

} // namespace orvessa
