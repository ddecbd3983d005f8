#include "CompressionSession.h"

#include "ColorConversion.h"
#include "NalUnits.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/hwcontext.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace orvessa {
namespace {
bool anyRenderNode() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec))
        if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
    return false;
}

int even(int side) { return side + (side & 1); }
} // namespace

EncoderEnvironment EncoderEnvironment::fromSystem() {
    const char* hevc = std::getenv("ORVESSA_HEVC_ENCODER");
    return {hevc && std::string_view(hevc) == "libx265", anyRenderNode};
}

struct CompressionSession::Impl {
    AVCodecContext* context = nullptr;
    AVBufferRef* device = nullptr;
    AVFrame* picture = nullptr;   // the YUV 4:2:0 picture at the even size
    AVFrame* surfaceInput = nullptr; // NV12 for a hardware encoder
    AVPacket* packet = nullptr;
    SwsContext* toNv12 = nullptr;
    ColorConverter converter;
    std::string name;
    std::int64_t nextPts = 0;

    ~Impl() {
        avcodec_free_context(&context);
        av_buffer_unref(&device);
        av_frame_free(&picture);
        av_frame_free(&surfaceInput);
        av_packet_free(&packet);
        sws_freeContext(toNv12);
    }
};

namespace {
// Opens `name` with the link's settings. `device` is the VAAPI device for hardware encoders.
int openEncoder(AVCodecContext*& context, const std::string& name, VideoCodec codec,
                const CompressionSettings& settings, AVBufferRef* device) {
    const AVCodec* encoder = avcodec_find_encoder_by_name(name.c_str());
    if (!encoder) return AVERROR_ENCODER_NOT_FOUND;
    context = avcodec_alloc_context3(encoder);
    if (!context) return AVERROR(ENOMEM);
    const int fps = static_cast<int>(std::max<std::uint32_t>(settings.frameRate, 1));
    context->width = even(settings.width);
    context->height = even(settings.height);
    context->time_base = {1, fps};
    context->framerate = {fps, 1};
    context->gop_size = settings.maxKeyframeInterval;
    context->keyint_min = 1;
    context->max_b_frames = 0;
    context->bit_rate = settings.averageBitRate;
    context->rc_max_rate = settings.averageBitRate;
    context->rc_buffer_size = static_cast<int>(std::min<std::int64_t>(settings.dataRateLimitBytesPerSecond * 8, INT32_MAX));
    context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER | AV_CODEC_FLAG_CLOSED_GOP;
    context->color_primaries = AVCOL_PRI_BT709;
    context->color_trc = AVCOL_TRC_BT709;
    context->colorspace = AVCOL_SPC_BT709;
    context->color_range = AVCOL_RANGE_MPEG;
    context->pix_fmt = AV_PIX_FMT_YUV420P;

    AVDictionary* options = nullptr;
    const bool hardware = device != nullptr;
    if (hardware) {
        context->profile = codec == VideoCodec::hevc ? FF_PROFILE_HEVC_MAIN : FF_PROFILE_H264_HIGH;
        av_dict_set(&options, "async_depth", "1", 0);
        av_dict_set(&options, "aud", "0", 0);
        if (codec == VideoCodec::h264) av_dict_set(&options, "sei", "0", 0);
        AVBufferRef* frames = av_hwframe_ctx_alloc(device);
        if (!frames) return AVERROR(ENOMEM);
        auto* framesContext = reinterpret_cast<AVHWFramesContext*>(frames->data);
        framesContext->format = AV_PIX_FMT_VAAPI;
        framesContext->sw_format = AV_PIX_FMT_NV12;
        framesContext->width = context->width;
        framesContext->height = context->height;
        framesContext->initial_pool_size = 4;
        int status = av_hwframe_ctx_init(frames);
        if (status < 0) {
            av_buffer_unref(&frames);
            return status;
        }
        context->hw_frames_ctx = frames;
        context->pix_fmt = AV_PIX_FMT_VAAPI;
    } else if (codec == VideoCodec::h264) {
        // Plain ultrafast gives Constrained Baseline; CABAC and 8x8 transforms make it High. Only
        // errors reach the log (log=0): no banner on opening, no statistics on closing.
        av_dict_set(&options, "profile", "high", 0);
        av_dict_set(&options, "preset", "ultrafast", 0);
        av_dict_set(&options, "tune", "zerolatency", 0);
        av_dict_set(&options, "x264-params", "annexb=0:cabac=1:8x8dct=1:log=0", 0);
        // Sliced threads keep one packet per frame and add no delay.
        context->thread_count = context->width * context->height >= 2560 * 1440 ? 2 : 1;
    } else {
        av_dict_set(&options, "preset", "ultrafast", 0);
        av_dict_set(&options, "tune", "zerolatency", 0);
        av_dict_set(&options, "forced-idr", "1", 0);
        av_dict_set(&options, "x265-params", "annexb=0:pools=2:frame-threads=1:repeat-headers=0:log-level=error", 0);
        context->thread_count = 1;
    }
    const int status = avcodec_open2(context, encoder, &options);
    av_dict_free(&options);
    return status;
}

// The parameter sets of the stream headers, in stream order; SEI and anything else left out.
std::vector<std::vector<std::uint8_t>> parameterSets(VideoCodec codec, nal::Bytes extradata, bool annexB) {
    std::vector<nal::Bytes> units;
    if (annexB) units = nal::splitAnnexB(extradata);
    else if (auto split = nal::splitLengthPrefixed(extradata)) units = std::move(*split);
    std::vector<std::vector<std::uint8_t>> sets;
    for (const auto& unit : units)
        if (nal::isParameterSet(codec, nal::unitType(codec, unit))) sets.emplace_back(unit.begin(), unit.end());
    return sets;
}
} // namespace

