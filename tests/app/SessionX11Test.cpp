// Mirroring runs on the test X server with the real display list and capture controller: the
// preview shows the frame's region, and display changes made with xrandr move the frame and the run.
#include "ShownFrame.h"

#include "app/AppState.h"
#include "controllers/PartialScreenCaptureController.h"
#include "platform/display/X11DisplayList.h"
#include "platform/display/XConnection.h"
#include "platform/foundation/DefaultsStore.h"
#include "platform/foundation/QtScheduler.h"
#include "platform/windows/XProperties.h"
#include "support/QtApplication.h"
#include "support/TempDir.h"
#include "support/VideoCheck.h"
#include "support/XClient.h"
#include "support/XReadBack.h"
#include "support/XServer.h"
#include "ui/windows/OffscreenWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <xcb/xcb.h>

using namespace orvessa;
using namespace orvessa::test;
using namespace std::chrono_literals;

namespace {
class SessionX11 : public testing::Test {
protected:
    void SetUp() override {
        qtApplication();
        scheduler = std::make_unique<QtScheduler>();
        std::string error;
        x = XConnection::open(&error);
        ASSERT_TRUE(x) << error;
    }
    void TearDown() override {
        if (state) state->stopCapture();
        // The stopped controller lets go of its stream in the background.
        processEventsUntil([] { return false; }, 300ms);
        state.reset();
        displays.reset();
        scheduler.reset();
    }

    void launch() {
        std::string error;
        displays = X11DisplayList::open(&error);
        ASSERT_TRUE(displays) << error;
        store = std::make_unique<DefaultsStore>(dir / "defaults.json");
        AppStateServices services;
        services.parts = &frame;
        state = std::make_unique<AppState>(*store, *displays, center, std::move(services));
        state->insetInPixels = 0;
    }

    // Xvfb announces no change of monitors: switching the primary output (on or off in turn) sends
    // RandR's notifications without touching any monitor.
    void announceDisplayChange() {
        ASSERT_EQ(primary ? xrandr({"--noprimary"}) : xrandr({"--output", "screen", "--primary"}), 0);
        primary = !primary;
    }

    // Whether the centre of the last picture the capture showed has this colour (0xRRGGBB).
    bool showing(std::uint32_t rgb) {
        const auto& picture = state->captureController ? state->captureController->lastContents() : nullptr;
        if (!picture) return false;
        const std::uint8_t* p = picture->baseAddress() + std::size_t(picture->height() / 2) * picture->bytesPerRow() +
                                std::size_t(picture->width() / 2) * 4;
        const int expected[3] = {int(rgb & 0xFF), int(rgb >> 8 & 0xFF), int(rgb >> 16 & 0xFF)}; // B, G, R
        for (int i = 0; i < 3; ++i)
            if (std::abs(p[i] - expected[i]) > 6) return false;
        return true;
    }

    std::unique_ptr<QtScheduler> scheduler;
    std::unique_ptr<XConnection> x;
    TempDir dir;
    NotificationCenter center;
    ShownFrame frame;
    std::unique_ptr<X11DisplayList> displays;
    std::unique_ptr<DefaultsStore> store;
    std::unique_ptr<AppState> state;
    bool primary = false;
};

bool isMapped(xcb_connection_t* c, std::uint32_t window) {
    auto* attributes = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    const bool mapped = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    return mapped;
}
} // namespace

TEST_F(SessionX11, ThePreviewShowsTheFramesRegionUntilTheStop) {
    launch();
    XClient source({100, 100, 480, 270, 0x000000, "pattern", "OrvessaTestPattern"});
    source.showPattern();
    const PixelRect area = clientArea(x->get(), x->root(), source.window());
    const auto expected = grab(x->get(), x->root(), area);
    ASSERT_TRUE(expected);
    frame.rect = RectL(area.x, displays->snapshot().main()->bounds.height - area.y - area.height, area.width, area.height);

    state->startCapture();
    ASSERT_TRUE(state->captureController && state->captureController->previewWindow());
    const auto preview = static_cast<std::uint32_t>(state->captureController->previewWindow()->winId());
    double quality = 0;
    EXPECT_TRUE(processEventsUntil([&] {
        auto picture = grab(x->get(), preview, {0, 0, area.width, area.height});
        quality = picture ? psnr(*picture, *expected, area.width, area.height) : 0;
        return quality > 35;
    })) << "PSNR " << quality;

    state->stopCapture();
    EXPECT_FALSE(state->captureController);
    EXPECT_TRUE(processEventsUntil([&] { return !isMapped(x->get(), preview); })) << "the preview window stays";
}

