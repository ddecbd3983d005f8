// The camera's pictures against the conversions the helper made before they became one (kept here
// as the reference): a decoded picture went to BGRA in BT.709, and BGRA into the camera's form in
// BT.601, letterboxed. The application's frame writer serves H.264, HEVC and raw frames at three
// sizes; the streaming engine runs on the manual clock and its pictures go to a sink of the
// device's form (YUYV) or of the YUV4MPEG2 pipe's (planar 4:2:0).
#include "CameraTestSupport.h"
#include "camera/VirtualCameraDeviceSource.h"
#include "camera_link/LinkTestClient.h"
#include "camera_link/VirtualCameraEncoder.h"
#include "camera_link/VirtualCameraFrameWriter.h"
#include "platform/camera_device/FrameSink.h"
#include "platform/camera_device/Letterbox.h"
#include "platform/foundation/ManualScheduler.h"
#include "support/VideoCheck.h"

#include <gtest/gtest.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <array>
#include <cmath>
#include <cstring>

using namespace orvessa;
using test::tick30;

namespace {


// PSNR in dB of each of Y, U and V between two pictures of one form.
std::array<double, 3> planePsnr(const PixelBuffer& a, const PixelBuffer& b) {
    std::array<double, 3> squared{}, count{};
    const auto add = [&](int plane, const std::uint8_t* rowA, const std::uint8_t* rowB, int step, int samples) {
        for (int i = 0; i < samples; ++i) {
            const double d = double(rowA[i * step]) - double(rowB[i * step]);
            squared[std::size_t(plane)] += d * d;
        }
        count[std::size_t(plane)] += samples;
    };
    for (int plane = 0; plane < a.planeCount(); ++plane)
        for (int y = 0; y < a.planeHeight(plane); ++y) {
            const auto* rowA = a.baseAddress(plane) + std::size_t(y) * a.bytesPerRow(plane);
            const auto* rowB = b.baseAddress(plane) + std::size_t(y) * b.bytesPerRow(plane);
            if (a.pixelFormat() == PixelFormat::yuyv) {
                add(0, rowA, rowB, 2, a.width());         // Y0 U Y1 V
                add(1, rowA + 1, rowB + 1, 4, a.width() / 2);
                add(2, rowA + 3, rowB + 3, 4, a.width() / 2);
            } else {
                add(plane, rowA, rowB, 1, a.planeWidth(plane));
            }
        }
    std::array<double, 3> result{};
    for (std::size_t plane = 0; plane < 3; ++plane) {
        const double mse = squared[plane] / count[plane];
        result[plane] = mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
    }
    return result;
}

// The reference black: Y 16, U and V 128.
PixelBufferRef referenceBlack(const PictureForm& form) {
    auto black = PixelBuffer::create(form.width, form.height, form.format);
    if (form.format == PixelFormat::yuyv) {
        for (int y = 0; y < form.height; ++y)
            for (int x = 0; x < form.width; ++x) {
                auto* sample = black->baseAddress() + std::size_t(y) * black->bytesPerRow() + 2 * x;
                sample[0] = 16;
                sample[1] = 128;
            }
        return black;
    }
    for (int plane = 0; plane < 3; ++plane)
        std::memset(black->baseAddress(plane), plane == 0 ? 16 : 128,
                    std::size_t(black->bytesPerRow(plane)) * std::size_t(black->planeHeight(plane)));
    return black;
}

// The reference picture: the picture (decoded YUV or raw BGRA) to BGRA as the decoder made it, then
// into `form` as the sink made it: the picture scaled bilinearly into its area in BT.601, between
// black bars.
PixelBufferRef referencePicture(const PixelBufferRef& picture, const PictureForm& form) {
    const auto bgra = test::shownAsBgra(picture); // the decoder's conversion
    auto result = referenceBlack(form);
    const bool yuyv = form.format == PixelFormat::yuyv;
    const auto area = letterboxArea(bgra->width(), bgra->height(), form.width, form.height);
    auto scaled = PixelBuffer::create(area.width, area.height, form.format);
    SwsContext* context = sws_getContext(bgra->width(), bgra->height(), AV_PIX_FMT_BGRA, area.width, area.height,
                                         yuyv ? AV_PIX_FMT_YUYV422 : AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    const int* bt601 = sws_getCoefficients(SWS_CS_ITU601);
    sws_setColorspaceDetails(context, bt601, 1, bt601, 0, 0, 1 << 16, 1 << 16);
    const std::uint8_t* source[4] = {bgra->baseAddress()};
    const int sourceStride[4] = {bgra->bytesPerRow()};
    std::uint8_t* target[4] = {scaled->baseAddress(0), yuyv ? nullptr : scaled->baseAddress(1), yuyv ? nullptr : scaled->baseAddress(2)};
    const int targetStride[4] = {scaled->bytesPerRow(0), yuyv ? 0 : scaled->bytesPerRow(1), yuyv ? 0 : scaled->bytesPerRow(2)};
    sws_scale(context, source, sourceStride, 0, bgra->height(), target, targetStride);
    sws_freeContext(context);
    for (int plane = 0; plane < scaled->planeCount(); ++plane) {
        const int shift = plane == 0 ? 0 : 1, bytes = yuyv ? 2 : 1;
        for (int y = 0; y < scaled->planeHeight(plane); ++y)
            std::memcpy(result->baseAddress(plane) + std::size_t((area.y >> shift) + y) * result->bytesPerRow(plane) +
                            std::size_t(area.x >> shift) * bytes,
                        scaled->baseAddress(plane) + std::size_t(y) * scaled->bytesPerRow(plane), std::size_t(scaled->rowBytes(plane)));
    }
    return result;
}

// Keeps the last pictures it was given (not all: the pool would run out), and black as the device
// and the YUV4MPEG2 sink send it.
class RecordingSink final : public FrameSink {
public:
    explicit RecordingSink(PictureForm form) : form_(form), black_(PixelBuffer::create(form.width, form.height, form.format)) {
        fillBlack(*black_);
    }
    PictureForm pictureForm(int, int) const override { return form_; }
    bool write(const PixelBufferRef& picture) override {
        if (picture && picture->form() != form_) return false;
        previous = last;
        last = picture ? picture : black_;
        ++writes;
        return true;
    }
    void setFrameRate(std::uint32_t) override {}
    std::string describe() const override { return "recording"; }

    PixelBufferRef last, previous;
    int writes = 0;

private:
    const PictureForm form_;
    PixelBufferRef black_;
};

enum class Link { h264, hevc, raw, resend, black };

// A writer serving one kind of frame, the engine pulling from it, and a reader of our own that
// decodes what the engine decodes.
// The two readers ask only when the test says so, however long a sanitized build takes between:
// the writer's limits are out of the way (and every frame is one the test published). And they
// wait for a reply as long as a lockout takes, not the real reader's 2 s: a sanitized encoder on a
// busy machine may take longer over a frame.
struct Feed {
    static constexpr int kPatientSeconds = 60;
    static constexpr ConnectionLimits kPatientLimits{std::chrono::hours(1), std::chrono::hours(1), std::chrono::hours(1),
                                                     std::chrono::hours(1)};
    explicit Feed(Link link, RecordingSink& sink)
        : writer(test::unusedLoopbackPort(), kPatientLimits), reader(writer.port(), kPatientSeconds) {
        if (link != Link::raw)
            writer.setEncoder(std::make_unique<VirtualCameraEncoder>(writer, EncoderEnvironment{link == Link::hevc, [] { return false; }}));
        writer.beginFrameServing();
        writer.ensureReady();
        device.streamSource().setSink(&sink);
        device.startStreaming();
        scheduler.runPending();
        reader.setConsumerActive(true);
        buffer.resize(std::size_t(reader.payloadCapacity()) * 2);
    }
    ~Feed() { device.stopStreaming(); }

    ManualScheduler scheduler;
    VirtualCameraFrameWriter writer;
    VirtualCameraDeviceSource device{"Orvessa Camera", std::make_unique<VirtualCameraFrameReader>(writer.port(), kPatientSeconds),
                                     scheduler, scheduler};
    VirtualCameraFrameReader reader;
    std::vector<std::uint8_t> buffer;
};

TEST(CameraPictures, MatchWhatTheSeparateConversionsMade) {
    struct Row {
        const char* what;
        Link link;
        int width = 0, height = 0;
    };
    const Row rows[] = {
        {"H.264 1920x1080", Link::h264, 1920, 1080},
        {"H.264 1280x720", Link::h264, 1280, 720},
        {"H.264 1001x601, letterboxed", Link::h264, 1001, 601},
        {"HEVC 1920x1080", Link::hevc, 1920, 1080},
        {"HEVC 1280x720", Link::hevc, 1280, 720},
        {"HEVC 1001x601, letterboxed", Link::hevc, 1001, 601},
        {"raw 1920x1080", Link::raw, 1920, 1080},
        {"raw 1280x720", Link::raw, 1280, 720},
        {"raw 1001x601, letterboxed", Link::raw, 1001, 601},
        {"the held frame again on the third tick, as it was converted", Link::resend},
        {"black once serving stops", Link::black},
    };
    for (const auto form : {PictureForm{PixelFormat::yuyv, 1920, 1080}, PictureForm{PixelFormat::yuv420p, 1920, 1080}}) {
        const char* formName = form.format == PixelFormat::yuyv ? " into YUYV" : " into I420";
        RecordingSink sink(form);
        std::unique_ptr<Feed> feed;
        Link feedLink = Link::black;
        PixelBufferRef expected;
        int frame = 0;
        for (const auto& row : rows) {
            const std::string what = row.what + std::string(formName);
            if (row.link == Link::resend) {
                const auto sent = sink.last;
                const int writes = sink.writes;
                feed->scheduler.advance(2 * tick30);
                EXPECT_EQ(sink.writes, writes) << what;
                feed->scheduler.advance(tick30);
                EXPECT_EQ(sink.writes, writes + 1) << what;
                EXPECT_EQ(sink.last, sent) << what << ": the same picture, not a new conversion";
            } else if (row.link == Link::black) {
                feed->writer.endFrameServing();
                feed->scheduler.advance(tick30);
                expected = referenceBlack(form);
            } else {
                if (!feed || feedLink != row.link) {
                    feed.reset();
                    feed = std::make_unique<Feed>(row.link, sink);
                    feedLink = row.link;
                    ASSERT_TRUE(test::waitUntil([&] { return feed->writer.activeClientCount() == 2; }));
                }
                const auto source = test::testPattern(row.width, row.height, ++frame);
                feed->writer.enqueuePublish(source, 30);
                feed->writer.waitUntilPublished();
                PixelBufferRef linked = source;
                if (row.link != Link::raw) {
                    const auto result = feed->reader.pollFrame(feed->buffer.data(), std::int64_t(feed->buffer.size()));
                    ASSERT_EQ(result.kind, VirtualCameraPollResult::Kind::decodedFrame) << what;
                    linked = result.pixelBuffer;
                }
                expected = referencePicture(linked, form);
                const auto before = sink.last;
                for (int tick = 0; tick < 3 && sink.last == before; ++tick) feed->scheduler.advance(tick30);
                ASSERT_NE(sink.last, before) << what;
            }
            ASSERT_TRUE(sink.last) << what;
            const auto psnr = planePsnr(*sink.last, *expected);
            for (std::size_t plane = 0; plane < 3; ++plane)
                EXPECT_GT(psnr[plane], 40.0) << what << ", plane " << "YUV"[plane];
        }
    }
}

} // namespace
