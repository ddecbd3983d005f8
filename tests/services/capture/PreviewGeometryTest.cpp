// The preview window's sizes, frames and screens, computed without a window.
#include "FakeCaptureAppState.h"

#include "services/capture/PartialScreenCaptureController.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvessa;
using namespace orvessa::test;

namespace {
// A screen of 1440 × 900 points whose top 25 points are a panel.
const PreviewScreen laptop{1, RectC(0, 0, 1440, 900), RectC(0, 0, 1440, 875), 1.0};

void expectRect(const RectD& actual, const RectD& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-9) << what;
    EXPECT_NEAR(actual.width, expected.width, 1e-9) << what;
    EXPECT_NEAR(actual.height, expected.height, 1e-9) << what;
}

Display display(DisplayID id, double x, double width, double height) {
    std::string name = "D";
    name += std::to_string(id);
    return Display{id, name, RectR(x, 0, width, height), RectG(x, 0, width, height), {width, height}};
}
} // namespace

TEST(PreviewGeometry, WindowSizeIsOnePointPerPointWhenItFitsElseFitted) {
    FakeDisplayList displays(FakeDisplayList::single(1, 1440, 900, 1.0));
    auto controller = PartialScreenCaptureController::create(displays);
    FakeCaptureAppState state;
    struct Case {
        RectL rect;
        bool oneToOne;
        SizeD size;
    };
    const Case cases[] = {
        {{0, 0, 800, 450}, true, {800, 450}},
        {{0, 0, 800, 450}, false, {1440, 810}},
        {{0, 0, 2000, 500}, true, {1440, 360}},
        {{0, 0, 2000, 500}, false, {1440, 360}},
        {{0, 0, 400, 1000}, true, {350, 875}}, // too high: fitted to the visible height
        // A rectangle without height counts as one point high; nothing is divided by zero.
        {{0, 0, 800, 0}, true, {800, 1}},
        {{0, 0, 800, 0}, false, {1440, 1.8}},
        {{0, 0, 0, 0}, false, {875, 875}},
    };
    for (const auto& c : cases) {
        state.scale1x1 = c.oneToOne;
        controller->setAppState(&state);
        const SizeD size = controller->calculateWindowSize(c.rect, laptop);
        EXPECT_NEAR(size.width, c.size.width, 1e-9) << c.rect.width << "x" << c.rect.height << " 1:1 " << c.oneToOne;
        EXPECT_NEAR(size.height, c.size.height, 1e-9) << c.rect.width << "x" << c.rect.height << " 1:1 " << c.oneToOne;
    }
    controller->setAppState(nullptr);
    EXPECT_EQ(controller->calculateWindowSize(RectL(0, 0, 800, 450), laptop), (SizeD{800, 450})) << "1:1 without the app state";
}

TEST(PreviewGeometry, HiddenCentredAndKeptFrames) {
    using C = PartialScreenCaptureController;
    // Parked: centred on the whole display, wholly above it.
    expectRect(C::hiddenPreviewFrame({800, 470}, laptop), RectC(320, 900, 800, 470), "hidden");
    expectRect(C::centredPreviewFrame({800, 470}, laptop), RectC(320, 202.5, 800, 470), "centred");
    // Kept on the centre of the current frame (1200, 650), then clamped into the visible frame.
    expectRect(C::keptPreviewFrame({800, 470}, RectC(1000, 500, 400, 300), laptop), RectC(640, 405, 800, 470), "kept, clamped");
    expectRect(C::keptPreviewFrame({200, 100}, RectC(100, 100, 400, 300), laptop), RectC(200, 200, 200, 100), "kept");
    // Larger than the visible frame: its minimum edges stay inside.
    expectRect(C::keptPreviewFrame({2000, 1000}, RectC(100, 100, 400, 300), laptop), RectC(0, 0, 2000, 1000), "too large");
}

TEST(PreviewGeometry, NewWindowsOpenOnAnotherDisplayThanTheCapturedOne) {
    FakeDisplayList displays(DisplaySnapshot{{display(5, 0, 1920, 1080), display(6, 1920, 1280, 1024)}, 5, 1.0});
    auto controller = PartialScreenCaptureController::create(displays);
    controller->setDisplayID(5);
    ASSERT_TRUE(controller->getPreviewScreenForNewWindow());
    EXPECT_EQ(controller->getPreviewScreenForNewWindow()->displayID, 6u);
    // Global y-up: the second display's top is level with the main display's.
    expectRect(controller->getPreviewScreenForNewWindow()->frame, RectC(1920, 56, 1280, 1024), "second display");
    controller->setDisplayID(6);
    EXPECT_EQ(controller->getPreviewScreenForNewWindow()->displayID, 5u);
    // A display that is gone: the main display.
    controller->setDisplayID(9);
    EXPECT_EQ(controller->getPreviewScreenForNewWindow()->displayID, 5u);
    EXPECT_EQ(controller->getPreviewScreen()->displayID, 5u) << "no window: the screen for a new one";

    displays.set(FakeDisplayList::single(7, 1440, 900, 1.0));
    controller->setDisplayID(7);
    EXPECT_EQ(controller->getPreviewScreenForNewWindow()->displayID, 7u) << "one display: that one";
    displays.set({});
    EXPECT_FALSE(controller->getPreviewScreenForNewWindow());
}
