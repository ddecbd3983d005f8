// The frame moved and resized with the real pointer (xdotool through XTEST) on the test X server
// with openbox: corners, Alt, sides, the display's edge and the minimum, what is stored, a locked
// frame, the capture following during a run; the pointer hidden and shown over every application;
// and raw motion reaching hover only while a presenter pointer is on.
#include "FrameHarness.h"

#include "platform/display/X11DisplayList.h"
#include "platform/input/Cursors.h"
#include "platform/input/InputMonitor.h"
#include "platform/input/PointerTracker.h"
#include "platform/ui/X11Windows.h"
#include "platform/windows/AppIdentity.h"
#include "platform/windows/XEventHub.h"
#include "services/notifications/NotificationManager.h"
#include "state/SessionHarness.h"
#include "support/Process.h"
#include "ui/views/FrameView.h"
#include "ui/windows/FrameBorderWindow.h"
#include "ui/windows/FrameOverlay.h"
#include "ui/windows/OverrideRedirectWindow.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace orvessa;
using namespace orvessa::test;
using namespace std::chrono_literals;

namespace {

// Whether raw pointer motion is selected on the root now, as the server reports it.
bool tracksMotion(const InputMonitor& monitor) {
    const auto kinds = monitor.selectedRawInput();
    return std::find(kinds.begin(), kinds.end(), RawInput::motion) != kinds.end();
}

// The frame on the 3840 x 1080 screen, in display-local points (y up).
const RectL kFrame(400, 200, 800, 450);

class FrameGestureX11 : public testing::Test {
protected:
    void SetUp() override {
        qtApplication();
        std::string error;
        real = X11DisplayList::open(&error);
        ASSERT_TRUE(real) << error;
        snapshot = real->snapshot();
        h = std::make_unique<FrameHarness>(snapshot);
        h->make = [this](DefaultsStore& store, DisplayList& list, NotificationCenter& notifications) {
            AppStateServices services = h->startupServices();
            services.parts = &h->parts;
            services.makeCaptureController = [this](DisplayList& d) {
                auto controller = std::make_shared<RecordingController>(d, log);
                controllers.push_back(controller);
                return controller;
            };
            return std::make_unique<AppState>(store, list, notifications, std::move(services));
        };
        hub = XEventHub::create(h->displays, AppIdentity::shared(), &error);
        ASSERT_TRUE(hub) << error;
        WindowLevels::followDesktop(*hub);
        h->launch();
        h->store->setBool("FrameHintShown", true);
        height = snapshot.displays[0].modeSize.height;
    }
    void TearDown() override {
        if (h && h->state) h->state->stopCapture();
        h.reset();
        hub.reset();
        real.reset();
        processEventsUntil([] { return false; }, 100ms);
    }

    AppState& s() { return *h->state; }
    FrameOverlay& overlay() { return *h->parts.frameOverlay(); }
    bool until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) { return h->until(done, timeout); }
    void settle() { until([] { return false; }, 200ms); }

