// Frame handling without an X server: the camera picture's size and placement, its pool and drop
// log, the source copy and the re-render, the preview sharpening and the camera blur mask.
#include "FakeCaptureAppState.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/ManualScheduler.h"
#include "platform/video/ColorConversion.h"
#include "services/capture/PartialScreenCaptureController.h"
#include "support/VideoCheck.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace orvessa;
using namespace orvessa::test;

namespace {
// A controller whose camera frames the test collects instead of the frame writer, in the form the
// test chooses.
class RenderingController : public PartialScreenCaptureController {
public:
    explicit RenderingController(DisplayList& displays) : PartialScreenCaptureController(displays) {}
    using PartialScreenCaptureController::applyCameraEffects;
    using PartialScreenCaptureController::cameraBlurMaskImage;
    using PartialScreenCaptureController::cameraBuffer;
    using PartialScreenCaptureController::lastBlurRects_;
    using PartialScreenCaptureController::renderCameraBuffer;

    struct Published {
        PixelBufferRef buffer;
        int frameRate;
    };
    std::vector<Published> published;
    PixelFormat format = PixelFormat::bgra;

    void publishCameraFrame(const PixelBufferRef& buffer, int frameRate) override { published.push_back({buffer, frameRate}); }
    PixelFormat cameraPixelFormat() const override { return format; }
};

// An opaque grey picture with a vertical edge: `left` before column `edge`, `right` from it on.
PixelBufferRef edgePicture(int width, int height, int edge, std::uint8_t left = 40, std::uint8_t right = 210) {
    auto picture = PixelBuffer::create(width, height, PixelFormat::bgra);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            auto* p = picture->baseAddress() + std::size_t(y) * picture->bytesPerRow() + 4 * x;
            p[0] = p[1] = p[2] = x < edge ? left : right;
            p[3] = 255;
        }
    return picture;
}

std::uint8_t grey(const PixelBuffer& picture, int x, int y) {
    return picture.baseAddress()[std::size_t(y) * picture.bytesPerRow() + 4 * x + 1];
}

bool samePixels(const PixelBuffer& a, const PixelBuffer& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.baseAddress() + std::size_t(y) * a.bytesPerRow(), b.baseAddress() + std::size_t(y) * b.bytesPerRow(),
                        std::size_t(a.width()) * 4) != 0)
            return false;
    return true;
}

PixelBufferRef asBgra(const PixelBuffer& picture) {
    auto bgra = PixelBuffer::create(picture.width(), picture.height(), PixelFormat::bgra);
    ColorConverter().convert(picture, *bgra);
    return bgra;
}

class CameraRendering : public testing::Test {
protected:
    void SetUp() override {
        controller = std::make_shared<RenderingController>(displays);
        controller->setAppState(&state);
    }
    ManualScheduler scheduler;
    FakeDisplayList displays{FakeDisplayList::single(1, 1920, 1080, 1.0)};
    FakeCaptureAppState state;
    std::shared_ptr<RenderingController> controller;
};
} // namespace

