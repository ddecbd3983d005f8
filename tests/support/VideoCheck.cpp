#include "support/VideoCheck.h"

#include "platform/video/ColorConversion.h"
#include "platform/video/NalUnits.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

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

double psnr(const PixelBuffer& a, const PixelBuffer& b, int width, int height) {
    double squared = 0;
    for (int y = 0; y < height; ++y) {
        const auto* rowA = a.baseAddress() + std::size_t(y) * a.bytesPerRow();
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

struct TestDecoder::Impl {
    AVCodecContext* context = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    ColorConverter converter;
    ~Impl() {
        avcodec_free_context(&context);
        av_packet_free(&packet);
        av_frame_free(&frame);
    }
};

TestDecoder::TestDecoder(VideoCodec codec) : impl_(std::make_unique<Impl>()) {
    const AVCodec* decoder = avcodec_find_decoder(codec == VideoCodec::hevc ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264);
    impl_->context = avcodec_alloc_context3(decoder);
    impl_->context->thread_count = 1;
    impl_->context->flags |= AV_CODEC_FLAG_LOW_DELAY;
    avcodec_open2(impl_->context, decoder, nullptr);
}

TestDecoder::~TestDecoder() = default;

PixelBufferRef TestDecoder::decode(const std::vector<std::uint8_t>& lengthPrefixed, int width, int height) {
    auto units = nal::splitLengthPrefixed(lengthPrefixed);
    if (!units) return nullptr;
    std::vector<std::uint8_t> annexB;
    for (const auto& unit : *units) {
        annexB.insert(annexB.end(), {0, 0, 0, 1});
        annexB.insert(annexB.end(), unit.begin(), unit.end());
    }
    av_new_packet(impl_->packet, static_cast<int>(annexB.size()));
    std::copy(annexB.begin(), annexB.end(), impl_->packet->data);
    const int sent = avcodec_send_packet(impl_->context, impl_->packet);
    av_packet_unref(impl_->packet);
    if (sent < 0 || avcodec_receive_frame(impl_->context, impl_->frame) < 0) return nullptr;
    // Wrap the decoded planes (cropped to the true size) and convert them to BGRA.
    auto yuv = PixelBuffer::create(width, height, PixelFormat::yuv420p);
    for (int plane = 0; plane < 3; ++plane)
        for (int y = 0; y < yuv->planeHeight(plane); ++y)
            std::copy_n(impl_->frame->data[plane] + std::size_t(y) * impl_->frame->linesize[plane], yuv->planeWidth(plane),
                        yuv->baseAddress(plane) + std::size_t(y) * yuv->bytesPerRow(plane));
    av_frame_unref(impl_->frame);
    auto bgra = PixelBuffer::create(width, height, PixelFormat::bgra);
    impl_->converter.convert(*yuv, *bgra);
    return bgra;
}

} // namespace orvessa::test
