// The preview window with Qt's offscreen platform: how it is built, what it shows and where it goes
// when the rectangle, the parking setting, the output or the display change.
#include "FakeCaptureAppState.h"

#include "platform/foundation/ManualScheduler.h"
#include "services/capture/OffscreenWindow.h"
#include "services/capture/PartialScreenCaptureController.h"
#include "support/QtApplication.h"
#include "support/VideoCheck.h"

#include <gtest/gtest.h>

#include <QImage>

#include <chrono>
#include <cstring>
#include <thread>

using namespace orvessa;
using namespace orvessa::test;

namespace {
// The display at the root's origin, with a 30-point panel along its top; a second one right of it.
// The offscreen platform puts a 2-point frame around windows with a title bar, so window frames are
// 4 points larger than their content.
const PreviewScreen mainScreen{1, RectC(0, 0, 1920, 1080), RectC(0, 0, 1920, 1050), 1.0};
const PreviewScreen sideScreen{2, RectC(1920, 0, 1280, 1080), RectC(1920, 0, 1280, 1080), 1.0};

class PreviewController : public PartialScreenCaptureController {
public:
    explicit PreviewController(DisplayList& displays) : PartialScreenCaptureController(displays) {}
    std::vector<PreviewScreen> attached{mainScreen};
    std::vector<PreviewScreen> screens() const override { return attached; }
};

class PreviewWindowTest : public testing::Test {
protected:
    void SetUp() override {
        qtApplication();
        controller = std::make_shared<PreviewController>(displays);
        controller->setAppState(&state);
        controller->setDisplayID(1);
    }
    // The stop's background task lets go of the controller once it has posted its last step.
    void TearDown() override {
        controller->stopCapture();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (controller.use_count() > 1 && std::chrono::steady_clock::now() < deadline) {
            run();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Runs Qt's events and the main queue for `seconds`, in steps of 10 ms (so that the window
    // system's answers arrive as promptly as a window manager's would).
    void run(double seconds = 0) {
        for (double done = 0;; done += 0.01) {
            QCoreApplication::processEvents();
            scheduler.runPending();
            QCoreApplication::processEvents();
            if (done >= seconds) break;
            scheduler.advance(0.01);
        }
    }
    // The preview of a run whose first picture has come.
    void start(RectL rect) {
        controller->updateCaptureRect(rect);
        controller->showPreview();
        if (!state.camera) controller->handleSampleBuffer(gradientPattern(int(rect.width), int(rect.height)));
        run(1.0); // the aspect update, the picture and the placement settle
    }
    OffscreenWindow& window() { return *controller->previewWindow(); }
    // Parked: centred on the display, the frame's bottom row on its top row. The offscreen platform
    // moves a frame whose content would start above the screen down by its 2-point border, as a
    // window manager may clamp it; the controller keeps what it was given.
    void expectParked(double width, double height) {
        const auto frame = controller->previewWindowFrame();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->x, (1920 - width) / 2);
        EXPECT_GE(frame->y, 1077);
        EXPECT_LE(frame->y, 1079);
        EXPECT_EQ(frame->width, width);
        EXPECT_EQ(frame->height, height);
        EXPECT_EQ(controller->lastProgrammaticFrame(), frame);
    }
    // Moves the window as a user would, after the placement has settled.
    void userMove(QPoint topLeft) {
        window().move(topLeft);
        run();
    }

    ManualScheduler scheduler;
    FakeDisplayList displays{FakeDisplayList::single(1, 1920, 1080, 1.0)};
    FakeCaptureAppState state;
    std::shared_ptr<PreviewController> controller;
};
} // namespace

TEST_F(PreviewWindowTest, BuiltWithTheTitleNoCloseButtonAndNoFocusCentredInTheVisibleFrame) {
    state.title = "Team Preview";
    start(RectL(100, 100, 800, 450));
    ASSERT_TRUE(controller->previewWindow());
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(window().windowTitle(), "Team Preview");
    EXPECT_TRUE(window().windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_FALSE(window().windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(window().testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(window().size(), QSize(800, 450)) << "one point per point";
    // The frame centred in the visible frame: (558, 298) from the bottom-left; the content at
    // (560, 330) from the top.
    EXPECT_EQ(window().geometry(), QRect(560, 330, 800, 450));
    EXPECT_EQ(controller->lastProgrammaticFrame(), RectC(558, 298, 804, 454));
    window().close();
    EXPECT_TRUE(window().isVisible()) << "the window cannot be closed";

    controller->stopCapture();
    EXPECT_FALSE(controller->previewWindow());
    EXPECT_FALSE(controller->lastProgrammaticFrame());
}

TEST_F(PreviewWindowTest, WithoutTitleBarTheWindowIsFramelessAndUntitled) {
    controller->updateHideTitleBar(true);
    start(RectL(0, 0, 400, 300));
    EXPECT_TRUE(window().windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window().windowTitle().isEmpty());
}

TEST_F(PreviewWindowTest, ShowsEachFrameSharpenedAndStretchedToTheWindowFromTheFirstOn) {
    controller->updateCaptureRect(RectL(0, 0, 320, 180));
    controller->showPreview();
    run(1.0);
    ASSERT_TRUE(controller->previewWindow());
    EXPECT_FALSE(window().isVisible()) << "shown before there is a picture: black";
    const auto frame = gradientPattern(320, 180);
    controller->handleSampleBuffer(frame);
    run();
    EXPECT_TRUE(window().isVisible());
    ASSERT_TRUE(window().contents());
    EXPECT_EQ(window().contents(), controller->lastContents());
    const QImage shown = window().grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), QSize(320, 180));
    auto bgra = PixelBuffer::create(320, 180, PixelFormat::bgra);
    for (int y = 0; y < 180; ++y) std::memcpy(bgra->baseAddress() + std::size_t(y) * bgra->bytesPerRow(), shown.constScanLine(y), 320 * 4);
    EXPECT_GT(psnr(*bgra, *frame, 320, 180), 40.0);

    // A larger window stretches the picture; a YUV picture is converted when painted.
    window().resize(640, 360);
    auto yuv = PixelBuffer::create(320, 180, PixelFormat::yuv420p);
    std::memset(yuv->baseAddress(0), 81, std::size_t(yuv->bytesPerRow(0)) * 180);   // BT.709 red:
    std::memset(yuv->baseAddress(1), 90, std::size_t(yuv->bytesPerRow(1)) * 90);    // Y 81, U 90, V 240
    std::memset(yuv->baseAddress(2), 240, std::size_t(yuv->bytesPerRow(2)) * 90);
    window().setContents(yuv);
    const QColor centre = window().grab().toImage().pixelColor(320, 180);
    EXPECT_GT(centre.red(), 230);
    EXPECT_LT(centre.green(), 30);
}

TEST_F(PreviewWindowTest, ParkedAboveTheTopEdgeAndKeptThereThroughSizeUpdates) {
    state.hidePreview = true;
    start(RectL(0, 0, 800, 450));
    expectParked(804, 454);
    controller->updateCaptureRect(RectL(0, 0, 640, 360));
    run(0.3);
    expectParked(644, 364);
    EXPECT_FALSE(controller->hasCustomPreviewPosition());
}

TEST_F(PreviewWindowTest, AMovedWindowKeepsItsCentreThroughSizeUpdatesElseItIsRecentred) {
    start(RectL(0, 0, 800, 450));
    // Without a move a new rectangle re-centres the window.
    controller->updateCaptureRect(RectL(0, 0, 640, 360));
    run(0.3);
    EXPECT_EQ(window().geometry(), QRect(640, 375, 640, 360));
    EXPECT_FALSE(controller->hasCustomPreviewPosition());

    run(1.0);
    userMove(QPoint(100, 100));
    controller->updateCaptureRect(RectL(0, 0, 800, 450));
    run(0.3);
    EXPECT_TRUE(controller->hasCustomPreviewPosition());
    // The moved frame's centre (422, 282) stays; the new size spreads around it.
    EXPECT_EQ(window().geometry(), QRect(22, 57, 800, 450));
    EXPECT_EQ(controller->getPreviewScreen()->displayID, 1u);

    // Parking forgets the position: brought back, the window is centred again.
    state.hidePreview = true;
    controller->updatePreviewWindowPosition();
    run();
    EXPECT_FALSE(controller->hasCustomPreviewPosition());
    run(1.0);
    expectParked(804, 454);
    state.hidePreview = false;
    controller->updatePreviewWindowPosition();
    run();
    EXPECT_EQ(window().geometry(), QRect(560, 330, 800, 450));
}

TEST_F(PreviewWindowTest, WhereTheWindowManagerPutsANewFrameIsNotAUserMove) {
    start(RectL(0, 0, 800, 450));
    controller->updateCaptureRect(RectL(0, 0, 640, 360));
    run(0.3);
    // The window manager clamps the frame just asked for (as it may with a parked window).
    window().move(window().pos() + QPoint(0, 25));
    run();
    EXPECT_EQ(controller->lastProgrammaticFrame(), controller->previewWindowFrame()) << "the given frame is kept";
    run(1.0);
    controller->updateCaptureRect(RectL(0, 0, 800, 450));
    run(0.3);
    EXPECT_FALSE(controller->hasCustomPreviewPosition());
    EXPECT_EQ(window().geometry(), QRect(560, 330, 800, 450));
}

TEST_F(PreviewWindowTest, TheCameraOutputOrdersTheWindowOutAndBringsTheSameOneBack) {
    start(RectL(0, 0, 800, 450));
    OffscreenWindow* built = controller->previewWindow();
    state.camera = true;
    controller->hidePreviewWindowForVirtualCamera();
    EXPECT_FALSE(built->isVisible());
    EXPECT_EQ(controller->previewWindow(), built);
    state.camera = false;
    state.hidePreview = true;
    controller->showPreviewWindowForVirtualCamera();
    EXPECT_EQ(controller->previewWindow(), built);
    EXPECT_TRUE(built->isVisible());
    run(1.0);
    expectParked(804, 454);
}

TEST_F(PreviewWindowTest, ARunStartedWithTheCameraBuildsTheWindowOnlyWhenTheCameraGoesOff) {
    state.camera = true;
    controller->setAppState(&state);
    start(RectL(0, 0, 800, 450));
    EXPECT_FALSE(controller->previewWindow());
    state.camera = false;
    controller->showPreviewWindowForVirtualCamera();
    ASSERT_TRUE(controller->previewWindow());
    controller->handleSampleBuffer(gradientPattern(800, 450));
    run();
    EXPECT_TRUE(window().isVisible()) << "shown with the first picture";
}

TEST_F(PreviewWindowTest, OpensOnAnotherDisplayAndMovesWhenTheCapturedDisplayChanges) {
    controller->attached = {mainScreen, sideScreen};
    start(RectL(0, 0, 800, 450));
    // Centred on the side display: (1920 + 238, 313) from the bottom-left.
    EXPECT_EQ(controller->previewWindowFrame(), RectC(2158, 313, 804, 454));
    controller->setDisplayID(2);
    controller->repositionPreviewWindowForDisplayChange();
    run();
    EXPECT_EQ(controller->previewWindowFrame(), RectC(558, 298, 804, 454));
    // No screen at all: no window for a new run.
    controller->stopCapture();
    controller->attached.clear();
    controller->showPreview();
    EXPECT_FALSE(controller->previewWindow());
}

namespace {
// What a window shows, as a BGRA picture.
PixelBufferRef shown(QWidget& widget) {
    const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    auto picture = PixelBuffer::create(image.width(), image.height(), PixelFormat::bgra);
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(picture->baseAddress() + std::size_t(y) * picture->bytesPerRow(), image.constScanLine(y),
                    std::size_t(image.width()) * 4);
    return picture;
}

QPainterPath rectPath(QRectF rect) {
    QPainterPath path;
    path.addRect(rect);
    return path;
}
} // namespace

TEST(PreviewBlur, TheBlurredCopyShowsOnlyInsideItsMaskWhichIsYUp) {
    qtApplication();
    OffscreenWindow window(true, QString());
    window.resize(200, 100);
    window.setContents(checkerboard(200, 100, 4));
    const double sharp = brightnessVariance(*shown(window), 0, 0, 200, 100);
    ASSERT_GT(sharp, 10000);
    struct Case {
        const char* name;
        bool visible;
        std::optional<QPainterPath> mask;
        bool bottomBlurred, topBlurred;
    };
    const Case cases[] = {
        {"hidden", false, std::nullopt, false, false},
        {"an empty mask", true, QPainterPath(), false, false},
        {"the lower half (y up)", true, rectPath(QRectF(0, 0, 200, 50)), true, false},
        {"no mask: everywhere", true, std::nullopt, true, true},
    };
    for (const auto& c : cases) {
        window.setBlurVisible(c.visible);
        window.setBlurMask(c.mask);
        const auto picture = shown(window);
        // Rows 10 away from the mask's edge.
        const double top = brightnessVariance(*picture, 0, 0, 200, 40), bottom = brightnessVariance(*picture, 0, 60, 200, 40);
        EXPECT_EQ(bottom < 0.1 * sharp, c.bottomBlurred) << c.name << ": bottom " << bottom;
        EXPECT_EQ(top < 0.1 * sharp, c.topBlurred) << c.name << ": top " << top;
        if (!c.topBlurred) {
            EXPECT_NEAR(top, sharp, 0.05 * sharp) << c.name;
        }
    }
    // The preview's own whole-picture blur and the unmasked copy are one blur, not two.
    const auto once = shown(window);
    window.setPictureBlurred(true);
    EXPECT_EQ(psnr(*shown(window), *once, 200, 100), 99.0);
    window.setBlurVisible(false);
    EXPECT_EQ(psnr(*shown(window), *once, 200, 100), 99.0);
}

TEST(PreviewPause, TheFrozenPictureStaysDimmedUnderThePauseSignAtItsSize) {
    qtApplication();
    OffscreenWindow window(true, QString());
    window.resize(300, 200);
    auto white = PixelBuffer::create(300, 200, PixelFormat::bgra);
    std::memset(white->baseAddress(), 0xFF, white->dataSize());
    window.setContents(white);
    window.setFrozen(true);
    window.setContents(checkerboard(300, 200, 4)); // what comes later does not show
    auto expectSign = [&](QPoint centre) {
        const QImage image = window.grab().toImage();
        // Dimmed by 30 % black; the disc white at 90 % over it; the symbol's left bar black at 80 %.
        EXPECT_NEAR(image.pixelColor(centre + QPoint(-100, 0)).red(), 178, 3);
        EXPECT_NEAR(image.pixelColor(centre + QPoint(0, -50)).red(), 247, 3);
        EXPECT_LT(image.pixelColor(centre + QPoint(-10, 0)).red(), 80);
        EXPECT_GT(image.pixelColor(centre).red(), 200) << "between the bars";
    };
    expectSign({150, 100});
    // A larger window: the frozen picture and the sign keep their size, from the lower-left corner.
    window.resize(400, 300);
    expectSign({150, 200});
    window.setFrozen(false);
    EXPECT_GT(brightnessVariance(*shown(window), 0, 0, 400, 300), 10000);
}

TEST_F(PreviewWindowTest, BlurModeAndTrackerRectanglesReachThePreview) {
    state.blurApps = true;
    state.blurred = {BlurredApp("mail", true)};
    state.visibleRects = std::vector<RectL>{RectL(0, 0, 200, 300)};
    start(RectL(0, 0, 400, 300));
    controller->handleSampleBuffer(checkerboard(400, 300, 4));
    run(0.1);
    EXPECT_TRUE(window().blurVisible());
    ASSERT_TRUE(window().blurMask());
    EXPECT_EQ(window().blurMask()->boundingRect(), QRectF(0, 0, 205, 300)) << "the left half, grown by 5";
    const auto picture = shown(window());
    EXPECT_LT(brightnessVariance(*picture, 0, 0, 190, 300), 1000);
    EXPECT_GT(brightnessVariance(*picture, 220, 0, 180, 300), 10000);

    // Whole-picture blur: the mask is "all" and rectangle updates leave it so.
    controller->updateBlur(true);
    run(0.1);
    EXPECT_FALSE(window().blurMask());
    controller->updateBlurRects(std::vector<RectL>{RectL(0, 0, 10, 10)});
    run(0.1);
    EXPECT_FALSE(window().blurMask());
    controller->updateBlur(false);
    state.blurred = {BlurredApp("mail", false)};
    controller->updateBlurMode();
    run(0.1);
    EXPECT_FALSE(window().blurVisible()) << "application blurring with no enabled application";
}

TEST_F(PreviewWindowTest, PauseFreezesThePreviewAndResumeBringsFramesBack) {
    controller->updateCaptureRect(RectL(0, 0, 400, 300));
    controller->showPreview();
    run(1.0);
    state.paused = true;
    controller->togglePause();
    EXPECT_EQ(state.paused, false) << "no picture yet: the pause is undone";

    controller->handleSampleBuffer(checkerboard(400, 300, 4));
    run();
    state.paused = true;
    controller->togglePause();
    run();
    EXPECT_TRUE(window().isFrozen());
    EXPECT_TRUE(controller->isPaused());
    const auto contents = window().contents();
    controller->handleSampleBuffer(gradientPattern(400, 300));
    run();
    EXPECT_EQ(window().contents(), contents) << "frames are dropped while paused";
    state.paused = false;
    controller->togglePause();
    run();
    EXPECT_FALSE(window().isFrozen());
    controller->handleSampleBuffer(gradientPattern(400, 300));
    run();
    EXPECT_NE(window().contents(), contents);
}