CompressionSession::CompressionSession(VideoCodec codec, const CompressionSettings& settings)
    : codec_(codec), settings_(settings), impl_(std::make_unique<Impl>()) {}

CompressionSession::~CompressionSession() = default;

const std::string& CompressionSession::encoderName() const { return impl_->name; }

std::unique_ptr<CompressionSession> CompressionSession::create(VideoCodec codec, const CompressionSettings& settings,
                                                               const EncoderEnvironment& environment, int& status) {
    if (settings.width <= 0 || settings.height <= 0) {
        status = AVERROR(EINVAL);
        return nullptr;
    }
    // libavcodec writes the encoders' banners (libx264's options) at info level to standard error:
    // only warnings and errors of the codecs reach the log.
    static const bool quiet = [] {
        if (av_log_get_level() > AV_LOG_WARNING) av_log_set_level(AV_LOG_WARNING);
        return true;
    }();
    (void)quiet;
    std::unique_ptr<CompressionSession> session(new CompressionSession(codec, settings));
    Impl& impl = *session->impl_;

    AVBufferRef* device = nullptr;
    const bool softwareHevc = codec == VideoCodec::hevc && environment.softwareHevcAllowed;
    if (!softwareHevc && environment.renderNodeExists && environment.renderNodeExists())
        av_hwdevice_ctx_create(&device, AV_HWDEVICE_TYPE_VAAPI, nullptr, nullptr, 0);

    std::vector<std::pair<std::string, bool>> candidates; // name, hardware
    if (codec == VideoCodec::hevc) {
        if (softwareHevc) candidates.emplace_back("libx265", false);
        else if (device) candidates.emplace_back("hevc_vaapi", true);
    } else {
        if (device) candidates.emplace_back("h264_vaapi", true);
        candidates.emplace_back("libx264", false);
    }
    status = AVERROR(ENODEV);
    for (const auto& [name, hardware] : candidates) {
        avcodec_free_context(&impl.context);
        status = openEncoder(impl.context, name, codec, settings, hardware ? device : nullptr);
        if (status < 0) continue;
        impl.name = name;
        if (hardware) impl.device = av_buffer_ref(device);
        break;
    }
    av_buffer_unref(&device);
    if (status < 0) {
        avcodec_free_context(&impl.context);
        return nullptr;
    }

    impl.picture = av_frame_alloc();
    impl.packet = av_packet_alloc();
    if (!impl.picture || !impl.packet) {
        status = AVERROR(ENOMEM);
        return nullptr;
    }
    impl.picture->format = AV_PIX_FMT_YUV420P;
    impl.picture->width = impl.context->width;
    impl.picture->height = impl.context->height;
    if ((status = av_frame_get_buffer(impl.picture, 0)) < 0) return nullptr;
    if (impl.device) {
        impl.surfaceInput = av_frame_alloc();
        impl.surfaceInput->format = AV_PIX_FMT_NV12;
        impl.surfaceInput->width = impl.context->width;
        impl.surfaceInput->height = impl.context->height;
        if ((status = av_frame_get_buffer(impl.surfaceInput, 0)) < 0) return nullptr;
    }
    session->format_ = std::make_shared<FormatDescription>(
        codec, settings.width, settings.height,
        parameterSets(codec, {impl.context->extradata, std::size_t(std::max(impl.context->extradata_size, 0))}, impl.device != nullptr));
    status = 0;
    return session;
}