TEST_F(SessionX11, LosingTheRightMonitorMovesTheFrameAndTheRunToTheLeftOne) {
    ASSERT_EQ(xrandr({"--setmonitor", "LEFT", "1920/508x1080/286+0+0", "screen"}), 0);
    ASSERT_EQ(xrandr({"--setmonitor", "RIGHT", "1920/508x1080/286+1920+0", "none"}), 0);
    launch();
    const auto snapshot = displays->snapshot();
    const auto rightAtom = XAtoms(x->get())["RIGHT"];
    if (snapshot.displays.size() != 2 || snapshot.displays[0].name != "LEFT" || snapshot.displays[1].id != rightAtom) {
        xrandr({"--delmonitor", "RIGHT"});
        xrandr({"--delmonitor", "LEFT"});
        GTEST_SKIP() << "xrandr --setmonitor gave other monitors or ids here; the fake display list covers these cases";
    }
    const DisplayID left = snapshot.displays[0].id, right = snapshot.displays[1].id;

    // Idle on the right monitor: its loss selects the main display and drops the frame.
    state->selectedDisplay = right;
    state->frameRect = RectL(100, 100, 640, 360);
    ASSERT_EQ(xrandr({"--delmonitor", "RIGHT"}), 0);
    announceDisplayChange();
    EXPECT_TRUE(processEventsUntil([&] { return state->selectedDisplay.get() == left; })) << "still on the right monitor";
    EXPECT_FALSE(state->frameRect.get());

    // Running on the right monitor: the run moves to the left one and captures there.
    ASSERT_EQ(xrandr({"--setmonitor", "RIGHT", "1920/508x1080/286+1920+0", "none"}), 0);
    announceDisplayChange();
    ASSERT_TRUE(processEventsUntil([&] { return state->availableDisplays.get().size() == 2; }));
    XClient onLeft({300, 300, 200, 150, 0xAA0000, "left", "OrvessaTestLeft"});
    XClient onRight({1920 + 300, 300, 200, 150, 0x00AA00, "right", "OrvessaTestRight"});
    frame.rect = RectL(320, 1080 - 330 - 60, 100, 60); // inside both windows' content
    state->selectedDisplay = right;
    state->startCapture();
    EXPECT_TRUE(processEventsUntil([&] { return showing(0x00AA00); })) << "the right monitor is not captured";
    ASSERT_EQ(xrandr({"--delmonitor", "RIGHT"}), 0);
    announceDisplayChange();
    EXPECT_TRUE(processEventsUntil([&] { return showing(0xAA0000); })) << "the run did not move";
    EXPECT_EQ(state->selectedDisplay.get(), left);
    ASSERT_TRUE(state->captureController);
    EXPECT_EQ(state->captureController->displayID(), left);
    EXPECT_TRUE(state->isMirroring.get());

    // A monitor that comes back during the run, even the one chosen last, leaves the run alone.
    state->lastSelectedDisplayID = right;
    ASSERT_EQ(xrandr({"--setmonitor", "RIGHT", "1920/508x1080/286+1920+0", "none"}), 0);
    announceDisplayChange();
    ASSERT_TRUE(processEventsUntil([&] { return state->availableDisplays.get().size() == 2; }));
    EXPECT_EQ(state->selectedDisplay.get(), left);
    EXPECT_EQ(state->captureController->displayID(), left);
    EXPECT_TRUE(processEventsUntil([&] { return showing(0xAA0000); }));

    state->stopCapture();
    xrandr({"--delmonitor", "RIGHT"});
    xrandr({"--delmonitor", "LEFT"});
}
