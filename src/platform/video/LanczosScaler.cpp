#include "LanczosScaler.h"

#include "AvPixelFormat.h"

#include <algorithm>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace orvessa {

namespace {
// libswscale writes whole SIMD blocks: a row may grow by up to this many bytes past its end.
constexpr int writeSlack = 64;

int alignUp(int value, int alignment) { return (value + alignment - 1) / alignment * alignment; }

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
    std::vector<std::uint8_t> savedTails;
    PixelBufferRef staging; // for an area whose rows have no room for the overrun

    bool run(const PixelBuffer& source, PixelBuffer& destination, const PictureArea& area);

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
        // Unscaled, only the chroma is resampled: averaging it is as good and takes 40 % less time.
        const bool scaling = wanted.sourceWidth != wanted.width || wanted.sourceHeight != wanted.height;
        av_opt_set_int(context, "sws_flags", (scaling ? SWS_LANCZOS : SWS_BILINEAR) | (toYuv ? SWS_FULL_CHR_H_INP : 0), 0);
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

    return impl_->run(source, destination, area);
}

// One plane row of the area: its first byte, its length and the bytes after it up to the row's end.
struct AreaRow {
    int offset, length, room;
};

static AreaRow areaRow(const PixelBuffer& picture, int plane, const PictureArea& area) {
    const bool yuv = picture.pixelFormat() != PixelFormat::bgra;
    const int bytes = yuv ? 1 : 4, shift = plane == 0 ? 0 : 1;
    const int offset = (area.x >> shift) * bytes;
    const int length = ((area.width + shift) >> shift) * bytes;
    return {offset, length, picture.bytesPerRow(plane) - offset - length};
}

bool LanczosScaler::Impl::run(const PixelBuffer& sourcePicture, PixelBuffer& target, const PictureArea& area) {
    bool roomy = true;
    for (int plane = 0; plane < target.planeCount(); ++plane) {
        const AreaRow row = areaRow(target, plane, area);
        roomy = roomy && row.offset + alignUp(row.length, writeSlack) <= target.bytesPerRow(plane);
    }
    if (!roomy) {
        // The overrun would reach the next row: scaled apart and copied in.
        if (!staging || staging->width() != area.width || staging->height() != area.height ||
            staging->pixelFormat() != target.pixelFormat())
            staging = PixelBuffer::create(area.width, area.height, target.pixelFormat());
        if (!staging || !run(sourcePicture, *staging, {0, 0, area.width, area.height})) return false;
        for (int plane = 0; plane < target.planeCount(); ++plane) {
            const AreaRow row = areaRow(target, plane, area);
            const int firstRow = plane == 0 ? area.y : area.y / 2;
            for (int y = 0; y < staging->planeHeight(plane); ++y)
                std::memcpy(target.baseAddress(plane) + std::size_t(firstRow + y) * target.bytesPerRow(plane) + row.offset,
                            staging->baseAddress(plane) + std::size_t(y) * staging->bytesPerRow(plane), std::size_t(row.length));
        }
        return true;
    }

    std::uint8_t* planes[3] = {};
    int strides[3] = {};
    // What lies right of the area is kept aside and put back after the overrun.
    savedTails.clear();
    auto forEachTail = [&](auto&& visit) {
        for (int plane = 0; plane < target.planeCount(); ++plane) {
            const AreaRow row = areaRow(target, plane, area);
            const int firstRow = plane == 0 ? area.y : area.y / 2;
            const int rows = plane == 0 ? area.height : (area.height + 1) / 2;
            const int tail = std::clamp(row.room, 0, writeSlack);
            for (int y = firstRow; y < firstRow + rows; ++y)
                visit(target.baseAddress(plane) + std::size_t(y) * target.bytesPerRow(plane) + row.offset + row.length, tail);
        }
    };
    forEachTail([&](std::uint8_t* bytes, int count) { savedTails.insert(savedTails.end(), bytes, bytes + count); });
    for (int plane = 0; plane < target.planeCount(); ++plane) {
        const AreaRow row = areaRow(target, plane, area);
        const int firstRow = plane == 0 ? area.y : area.y / 2;
        planes[plane] = target.baseAddress(plane) + std::size_t(firstRow) * target.bytesPerRow(plane) + row.offset;
        strides[plane] = target.bytesPerRow(plane);
    }
    std::uint8_t* sourcePlane = const_cast<std::uint8_t*>(sourcePicture.baseAddress());
    const int sourceStride = sourcePicture.bytesPerRow();
    bool scaled = false;
    if (threads == 1) {
        const std::uint8_t* sourcePlanes[4] = {sourcePlane};
        const int sourceStrides[4] = {sourceStride};
        scaled = sws_scale(context, sourcePlanes, sourceStrides, 0, sourcePicture.height(), planes, strides) > 0;
    } else if (source.wrap(&sourcePlane, &sourceStride, 1, sourcePicture.width(), sourcePicture.height(), AV_PIX_FMT_BGRA) &&
               destination.wrap(planes, strides, target.planeCount(), area.width, area.height, avFormat(target.pixelFormat()))) {
        scaled = sws_scale_frame(context, destination.frame, source.frame) >= 0;
    }
    std::size_t next = 0;
    forEachTail([&](std::uint8_t* bytes, int count) {
        if (count > 0) std::memcpy(bytes, savedTails.data() + next, std::size_t(count));
        next += std::size_t(count);
    });
    return scaled;
}

} // namespace orvessa
