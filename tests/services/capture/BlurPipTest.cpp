// The capture controller's blur rectangles and masks, the picture-in-picture feed through a
// recording window (the window itself belongs to the frame overlay's windows), and pause without a
// preview, on the manual clock.
#include "FakeCaptureAppState.h"

#include "platform/foundation/ManualScheduler.h"
#include "services/capture/PartialScreenCaptureController.h"
#include "services/capture/PipWindowBase.h"

#include <gtest/gtest.h>

#include <QPainterPath>

#include <chrono>

using namespace orvessa;
using namespace orvessa::test;

namespace {
using Rects = std::vector<RectL>;

// Records what the controller does with its picture-in-picture window.
class RecordingPipWindow final : public PipWindowBase, public PipContentViewBase {
public:
    RecordingPipWindow(PipWindowParameters parameters, std::vector<std::string>& log)
        : parameters(std::move(parameters)), log(log) {}
    ~RecordingPipWindow() override { log.push_back("destroyed"); }

    PipContentViewBase* contentView() override { return this; }
    RectD contentBounds() const override { return {0, 0, 320, 180}; }
    void updateAspectRatio(double ratio) override { log.push_back("updateAspectRatio(" + std::to_string(ratio) + ")"); }
    void orderFrontRegardless() override { log.push_back("orderFrontRegardless"); }
    void orderOut() override { log.push_back("orderOut"); }

    void setContents(PixelBufferRef picture) override {
        contents = std::move(picture);
        log.push_back(contents ? "setContents" : "setContents(none)");
    }
    void setBlurVisible(bool visible) override { log.push_back(visible ? "setBlurVisible(1)" : "setBlurVisible(0)"); }
    void setBlurMask(std::optional<QPainterPath> path) override {
        mask = path;
        log.push_back(path && path->isEmpty() ? "setBlurMask(empty)" : "setBlurMask");
    }
    void clearBlurMask() override {
        mask.reset();
        log.push_back("clearBlurMask");
    }
    void setPaused(bool paused) override { log.push_back(paused ? "setPaused(1)" : "setPaused(0)"); }

    PipWindowParameters parameters;
    std::vector<std::string>& log;
    PixelBufferRef contents;
    std::optional<QPainterPath> mask;
};

class CountingController final : public PartialScreenCaptureController {
public:
    explicit CountingController(DisplayList& displays) : PartialScreenCaptureController(displays) {}
    void refreshCameraFrameWithCurrentEffects() override { ++cameraRefreshes; }
    int cameraRefreshes = 0;
};

class BlurAndPip : public testing::Test {
protected:
    // A run without a preview window and without a stream: the rectangle is set, the first blur
    // update has gone through.
    BlurAndPip() {
        controller->setAppState(&state);
        controller->setDisplayID(1);
        controller->updateCaptureRect(RectL(100, 100, 800, 450));
        controller->setPipWindowFactory([this](PipWindowParameters parameters) {
            auto window = std::make_unique<RecordingPipWindow>(std::move(parameters), log);
            windows.push_back(window.get());
            return window;
        });
        scheduler.advance(0.02);
    }
    // The stop's background task lets go of the controller once it has posted its last step.
    ~BlurAndPip() override {
        controller->stopCapture();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (controller.use_count() > 1 && std::chrono::steady_clock::now() < deadline) scheduler.advance(0.3);
    }
    RecordingPipWindow& pip() { return *windows.back(); }
    std::vector<std::string> take() { return std::exchange(log, {}); }

    ManualScheduler scheduler;
    FakeDisplayList displays{FakeDisplayList::single(1, 1440, 900, 1.0)};
    FakeCaptureAppState state;
    std::shared_ptr<CountingController> controller = std::make_shared<CountingController>(displays);
    std::vector<std::string> log;
    std::vector<RecordingPipWindow*> windows;
};
} // namespace