TEST(CameraPicture, SizeAndPlacementFollowTheQualityCap) {
    using Q = CameraOutputQuality;
    struct Case {
        int w, h;
        Q quality;
        CameraPictureLayout layout;
    };
    const Case cases[] = {
        // Not 16:9 (1.795): 888.75 rows round to 889; the picture moves down 4.375 → 4 (even) rows.
        {1580, 880, Q::balanced, {1580, 889, {0, 4, 1580, 880}}},
        {1580, 880, Q::min, {1280, 720, {0, 4, 1280, 713}}},
        {3840, 2160, Q::min, {1280, 720, {0, 0, 1280, 720}}},
        {3840, 2160, Q::balanced, {1920, 1080, {0, 0, 1920, 1080}}},
        {3840, 2160, Q::max, {3840, 2160, {0, 0, 3840, 2160}}},
        {1920, 1080, Q::min, {1280, 720, {0, 0, 1280, 720}}},
        // Portrait: scaled by 0.54 with 690 columns of black each side; unscaled with max, 1277.78 → 1278.
        {1000, 2000, Q::balanced, {1920, 1080, {690, 0, 540, 1080}}},
        {1000, 2000, Q::max, {3556, 2000, {1278, 0, 1000, 2000}}},
        {100, 100, Q::min, {178, 100, {38, 0, 100, 100}}},
        {100, 100, Q::balanced, {178, 100, {38, 0, 100, 100}}},
        {100, 100, Q::max, {178, 100, {38, 0, 100, 100}}},
        {1, 1, Q::balanced, {2, 1, {0, 0, 1, 1}}},
        {0, 100, Q::balanced, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PartialScreenCaptureController::cameraPictureLayout(c.w, c.h, c.quality), c.layout)
            << c.w << "x" << c.h << " " << rawValue(c.quality);
}

TEST_F(CameraRendering, TheSourceSitsBetweenBlackBarsInEitherForm) {
    // 600 × 400 → 711 × 400, the picture at column 56 (55.56 rounded to even).
    const auto source = gradientPattern(600, 400);
    for (const auto format : {PixelFormat::yuv420p, PixelFormat::bgra}) {
        for (const bool sharpen : {false, true}) {
            auto buffer = controller->renderCameraBuffer(source, 600, 400, sharpen, format);
            ASSERT_TRUE(buffer);
            EXPECT_EQ(buffer->pixelFormat(), format);
            ASSERT_EQ(buffer->width(), 711);
            ASSERT_EQ(buffer->height(), 400);
            const auto bgra = asBgra(*buffer);
            EXPECT_GT(psnr(*bgra, 56, 0, *source, 600, 400), 40.0) << "sharpen " << sharpen;
            // Sharpening stays inside the picture: the bars beside it are pure black.
            for (int x : {0, 54, 55, 656, 710})
                for (int y : {0, 200, 399}) EXPECT_LE(grey(*bgra, x, y), 1) << x << "," << y << " sharpen " << sharpen << " yuv " << (format == PixelFormat::yuv420p);
            EXPECT_GT(grey(*bgra, 56, 200), 20);
        }
    }
}

TEST_F(CameraRendering, TheNinthBufferIsRefusedAndDropsAreLoggedAtTheFirstAndEverySixtieth) {
    std::vector<std::string> lines;
    Log::Capture capture([&](LogLevel level, const std::string&, const std::string& message) {
        if (level == LogLevel::error) lines.push_back(message);
    });
    std::vector<PixelBufferRef> held;
    for (int i = 0; i < 8; ++i) held.push_back(controller->cameraBuffer(178, 100, PixelFormat::yuv420p));
    for (int i = 0; i < 121; ++i) EXPECT_FALSE(controller->cameraBuffer(178, 100, PixelFormat::yuv420p));
    EXPECT_EQ(controller->cameraPoolDrops(), 121);
    EXPECT_EQ(lines, (std::vector<std::string>{"camera buffer pool exhausted, dropping frame (total 1)",
                                               "camera buffer pool exhausted, dropping frame (total 61)",
                                               "camera buffer pool exhausted, dropping frame (total 121)"}));
    held.pop_back();
    EXPECT_TRUE(controller->cameraBuffer(178, 100, PixelFormat::yuv420p)) << "one given back, one to be had";
}

TEST_F(CameraRendering, CameraFramesArePublishedAsTheyArriveAndReRenderedFromTheLatest) {
    state.camera = true;
    state.fps = 24;
    controller->setAppState(&state);
    const auto first = gradientPattern(320, 180), second = testPattern(320, 180, 3);
    first->setPresentationTime(1234);
    // Published on the capture queue (here the test's thread) as the frame arrives.
    controller->handleSampleBuffer(first);
    ASSERT_EQ(controller->published.size(), 1u);
    EXPECT_EQ(controller->published[0].frameRate, 24);
    EXPECT_EQ(controller->published[0].buffer->width(), 320) << "16:9 already: no bars, no scaling";
    EXPECT_EQ(controller->published[0].buffer->presentationTime(), 1234u) << "the capture time travels along";
    scheduler.runPending();
    EXPECT_EQ(controller->lastContents(), controller->published[0].buffer);

    scheduler.advance(0.05);
    controller->handleSampleBuffer(second);
    scheduler.runPending();
    ASSERT_EQ(controller->published.size(), 2u);

    // A live frame came 0.05 s ago: no re-render.
    controller->refreshCameraFrameWithCurrentEffects();
    scheduler.runPending();
    EXPECT_EQ(controller->published.size(), 2u);

    // The whole picture blurred on a still screen: the latest frame again, blurred.
    scheduler.advance(0.2);
    controller->updateBlur(true);
    scheduler.runPending();
    ASSERT_EQ(controller->published.size(), 3u);
    EXPECT_FALSE(samePixels(*controller->published[2].buffer, *controller->published[1].buffer));
    const auto blurredSecond = controller->renderCameraBuffer(controller->applyCameraEffects(second), 320, 180, true, PixelFormat::bgra);
    EXPECT_TRUE(samePixels(*controller->published[2].buffer, *blurredSecond)) << "the latest frame, blurred";

    // Not while mirroring has stopped, nor after the stop cleared the copy.
    state.mirroring = false;
    scheduler.advance(0.2);
    controller->refreshCameraFrameWithCurrentEffects();
    scheduler.runPending();
    EXPECT_EQ(controller->published.size(), 3u);
}

TEST_F(CameraRendering, WithTheCameraOffFramesAreSharpenedForThePreviewAndNothingIsPublished) {
    const auto frame = edgePicture(64, 36, 32);
    controller->handleSampleBuffer(frame);
    scheduler.runPending();
    EXPECT_TRUE(controller->published.empty());
    const auto shown = controller->lastContents();
    ASSERT_TRUE(shown);
    EXPECT_NE(shown, frame) << "the stream's buffer is not held";
    auto expected = PixelBuffer::create(64, 36, PixelFormat::bgra);
    ImageFilters().unsharpMask(*frame, *expected, 0.5);
    EXPECT_TRUE(samePixels(*shown, *expected));
    EXPECT_LT(grey(*shown, 31, 10), 40) << "the edge overshoots";
}

TEST_F(CameraRendering, BlurMaskCoversTheGrownRoundedRectanglesInsideTheCaptureRectangle) {
    controller->updateCaptureRect(RectL(100, 100, 200, 100));
    // (150, 120, 40, 30) inside: pixels 50…90 × 20…50 from the bottom, grown by 5 → columns 45…94,
    // rows 45…84 from the top.
    const std::vector<RectL> rects{RectL(150, 120, 40, 30)};
    const auto mask = controller->cameraBlurMaskImage(rects, 200, 100);
    ASSERT_TRUE(mask);
    auto at = [&](int x, int y) { return mask->pixels[std::size_t(y) * 200 + x]; };
    EXPECT_EQ(at(70, 65), 255);
    for (auto [x, y] : {std::pair{45, 65}, {94, 65}, {70, 45}, {70, 84}}) EXPECT_EQ(at(x, y), 255) << x << "," << y;
    for (auto [x, y] : {std::pair{44, 65}, {95, 65}, {70, 44}, {70, 85}}) EXPECT_EQ(at(x, y), 0) << x << "," << y;
    EXPECT_LT(at(45, 45), 255) << "rounded corner";
    EXPECT_EQ(controller->cameraBlurMaskImage(rects, 200, 100), mask) << "cached for the same rectangles";

    // Rectangles all outside the capture rectangle: nothing is blurred.
    const auto outside = controller->cameraBlurMaskImage({RectL(0, 0, 50, 50), RectL(400, 100, 20, 20)}, 200, 100);
    ASSERT_TRUE(outside);
    EXPECT_TRUE(std::all_of(outside->pixels.begin(), outside->pixels.end(), [](std::uint8_t v) { return v == 0; }));
}

TEST_F(CameraRendering, ChosenAppsAreBlurredThroughTheMaskOnly) {
    controller->updateCaptureRect(RectL(100, 100, 200, 100));
    const auto frame = edgePicture(200, 100, 70);
    controller->lastBlurRects_ = std::vector<RectL>{RectL(150, 120, 40, 30)};
    // Nothing is blurred unless the setting is on and an enabled app is chosen.
    EXPECT_EQ(controller->applyCameraEffects(frame), frame);
    state.blurApps = true;
    state.blurred = {BlurredApp("org.example.Mail", false)};
    EXPECT_EQ(controller->applyCameraEffects(frame), frame);
    state.blurred.push_back(BlurredApp("org.example.Bank", true));
    const auto out = controller->applyCameraEffects(frame);
    ASSERT_NE(out, frame);
    // Inside the mask (rows 45…84) the edge at column 70 is soft; above it, sharp.
    EXPECT_GT(grey(*out, 66, 65), 60);
    EXPECT_LT(grey(*out, 74, 65), 190);
    EXPECT_EQ(grey(*out, 66, 10), 40);
    EXPECT_EQ(grey(*out, 74, 10), 210);
}