int CompressionSession::encodeFrame(const PixelBufferRef& frame, std::int64_t presentationTimeNs, bool forceKeyframe,
                                    const OutputHandler& output) {
    Impl& impl = *impl_;
    if (!frame) return AVERROR(EINVAL);
    if (impl.device || frame->pixelFormat() != PixelFormat::yuv420p || frame->width() != settings_.width ||
        frame->height() != settings_.height || frame->width() % 2 != 0 || frame->height() % 2 != 0)
        return encodeFrame(*frame, presentationTimeNs, forceKeyframe, output);
    // The frame's planes, each buffer holding a reference to the picture until the encoder lets go.
    AVFrame* wrapped = av_frame_alloc();
    if (!wrapped) return AVERROR(ENOMEM);
    wrapped->format = AV_PIX_FMT_YUV420P;
    wrapped->width = frame->width();
    wrapped->height = frame->height();
    for (int plane = 0; plane < 3; ++plane) {
        wrapped->data[plane] = frame->baseAddress(plane);
        wrapped->linesize[plane] = frame->bytesPerRow(plane);
        auto* owner = new PixelBufferRef(frame);
        wrapped->buf[plane] = av_buffer_create(
            frame->baseAddress(plane), std::size_t(frame->bytesPerRow(plane)) * std::size_t(frame->planeHeight(plane)),
            [](void* opaque, std::uint8_t*) { delete static_cast<PixelBufferRef*>(opaque); }, owner, AV_BUFFER_FLAG_READONLY);
        if (!wrapped->buf[plane]) {
            delete owner;
            av_frame_free(&wrapped);
            return AVERROR(ENOMEM);
        }
    }
    const int status = submit(forceKeyframe, output, wrapped);
    av_frame_free(&wrapped);
    return status;
}

int CompressionSession::encodeFrame(const PixelBuffer& frame, std::int64_t /*presentationTimeNs*/, bool forceKeyframe,
                                    const OutputHandler& output) {
    Impl& impl = *impl_;
    if (frame.width() != settings_.width || frame.height() != settings_.height) return AVERROR(EINVAL);
    const int status = av_frame_make_writable(impl.picture);
    if (status < 0) return status;
    impl.converter.convert(frame, PixelFormat::yuv420p, impl.picture->data, impl.picture->linesize);
    padToEvenSize(impl.picture->data[0], impl.picture->linesize[0], settings_.width, settings_.height);
    return submit(forceKeyframe, output, impl.picture);
}

int CompressionSession::submit(bool forceKeyframe, const OutputHandler& output, AVFrame* picture) {
    Impl& impl = *impl_;
    int status = 0;
    AVFrame* submitted = picture;
    AVFrame* surface = nullptr;
    if (impl.device) {
        impl.toNv12 = sws_getCachedContext(impl.toNv12, impl.picture->width, impl.picture->height, AV_PIX_FMT_YUV420P,
                                           impl.picture->width, impl.picture->height, AV_PIX_FMT_NV12, SWS_POINT, nullptr,
                                           nullptr, nullptr);
        if (!impl.toNv12) return AVERROR(ENOMEM);
        sws_scale(impl.toNv12, picture->data, picture->linesize, 0, picture->height, impl.surfaceInput->data,
                  impl.surfaceInput->linesize);
        surface = av_frame_alloc();
        if (!surface) return AVERROR(ENOMEM);
        if ((status = av_hwframe_get_buffer(impl.context->hw_frames_ctx, surface, 0)) < 0 ||
            (status = av_hwframe_transfer_data(surface, impl.surfaceInput, 0)) < 0) {
            av_frame_free(&surface);
            return status;
        }
        submitted = surface;
    }
    // Pictures are numbered in submission order; presentation times only ever grow.
    submitted->pts = impl.nextPts++;
    submitted->pict_type = forceKeyframe ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    status = avcodec_send_frame(impl.context, submitted);
    av_frame_free(&surface);
    if (status < 0) return status;

    while ((status = avcodec_receive_packet(impl.context, impl.packet)) == 0) {
        EncodedSample sample;
        const nal::Bytes packetBytes(impl.packet->data, std::size_t(impl.packet->size));
        if (impl.device) {
            // Hardware encoders write start codes; the link wants lengths, and no delimiters.
            for (const auto& unit : nal::splitAnnexB(packetBytes))
                if (!unit.empty() && !nal::isAccessUnitDelimiter(codec_, nal::unitType(codec_, unit)))
                    nal::appendLengthPrefixed(sample.data, unit);
        } else {
            sample.data.assign(packetBytes.begin(), packetBytes.end());
        }
        sample.keyframe = (impl.packet->flags & AV_PKT_FLAG_KEY) != 0;
        sample.formatDescription = format_;
        av_packet_unref(impl.packet);
        if (!sample.data.empty()) output(sample);
    }
    return status == AVERROR(EAGAIN) || status == AVERROR_EOF ? 0 : status;
}

} // namespace orvessa