TEST(BlurMask, RectanglesBecomeGrownRoundedAreasOfTheViewOrTheWholePicture) {
    FakeDisplayList displays(FakeDisplayList::single(1, 1440, 900, 1.0));
    auto controller = PartialScreenCaptureController::create(displays);
    const RectL capture(100, 100, 800, 450);
    const RectD view{0, 0, 1600, 900};
    struct Case {
        const char* name;
        std::optional<Rects> rects;
        std::optional<QRectF> area; // nothing: the whole picture blurred; empty: nothing blurred
    };
    const Case cases[] = {
        {"the worked example", Rects{{500, 300, 600, 400}}, QRectF(795, 395, 805, 505)},
        {"one rectangle holds the capture", Rects{{10, 10, 400, 300}, {0, 0, 1000, 600}}, std::nullopt},
        {"partly inside: only its inside, grown, within the view", Rects{{850, 500, 200, 200}}, QRectF(1495, 795, 105, 105)},
        {"outside the capture", Rects{{0, 0, 50, 50}}, QRectF()},
        {"an empty list", Rects{}, QRectF()},
        {"nothing to blur", std::nullopt, QRectF()},
    };
    for (const auto& c : cases) {
        const auto mask = controller->blurMask(c.rects, capture, view);
        ASSERT_EQ(mask.has_value(), c.area.has_value()) << c.name;
        if (!mask) continue;
        EXPECT_EQ(mask->boundingRect(), *c.area) << c.name;
    }
    // Rounded with radius 5: the corner of the area is not in it, a point 5 inside is.
    const auto example = controller->buildBlurMaskPath({{500, 300, 600, 400}}, capture, view);
    ASSERT_TRUE(example);
    EXPECT_FALSE(example->contains(QPointF(795.3, 395.3)));
    EXPECT_TRUE(example->contains(QPointF(800, 400)));
    EXPECT_FALSE(controller->buildBlurMaskPath({{0, 0, 50, 50}}, capture, view)) << "no area: no path";
}

TEST(BlurRectangles, UpdatesWithin16MillisecondsWaitAndTheNewestWins) {
    ManualScheduler scheduler;
    FakeDisplayList displays(FakeDisplayList::single(1, 1440, 900, 1.0));
    FakeCaptureAppState state;
    state.blurApps = true;
    state.blurred = {BlurredApp("mail", true)};
    auto controller = std::make_shared<CountingController>(displays);
    controller->setAppState(&state);
    // Within 16 ms of the controller's creation: held until the 16 ms end.
    scheduler.advance(0.005);
    controller->updateBlurRects(Rects{{1, 1, 1, 1}});
    scheduler.advance(0.005);
    controller->updateBlurRects(Rects{{2, 2, 2, 2}});
    EXPECT_FALSE(controller->lastBlurRects());
    scheduler.advance(0.006);
    EXPECT_EQ(controller->lastBlurRects(), (Rects{{2, 2, 2, 2}}));
    EXPECT_EQ(controller->cameraRefreshes, 1) << "the camera picture is rendered again with them";
    // The tracker's notification: an empty list means nothing to blur.
    scheduler.advance(0.02);
    NotificationCenter::defaultCenter().post("WindowTrackerVisibleRectsDidUpdate", nullptr, {{"visibleRects", Rects{}}});
    EXPECT_EQ(controller->lastBlurRects(), std::nullopt);
    scheduler.advance(0.01);
    NotificationCenter::defaultCenter().post("WindowTrackerVisibleRectsDidUpdate", nullptr, {{"visibleRects", Rects{{3, 3, 3, 3}}}});
    EXPECT_EQ(controller->lastBlurRects(), std::nullopt);
    scheduler.advance(0.006);
    EXPECT_EQ(controller->lastBlurRects(), (Rects{{3, 3, 3, 3}}));
    // Without application blurring there is no camera re-render to ask for.
    state.blurApps = false;
    scheduler.advance(0.02);
    controller->updateBlurRects(Rects{{4, 4, 4, 4}});
    EXPECT_EQ(controller->lastBlurRects(), (Rects{{4, 4, 4, 4}}));
    EXPECT_EQ(controller->cameraRefreshes, 3) << "one for each update accepted while blurring applications";
    // The stop forgets the rectangles and what waits.
    scheduler.advance(0.001);
    controller->updateBlurRects(Rects{{5, 5, 5, 5}});
    controller->stopCapture();
    scheduler.advance(0.1);
    EXPECT_EQ(controller->lastBlurRects(), std::nullopt);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (controller.use_count() > 1 && std::chrono::steady_clock::now() < deadline) scheduler.advance(0.3);
}

