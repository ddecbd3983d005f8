#include "LanczosScaler.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace orvessa {

namespace {
AVPixelFormat avFormat(PixelFormat format) { return format == PixelFormat::bgra ? AV_PIX_FMT_BGRA : AV_PIX_FMT_YUV420P; }

struct Key {
    int sourceWidth = 0, sourceHeight = 0, width = 0, height = 0;
    PixelFormat format = PixelFormat::bgra;
    bool operator==(const Key&) const = default;
};

// A frame that points into memory owned elsewhere (libswscale's frame API would copy or allocate
// without a buffer reference).
struct BorrowedFrame {
    AVFrame* frame = av_frame_alloc();
    ~BorrowedFrame() { av_frame_free(&frame); }
    bool wrap(std::uint8_t* const planes[], const int strides[], int count, int width, int height, AVPixelFormat format) {
        if (!frame) return false;
        av_frame_unref(frame);
        frame->width = width;
        frame->height = height;
        frame->format = format;
        for (int i = 0; i < count; ++i) {
            frame->data[i] = planes[i];
            frame->linesize[i] = strides[i];
        }
        frame->buf[0] = av_buffer_create(planes[0], 1, [](void*, std::uint8_t*) {}, nullptr, 0);
        return frame->buf[0] != nullptr;
    }
};
} // namespace

struct LanczosScaler::Impl {
    int threads = 1;
    Key key;
    SwsContext* context = nullptr;
    BorrowedFrame source, destination;

    ~Impl() { sws_freeContext(context); }

    bool prepare(const Key& wanted) {
        if (context && key == wanted) return true;
        sws_freeContext(context);
        context = sws_alloc_context();
        key = wanted;
        if (!context) return false;
        const AVPixelFormat to = avFormat(wanted.format);
        const bool toYuv = wanted.format != PixelFormat::bgra;
        av_opt_set_int(context, "srcw", wanted.sourceWidth, 0);
        av_opt_set_int(context, "srch", wanted.sourceHeight, 0);
        av_opt_set_int(context, "src_format", AV_PIX_FMT_BGRA, 0);
        av_opt_set_int(context, "dstw", wanted.width, 0);
        av_opt_set_int(context, "dsth", wanted.height, 0);
        av_opt_set_int(context, "dst_format", to, 0);
        av_opt_set_int(context, "sws_flags", SWS_LANCZOS | (toYuv ? SWS_FULL_CHR_H_INP : 0), 0);
        av_opt_set_int(context, "threads", threads, 0);
        if (sws_init_context(context, nullptr, nullptr) < 0) {
            sws_freeContext(context);
            context = nullptr;
            return false;
        }
        const int* coefficients = sws_getCoefficients(SWS_CS_ITU709);
        sws_setColorspaceDetails(context, coefficients, 1, coefficients, toYuv ? 0 : 1, 0, 1 << 16, 1 << 16);
        return true;
    }
};

LanczosScaler::LanczosScaler(int threads) : impl_(std::make_unique<Impl>()) { impl_->threads = threads < 1 ? 1 : threads; }

LanczosScaler::~LanczosScaler() = default;

bool LanczosScaler::scale(const PixelBuffer& source, PixelBuffer& destination, const PictureArea& area) {
    const bool yuv = destination.pixelFormat() != PixelFormat::bgra;
    if (source.pixelFormat() != PixelFormat::bgra || area.width <= 0 || area.height <= 0 || area.x < 0 || area.y < 0 ||
        area.x + area.width > destination.width() || area.y + area.height > destination.height() ||
        (yuv && (area.x % 2 != 0 || area.y % 2 != 0)))
        return false;
    if (!impl_->prepare({source.width(), source.height(), area.width, area.height, destination.pixelFormat()})) return false;

    std::uint8_t* planes[3] = {};
    int strides[3] = {};
    for (int plane = 0; plane < destination.planeCount(); ++plane) {
        const int shift = plane == 0 ? 0 : 1;
        const int bytes = yuv ? 1 : 4;
        planes[plane] = destination.baseAddress(plane) + std::size_t(area.y >> shift) * destination.bytesPerRow(plane) +
                        std::size_t(area.x >> shift) * bytes;
        strides[plane] = destination.bytesPerRow(plane);
    }
    std::uint8_t* sourcePlane = const_cast<std::uint8_t*>(source.baseAddress());
    const int sourceStride = source.bytesPerRow();
    if (impl_->threads == 1) {
        const std::uint8_t* sourcePlanes[4] = {sourcePlane};
        const int sourceStrides[4] = {sourceStride};
        return sws_scale(impl_->context, sourcePlanes, sourceStrides, 0, source.height(), planes, strides) > 0;
    }
    if (!impl_->source.wrap(&sourcePlane, &sourceStride, 1, source.width(), source.height(), AV_PIX_FMT_BGRA) ||
        !impl_->destination.wrap(planes, strides, destination.planeCount(), area.width, area.height,
                                 avFormat(destination.pixelFormat())))
        return false;
    return sws_scale_frame(impl_->context, impl_->destination.frame, impl_->source.frame) >= 0;
}

} // namespace orvessa
