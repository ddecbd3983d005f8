#include "DecompressionSession.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

#include <cstring>

namespace orvessa {
namespace {
constexpr std::size_t outputBuffers = 6;
static_assert(DecompressionSession::inputPadding >= AV_INPUT_BUFFER_PADDING_SIZE);
} // namespace

struct DecompressionSession::Impl {
    AVCodecContext* context = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* toYuv420 = nullptr;
    std::vector<PixelBufferRef> outputs; // reused once nobody else holds them

    ~Impl() {
        avcodec_free_context(&context);
        av_packet_free(&packet);
        av_frame_free(&frame);
        sws_freeContext(toYuv420);
    }

    PixelBufferRef outputBuffer(int width, int height) {
        for (auto& buffer : outputs)
            if (buffer.use_count() == 1 && buffer->width() == width && buffer->height() == height) return buffer;
        auto buffer = PixelBuffer::create(width, height, PixelFormat::yuv420p);
        if (!buffer) return nullptr;
        if (outputs.size() >= outputBuffers) outputs.erase(outputs.begin());
        outputs.push_back(buffer);
        return buffer;
    }

    // The decoded frame, cropped, as a picture that holds it. Another sampling than 8-bit 4:2:0
    // (which the encoder never makes) is converted into a picture of our own.
    PixelBufferRef picture(int width, int height, int& status) {
        if (frame->format == AV_PIX_FMT_YUV420P) {
            std::shared_ptr<AVFrame> held(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
            if (!held) {
                status = AVERROR(ENOMEM);
                return nullptr;
            }
            av_frame_move_ref(held.get(), frame);
            const int strides[3] = {held->linesize[0], held->linesize[1], held->linesize[2]};
            return PixelBuffer::wrap(width, height, PixelFormat::yuv420p, held->data, strides, held);
        }
        auto picture = outputBuffer(width, height);
        if (!picture) return nullptr;
        toYuv420 = sws_getCachedContext(toYuv420, width, height, static_cast<AVPixelFormat>(frame->format), width, height,
                                        AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!toYuv420) {
            status = AVERROR(ENOMEM);
            return nullptr;
        }
        std::uint8_t* planes[4] = {picture->baseAddress(0), picture->baseAddress(1), picture->baseAddress(2)};
        const int strides[4] = {picture->bytesPerRow(0), picture->bytesPerRow(1), picture->bytesPerRow(2)};
        sws_scale(toYuv420, frame->data, frame->linesize, 0, height, planes, strides);
        return picture;
    }
};

DecompressionSession::DecompressionSession(VideoCodec codec) : codec_(codec), impl_(std::make_unique<Impl>()) {}

DecompressionSession::~DecompressionSession() = default;

std::unique_ptr<DecompressionSession> DecompressionSession::create(
    VideoCodec codec, const std::vector<std::vector<std::uint8_t>>& parameterSets, int& status) {
    const AVCodec* decoder = avcodec_find_decoder(codec == VideoCodec::hevc ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264);
    if (!decoder) {
        status = AVERROR_DECODER_NOT_FOUND;
        return nullptr;
    }
    std::unique_ptr<DecompressionSession> session(new DecompressionSession(codec));
    Impl& impl = *session->impl_;
    impl.context = avcodec_alloc_context3(decoder);
    impl.packet = av_packet_alloc();
    impl.frame = av_frame_alloc();
    if (!impl.context || !impl.packet || !impl.frame) {
        status = AVERROR(ENOMEM);
        return nullptr;
    }
    // The sets as start-code stream headers.
    std::vector<std::uint8_t> extradata;
    for (const auto& set : parameterSets) {
        extradata.insert(extradata.end(), {0, 0, 0, 1});
        extradata.insert(extradata.end(), set.begin(), set.end());
    }
    impl.context->extradata = static_cast<std::uint8_t*>(av_mallocz(extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!impl.context->extradata) {
        status = AVERROR(ENOMEM);
        return nullptr;
    }
    std::memcpy(impl.context->extradata, extradata.data(), extradata.size());
    impl.context->extradata_size = static_cast<int>(extradata.size());
    impl.context->thread_count = 1;
    impl.context->flags |= AV_CODEC_FLAG_LOW_DELAY;
    // Parameter sets that do not parse fail here, as a format description made from them would;
    // pictures are then decoded with the usual tolerance.
    const int errorRecognition = impl.context->err_recognition;
    impl.context->err_recognition |= AV_EF_EXPLODE;
    status = avcodec_open2(impl.context, decoder, nullptr);
    if (status < 0) return nullptr;
    impl.context->err_recognition = errorRecognition;
    return session;
}

PixelBufferRef DecompressionSession::decode(std::uint8_t* data, std::size_t length, int width, int height, int& status) {
    Impl& impl = *impl_;
    // 4-byte lengths become 4-byte start codes, in place.
    for (std::size_t offset = 0; offset + 4 <= length;) {
        const std::size_t unit = (std::size_t(data[offset]) << 24) | (std::size_t(data[offset + 1]) << 16) |
                                 (std::size_t(data[offset + 2]) << 8) | std::size_t(data[offset + 3]);
        data[offset] = data[offset + 1] = data[offset + 2] = 0;
        data[offset + 3] = 1;
        if (unit > length - offset - 4) break;
        offset += 4 + unit;
    }
    impl.packet->data = data;
    impl.packet->size = static_cast<int>(length);
    status = avcodec_send_packet(impl.context, impl.packet);
    impl.packet->data = nullptr;
    impl.packet->size = 0;
    if (status < 0) return nullptr;
    status = avcodec_receive_frame(impl.context, impl.frame);
    if (status == AVERROR(EAGAIN)) {
        status = 0;
        return nullptr;
    }
    if (status < 0) return nullptr;
    PixelBufferRef picture;
    const int cropWidth = std::min(width, impl.frame->width), cropHeight = std::min(height, impl.frame->height);
    if (cropWidth > 0 && cropHeight > 0) picture = impl.picture(cropWidth, cropHeight, status);
    av_frame_unref(impl.frame);
    return picture;
}

} // namespace orvessa