    void showFrame() {
        s().selectedDisplay = snapshot.displays[0].id;
        s().selectedAspectRatio = *AspectRatio::preset("16:9");
        s().frameRect = kFrame;
        s().createFrameOverlay();
        ASSERT_TRUE(until([&] { return overlay().window()->isVisible() && x11::rootChildOf(overlay().borderWindow()); }));
        settle();
    }
    // The root's y of a display-local y.
    int rootY(double y) const { return int(height - y); }
    // xdotool with `args`, which must succeed; our windows handle the events as they come, as they
    // would for a user (their input shapes follow the frame between the steps).
    void xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        Process run(args);
        until([&] { return !run.running(); }, 20s);
        ASSERT_EQ(run.wait(1s), 0) << run.err();
        settle();
    }
    // Presses at the display-local point, drags by (dx, dy) on the root (y down) and releases.
    void dragFrom(PointD from, int dx, int dy, std::vector<std::string> before = {}, std::vector<std::string> after = {}) {
        const int x = int(from.x), y = rootY(from.y);
        // The pointer stops at the screen's edge.
        auto onScreen = [](int v) { return std::to_string(std::max(0, v)); };
        std::vector<std::string> args = std::move(before);
        for (const std::string& step :
             {std::string("mousemove"), std::to_string(x), std::to_string(y), std::string("sleep"), std::string("0.2"),
              std::string("mousedown"), std::string("1"), std::string("sleep"), std::string("0.1"), std::string("mousemove"),
              onScreen(x + dx / 2), onScreen(y + dy / 2), std::string("sleep"), std::string("0.1"),
              std::string("mousemove"), onScreen(x + dx), onScreen(y + dy), std::string("sleep"),
              std::string("0.1"), std::string("mouseup"), std::string("1")})
            args.push_back(step);
        for (const std::string& step : after) args.push_back(step);
        xdotool(args);
    }
    bool frameIs(const RectL& expected) {
        return until([&] {
            const auto rect = s().frameRect.get();
            return rect && std::abs(rect->x - expected.x) < 0.01 && std::abs(rect->y - expected.y) < 0.01 &&
                   std::abs(rect->width - expected.width) < 0.01 && std::abs(rect->height - expected.height) < 0.01;
        });
    }
    std::string frameText() {
        const auto rect = s().frameRect.get();
        return rect ? rectText(*rect) : "none";
    }

    std::unique_ptr<X11DisplayList> real;
    DisplaySnapshot snapshot;
    std::unique_ptr<FrameHarness> h;
    std::unique_ptr<XEventHub> hub;
    CallLog log;
    std::vector<std::shared_ptr<RecordingController>> controllers;
    double height = 0;
};

} // namespace

TEST_F(FrameGestureX11, TheBandsMoveAndResizeTheFrameWithThePointer) {
    showFrame();
    // A corner moves it.
    dragFrom({395, 655}, 100, 50);
    EXPECT_TRUE(frameIs(RectL(500, 150, 800, 450))) << frameText();

    // With Alt the corner resizes; 16:9 is kept with the wider change leading.
    dragFrom({495, 605}, -160, -90, {"keydown", "alt"}, {"keyup", "alt"});
    EXPECT_TRUE(frameIs(RectL(340, 150, 960, 540))) << frameText();

    // The right side resizes and keeps 16:9.
    dragFrom({1302, 420}, 160, 0);
    EXPECT_TRUE(frameIs(RectL(340, 150, 1120, 630))) << frameText();

    // Moved past the display's left edge it stops at 0.
    dragFrom({345, 775}, -400, 0);
    EXPECT_TRUE(frameIs(RectL(0, 150, 1120, 630))) << frameText();

    // Shrunk from the right side below the minimum: 50 x 50.
    dragFrom({1118, 465}, -1200, 0);
    EXPECT_TRUE(frameIs(RectL(0, 150, 50, 50))) << frameText();

    // The debounced save writes the frame.
    h->scheduler.advance(0.6);
    const auto stored = DefaultsStore(h->file()).rectForKey("frameRect");
    ASSERT_TRUE(stored);
    EXPECT_EQ(RectL(stored->x, stored->y, stored->width, stored->height), *s().frameRect.get());
}

TEST_F(FrameGestureX11, ALockedFrameShowsTheToastAndStaysWhereItIs) {
    s().lockFrame = true;
    showFrame();
    NotificationManager::shared().showToast = false;
    dragFrom({395, 655}, 100, 50);
    EXPECT_TRUE(until([] { return NotificationManager::shared().showToast.get(); }));
    EXPECT_EQ(NotificationManager::shared().toastMessage.get(), "Frame is locked. Please unlock first.");
    settle();
    EXPECT_EQ(s().frameRect.get(), kFrame);
    h->scheduler.advance(3.0);
}

