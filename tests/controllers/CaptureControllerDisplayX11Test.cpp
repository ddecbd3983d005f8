// A display change while mirroring restarts the capture on the new display. The second display is
// a RandR monitor without outputs, made with xrandr on the test X server.
#include "FakeCaptureAppState.h"

#include "../platform/capture/Frames.h"
#include "controllers/PartialScreenCaptureController.h"
#include "platform/display/X11DisplayList.h"
#include "platform/foundation/ManualScheduler.h"
#include "support/Process.h"
#include "support/XClient.h"

#include <gtest/gtest.h>

#include <thread>

using namespace orvessa;
using namespace orvessa::test;
using namespace std::chrono_literals;

namespace {
class FrameController : public PartialScreenCaptureController {
public:
    explicit FrameController(DisplayList& displays) : PartialScreenCaptureController(displays) {}
    FrameCollector frames;
    void handleSampleBuffer(const PixelBufferRef& frame) override { frames.add(frame); }
};

int xrandr(std::vector<std::string> args) {
    args.insert(args.begin(), "xrandr");
    Process process(args);
    return process.wait(10s).value_or(-1);
}
} // namespace

TEST(CaptureControllerDisplays, DisplayChangeRestartsTheCaptureOnTheNewDisplay) {
    ASSERT_EQ(xrandr({"--setmonitor", "LEFT", "1920/508x1080/286+0+0", "screen"}), 0);
    ASSERT_EQ(xrandr({"--setmonitor", "RIGHT", "1920/508x1080/286+1920+0", "none"}), 0);
    ManualScheduler scheduler;
    std::string error;
    auto list = X11DisplayList::open(&error);
    ASSERT_TRUE(list) << error;
    // (Opened after the monitors were made: Xvfb sends no RandR event for them.)
    const auto snapshot = list->snapshot();
    ASSERT_EQ(snapshot.displays.size(), 2u) << "xrandr made no second monitor";
    const Display left = snapshot.displays[0], right = snapshot.displays[1];

    // The same place on each display shows another colour.
    XClient onLeft({300, 300, 200, 150, 0xAA0000, "left", "OrvessaTestLeft"});
    XClient onRight({1920 + 300, 300, 200, 150, 0x00AA00, "right", "OrvessaTestRight"});
    FakeCaptureAppState state;
    auto controller = std::make_shared<FrameController>(*list);
    controller->setAppState(&state);
    controller->updateInsets(0);
    controller->setDisplayID(left.id);
    const RectL rect(320, 1080 - 330 - 60, 100, 60); // inside both windows' client areas
    controller->setupCapture(rect, false, false, false);
    auto pump = [&](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            scheduler.runPending();
            std::this_thread::sleep_for(2ms);
        }
        return done();
    };
    auto showing = [&](std::uint32_t rgb) {
        return [&, rgb] {
            return controller->frames.waitFor([rgb](const CapturedFrame& f) { return f.filled(0, 0, f.width, f.height, rgb); },
                                              1ms).has_value();
        };
    };
    EXPECT_TRUE(pump(showing(0xAA0000))) << "the left display was not captured";
    controller->updateDisplay(right.id, rect);
    EXPECT_TRUE(pump(showing(0x00AA00))) << "the capture did not move to the right display";
    EXPECT_EQ(controller->displayID(), right.id);
    EXPECT_FALSE(controller->hasCustomPreviewPosition());
    controller->stopCapture();
    EXPECT_TRUE(pump([&] { return !controller->hasStream(); }));
    xrandr({"--delmonitor", "RIGHT"});
    xrandr({"--delmonitor", "LEFT"});
}