TEST_F(BlurAndPip, ThePipWindowOpensAtItsRememberedPlaceAndWidthAndReportsChanges) {
    controller->setPipWindowVisible(true);
    controller->setPipWindowVisible(true);
    scheduler.runPending();
    ASSERT_EQ(windows.size(), 1u) << "showing twice makes one window";
    // 16 points inside the top-right corner of the display: (1440 - 320 - 16, 900 - 320 / (16 / 9) - 16).
    EXPECT_EQ(pip().parameters.origin, (PointD{1104, 704}));
    EXPECT_DOUBLE_EQ(pip().parameters.width, 320);
    EXPECT_DOUBLE_EQ(pip().parameters.aspectRatio, 800.0 / 450.0);
    EXPECT_EQ(pip().parameters.displayID, 1u);
    EXPECT_EQ(take(), (std::vector<std::string>{"orderFrontRegardless"}));

    pip().parameters.onMove({40, 50});
    pip().parameters.onResize(400);
    EXPECT_EQ(state.pipOrigins.at(1), (PointD{40, 50}));
    EXPECT_DOUBLE_EQ(state.pipWidth, 400);
    EXPECT_EQ(state.saves, 2);

    // The close button drops the window once its handler has returned; the setting stays on.
    state.pip = true;
    pip().parameters.onClose();
    EXPECT_TRUE(controller->pipWindow());
    scheduler.runPending();
    EXPECT_FALSE(controller->pipWindow());
    EXPECT_EQ(take(), (std::vector<std::string>{"orderOut", "destroyed"}));
    EXPECT_TRUE(state.pip);

    // The next window opens where the last one was, at its width.
    controller->setPipWindowVisible(true);
    scheduler.runPending();
    EXPECT_EQ(pip().parameters.origin, (PointD{40, 50}));
    EXPECT_DOUBLE_EQ(pip().parameters.width, 400);
    take();
    // A new capture rectangle sets its aspect; frames reach it; the stop orders it out.
    controller->updateCaptureRect(RectL(0, 0, 400, 0.5));
    scheduler.runPending();
    controller->handleSampleBuffer(PixelBuffer::create(64, 36, PixelFormat::bgra));
    scheduler.runPending();
    EXPECT_TRUE(pip().contents);
    controller->stopCapture();
    EXPECT_EQ(take(), (std::vector<std::string>{"updateAspectRatio(400.000000)", "setContents", "orderOut", "destroyed"}));
}

TEST_F(BlurAndPip, RectangleUpdatesMaskThePipPictureUnlessTheWholePictureIsBlurred) {
    controller->setPipWindowVisible(true);
    scheduler.runPending();
    take();
    scheduler.advance(0.02);
    controller->updateBlurRects(Rects{{500, 300, 600, 400}});
    scheduler.runPending();
    ASSERT_TRUE(pip().mask);
    // The capture rectangle on the 320 x 180 view: a scale of 0.4.
    EXPECT_EQ(pip().mask->boundingRect(), QRectF(155, 75, 165, 105));
    scheduler.advance(0.02);
    controller->updateBlurRects(Rects{{0, 0, 2000, 2000}});
    scheduler.runPending();
    EXPECT_EQ(take(), (std::vector<std::string>{"setBlurMask", "clearBlurMask"}));
    scheduler.advance(0.02);
    controller->updateBlurRects(std::nullopt);
    scheduler.runPending();
    EXPECT_EQ(take(), (std::vector<std::string>{"setBlurMask(empty)"}));
    // Whole-picture blur: the masks stay as they are.
    controller->updateBlur(true);
    scheduler.advance(0.02);
    controller->updateBlurRects(Rects{{500, 300, 600, 400}});
    scheduler.runPending();
    EXPECT_TRUE(take().empty());
    // A run without a preview shows or hides no blurred copy of its own.
    controller->updateBlurMode();
    scheduler.runPending();
    EXPECT_TRUE(take().empty());
}

TEST_F(BlurAndPip, PausingWithoutAPictureIsUndone) {
    state.paused = true;
    testing::internal::CaptureStdout();
    controller->togglePause();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Warning: No frame available to pause. Reverting pause state.\n");
    EXPECT_EQ(state.paused, false);
    EXPECT_FALSE(controller->isPaused());
}

TEST_F(BlurAndPip, PausingKeepsThePipPictureAndItsBlurUntilTheResume) {
    controller->setPipWindowVisible(true);
    controller->handleSampleBuffer(PixelBuffer::create(64, 36, PixelFormat::bgra));
    scheduler.runPending();
    ASSERT_TRUE(controller->lastContents());
    take();
    state.paused = true;
    controller->togglePause();
    EXPECT_TRUE(controller->isPaused());
    scheduler.runPending();
    EXPECT_EQ(take(), (std::vector<std::string>{"setPaused(1)"}));
    // Frames are dropped, and the blur of the shown picture stays.
    const auto shown = pip().contents;
    controller->handleSampleBuffer(PixelBuffer::create(64, 36, PixelFormat::bgra));
    scheduler.advance(0.02);
    controller->updateBlurRects(Rects{{500, 300, 600, 400}});
    scheduler.runPending();
    EXPECT_EQ(pip().contents, shown);
    EXPECT_TRUE(take().empty());
    state.paused = false;
    controller->togglePause();
    scheduler.advance(0.02);
    EXPECT_FALSE(controller->isPaused());
    EXPECT_EQ(take(), (std::vector<std::string>{"setPaused(0)", "setBlurMask(empty)"}));
}