TEST_F(FrameGestureX11, DuringARunTheCaptureFollowsTheFrame) {
    showFrame();
    s().startCapture();
    ASSERT_TRUE(s().isMirroring.get());
    ASSERT_FALSE(controllers.empty());
    ASSERT_TRUE(until([&] { return overlay().window() && overlay().window()->isVisible(); }));
    settle();
    dragFrom({395, 655}, 100, 50);
    ASSERT_TRUE(frameIs(RectL(500, 150, 800, 450))) << frameText();
    settle();
    std::string last;
    for (const std::string& entry : log)
        if (entry.rfind("updateCaptureRect", 0) == 0) last = entry;
    EXPECT_EQ(last, "updateCaptureRect" + rectText(RectL(500, 150, 800, 450)));
}

TEST_F(FrameGestureX11, ThePointerIsHiddenAndShownWithoutAnXError) {
    class Checked final : public Cursors::Backend {
    public:
        bool hideCursor() override { return record(Cursors::x11Backend().hideCursor()); }
        bool showCursor() override { return record(Cursors::x11Backend().showCursor()); }
        bool record(bool accepted) {
            ++sent;
            refused += !accepted;
            return accepted;
        }
        int sent = 0, refused = 0;
    } checked;
    Cursors::setBackendForTesting(&checked);
    Cursors::hide();
    Cursors::hide();
    Cursors::show();
    Cursors::show();
    Cursors::show();
    Cursors::setBackendForTesting(nullptr);
    EXPECT_EQ(checked.sent, 2);
    EXPECT_EQ(checked.refused, 0);
}

TEST_F(FrameGestureX11, RawMotionReachesHoverOnlyWhileAPresenterPointerIsOn) {
    showFrame();
    InputMonitor& monitor = InputMonitor::shared();
    ASSERT_TRUE(monitor.isAvailable());
    EXPECT_FALSE(tracksMotion(monitor)) << "nothing tracked yet";

    s().isSpotlightActive = true;
    ASSERT_TRUE(overlay().isTrackingPointer());
    EXPECT_TRUE(until([&] { return tracksMotion(monitor); }));
    xdotool({"mousemove", "800", std::to_string(rootY(400))});
    xdotool({"mousemove_relative", "--", "20", "-10"});
    FrameView* view = overlay().frameView();
    EXPECT_TRUE(until([&] { return view->lastMousePoint == PointD{820, 410}; }))
        << view->lastMousePoint.x << "," << view->lastMousePoint.y;
    EXPECT_TRUE(until([&] { return view->isCursorHidden; })) << "the spotlight hides the pointer inside the frame";

    s().isSpotlightActive = false;
    EXPECT_FALSE(overlay().isTrackingPointer());
    EXPECT_TRUE(until([&] { return !tracksMotion(monitor); }))
        << "no motion is read once no pointer is on";
}

TEST(PointerTrackerX11, ABurstOfMotionIsHandedOnAtMostSixtyTimesASecond) {
    qtApplication();
    int deliveries = 0;
    Cancellable tracking = PointerTracker::shared().track([&](int, int) { ++deliveries; });
    ASSERT_EQ(xdotool({"mousemove", "100", "100"}), 0);
    std::vector<std::string> burst;
    // A move every 4 ms or so: faster than the cap.
    for (int i = 0; i < 150; ++i) burst.insert(burst.end(), {"mousemove_relative", "2", "1", "sleep", "0.004"});
    const auto start = std::chrono::steady_clock::now();
    Process run([&] {
        std::vector<std::string> args{"xdotool"};
        args.insert(args.end(), burst.begin(), burst.end());
        return args;
    }());
    processEventsUntil([&] { return !run.running(); }, 20s);
    processEventsUntil([] { return false; }, 200ms);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(deliveries, 1);
    EXPECT_LE(deliveries, int(elapsed * 60) + 2) << "over " << elapsed << " s";
    tracking.cancel();
    EXPECT_FALSE(PointerTracker::shared().isTracking());
}
