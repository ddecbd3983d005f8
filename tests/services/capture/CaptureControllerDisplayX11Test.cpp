// A display change while mirroring restarts the capture on the new display. The second display is
// a RandR monitor without outputs, made with xrandr on the test X server.
#include "FakeCaptureAppState.h"
#include "FrameController.h"

#include "platform/display/X11DisplayList.h"
#include "support/XServer.h"
#include "support/XClient.h"

#include <gtest/gtest.h>

using namespace orvessa;
using namespace orvessa::test;
using namespace std::chrono_literals;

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
    auto pump = [&](const std::function<bool()>& done) { return pumpUntil(scheduler, done); };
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
