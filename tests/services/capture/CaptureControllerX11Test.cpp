// The capture controller on the test X server: what the picture shows and leaves out, setup
// failures, the debounced filter refresh and the stop.
#include "FakeCaptureAppState.h"
#include "FrameController.h"

#include "../../platform/capture/OwnWindow.h"
#include "platform/display/X11DisplayList.h"
#include "platform/display/XConnection.h"
#include "support/Compositor.h"
#include "support/DesktopBackground.h"
#include "support/Process.h"
#include "support/ScopedEnv.h"
#include "support/WaitUntil.h"
#include "support/XClient.h"
#include "support/XReadBack.h"

#include <gtest/gtest.h>
#include <xcb/res.h>

#include <unistd.h>

using namespace orvessa;
using namespace orvessa::test;
using namespace std::chrono_literals;

namespace {
PixelRect clientArea(std::uint32_t window) {
    auto connection = XConnection::open(nullptr);
    return test::clientArea(connection->get(), connection->root(), window);
}

class CaptureControllerX11 : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        displays = X11DisplayList::open(&error);
        ASSERT_TRUE(displays) << error;
        controller = std::make_shared<FrameController>(*displays);
        controller->setAppState(&state);
        controller->updateInsets(0);
        controller->setDisplayID(displays->snapshot().mainDisplayID);
    }
    void TearDown() override {
        if (controller) {
            controller->stopCapture();
            pumpUntil([&] { return !controller->hasStream(); });
        }
    }

    // Runs the main queue (at a standing manual clock) until `done`, with a real-time deadline.
    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 20s) {
        return test::pumpUntil(scheduler, done, timeout);
    }

    // Starts the capture of root rectangle `r` (a display-local frame rectangle with no inset).
    void start(PixelRect r, bool cursor = false) {
        const double height = displays->snapshot().main()->bounds.height;
        controller->setupCapture(RectL(r.x, height - r.y - r.height, r.width, r.height), cursor, false, false);
        ASSERT_TRUE(pumpUntil([&] { return controller->hasStream() && controller->frames.count() > 0; }))
            << "no frame after the setup";
    }

    // A frame (from now on) that satisfies `accept`, while the main queue runs.
    std::optional<CapturedFrame> frameWhere(const std::function<bool(const CapturedFrame&)>& accept,
                                            std::chrono::milliseconds timeout = 20s) {
        std::optional<CapturedFrame> found;
        pumpUntil([&] { return (found = controller->frames.waitFor(accept, 10ms)).has_value(); }, timeout);
        return found;
    }

    ManualScheduler scheduler;
    FakeCaptureAppState state;
    std::unique_ptr<X11DisplayList> displays;
    std::shared_ptr<FrameController> controller;
};
} // namespace

TEST_F(CaptureControllerX11, OurOwnWindowsAreLeftOutExceptTheFrameOverlay) {
    XClient backdrop({400, 300, 300, 200, 0x0000FF, "backdrop", "OrvessaTestBackdrop"});
    const PixelRect area = clientArea(backdrop.window());
    OwnWindow overlayWindow(area.x + 20, area.y + 20, 60, 60, 0x00FF00);
    OwnWindow toolbarWindow(area.x + 120, area.y + 20, 60, 60, 0xFF00FF);
    state.overlayWindow = overlayWindow.window();
    start(area);
    auto frame = frameWhere([](const CapturedFrame& f) { return f.filled(20, 20, 60, 60, 0x00FF00); });
    ASSERT_TRUE(frame) << "the overlay is missing from the picture";
    // The toolbar is ours: what lies beneath it (the backdrop) shows.
    EXPECT_TRUE(frame->filled(120, 20, 60, 60, 0x0000FF));
    EXPECT_TRUE(frame->filled(0, 100, 300, 100, 0x0000FF));
}

TEST_F(CaptureControllerX11, OurWindowsAreRepairedOnlyWhereTheyPaint) {
    // A plain desktop colour (no published pixmap), black again afterwards, and a client beside it.
    struct DesktopColour {
        explicit DesktopColour(const char* colour) { Process({"xsetroot", "-solid", colour}).wait(10s); }
        ~DesktopColour() { Process({"xsetroot", "-solid", "#000000"}).wait(10s); }
    } desktop("#336699");
    XClient backdrop({1700, 300, 300, 300, 0x00AA00, "backdrop", "OrvessaTestBackdrop"});
    const PixelRect area = clientArea(backdrop.window());
    // A frame of ours as wide as the display, cut to a band of 6 pixels around a hole that half
    // covers the backdrop, with a handle reaching into the hole.
    const PixelRect band{area.x + 150, area.y + 50, 300, 200};
    OwnWindow frame(0, 0, 3840, 1080, 0xFF0000);
    const auto x = static_cast<std::int16_t>(band.x), y = static_cast<std::int16_t>(band.y);
    frame.setShape({{x, y, 300, 6}, {x, static_cast<std::int16_t>(y + 194), 300, 6}, {x, y, 6, 200},
                    {static_cast<std::int16_t>(x + 294), y, 6, 200}, {static_cast<std::int16_t>(x + 100), y, 20, 20}});
    start({band.x - 50, band.y - 20, 400, 240});
    auto noRed = [](const CapturedFrame& f) {
        for (auto p : f.pixels)
            if ((p & 0xFFFFFF) == 0xFF0000) return false;
        return true;
    };
    auto frameShown = frameWhere(noRed);
    ASSERT_TRUE(frameShown) << "our frame shows";
    const int split = area.maxX() - (band.x - 50); // the backdrop's right edge in the picture
    // Inside the hole the screen shows as it is: the backdrop, and the desktop colour beside it.
    EXPECT_TRUE(frameShown->filled(60, 50, split - 60, 150, 0x00AA00));
    EXPECT_TRUE(frameShown->filled(split + 10, 50, 330 - split, 150, 0x336699));
    // The band and the handle are repaired: the backdrop beneath them, the desktop colour where
    // nothing lies beneath.
    EXPECT_TRUE(frameShown->filled(50, 20, split - 50, 6, 0x00AA00));
    EXPECT_TRUE(frameShown->filled(150, 20, 20, 20, 0x00AA00));
    EXPECT_TRUE(frameShown->filled(split + 10, 20, 340 - split, 6, 0x336699));
    EXPECT_TRUE(frameShown->filled(344, 20, 6, 200, 0x336699));
}

TEST_F(CaptureControllerX11, EveryInstanceOfAnExcludedApplicationIsLeftOut) {
    XClient backdrop({1000, 300, 400, 300, 0x0000FF, "backdrop", "OrvessaTestBackdrop"});
    const PixelRect area = clientArea(backdrop.window());
    // One instance over the backdrop, one half over the bare root (black on Xvfb).
    XClient first({area.x + 50, area.y + 100, 100, 100, 0xFF0000, "secret", "OrvessaTestSecret"});
    XClient second({area.maxX() - 50, area.y + 100, 100, 100, 0xFF0000, "secret", "OrvessaTestSecret"});
    const PixelRect a = clientArea(first.window()), b = clientArea(second.window());
    // A menu of the first: no WM_CLASS of its own, it belongs to its process's application.
    first.popup(area.x + 200, area.y + 20, 60, 40);
    state.excluding = true;
    state.apps = {ExcludedApp("orvessatestsecret", true)};
    start({area.x, area.y, area.width + 100, area.height});
    auto noRed = [](const CapturedFrame& f) {
        for (auto p : f.pixels)
            if ((p & 0xFFFFFF) == 0xFF0000) return false;
        return true;
    };
    auto frame = frameWhere(noRed);
    ASSERT_TRUE(frame) << "an excluded window shows";
    // Recomposed from the window beneath where there is one ...
    EXPECT_TRUE(frame->filled(a.x - area.x, a.y - area.y, a.width, a.height, 0x0000FF));
    EXPECT_TRUE(frame->filled(200, 20, 60, 40, 0x0000FF));
    const int split = area.maxX() - b.x;
    EXPECT_TRUE(frame->filled(b.x - area.x, b.y - area.y, split, b.height, 0x0000FF));
    // ... and the desktop background (black here) where there is none.
    // (The backdrop's window-manager border takes the first pixels beyond it.)
    EXPECT_TRUE(frame->filled(area.width + 4, b.y - area.y, b.maxX() - area.maxX() - 4, b.height, 0x000000));
}

namespace {
// The desktop as a setter leaves it: a plain colour of the root (xsetroot), a published wallpaper
// pixmap (hsetroot, a gradient, so that its place counts), or neither (the server's own
// background).
enum class Desktop { colour, wallpaper, neither };

std::vector<std::string> setter(Desktop desktop) {
    switch (desktop) {
    case Desktop::colour: return {"xsetroot", "-solid", "#336699"};
    case Desktop::wallpaper: return {"hsetroot", "-add", "#AA5500", "-add", "#0055AA", "-gradient", "60"};
    case Desktop::neither: break;
    }
    return {"xsetroot", "-def"};
}

struct ScreenCase {
    bool compositor;
    Desktop desktop;
};

std::string caseName(const ScreenCase& screen) {
    const char* desktops[] = {"Colour", "Wallpaper", "Neither"};
    return std::string(screen.compositor ? "Composited" : "Plain") + desktops[int(screen.desktop)];
}
void PrintTo(const ScreenCase& screen, std::ostream* out) { *out << caseName(screen); }

class LeftOutX11 : public CaptureControllerX11, public testing::WithParamInterface<ScreenCase> {
protected:
    // Waits until the screen shows everything asked of the server so far: a compositing manager
    // paints in the order it hears of changes, so once it has painted a marker and taken it away
    // again, it has painted all before it too.
    static void settle() {
        auto connection = XConnection::open(nullptr);
        const PixelRect spot{3800, 1040, 16, 16};
        auto shows = [&](bool marker) {
            const auto picture = grab(connection->get(), connection->root(), spot);
            const std::uint32_t centre = *reinterpret_cast<const std::uint32_t*>(picture->baseAddress() + 8 * picture->bytesPerRow() + 32);
            return ((centre & 0xFFFFFF) == 0xFE01FE) == marker;
        };
        {
            OwnWindow marker(spot.x, spot.y, spot.width, spot.height, 0xFE01FE);
            ASSERT_TRUE(waitUntil([&] { return shows(true); }));
        }
        ASSERT_TRUE(waitUntil([&] { return shows(false); }));
    }
};
} // namespace

// Where a window left out of the picture lies (our preview over the frame, one of our dialogs with
// its clear margin, an excluded application's window) the picture shows what the screen shows
// without it: the windows beneath, else the desktop as it is drawn, also under a compositing
// manager that paints the desktop itself.
TEST_P(LeftOutX11, LeftOutWindowsShowWhatTheScreenShowsWithoutThem) {
    const PixelRect area{200, 200, 800, 400};
    std::unique_ptr<Compositor> compositor;
    if (GetParam().compositor) compositor = std::make_unique<Compositor>();
    DesktopBackground desktop(setter(GetParam().desktop));
    // Another program's window over the area's upper half (without a window manager's frame,
    // whose colours change with the focus), and the frame around the area: ours, not left out.
    XClient backdrop({2600, 300, 200, 100, 0x2266CC, "backdrop", "OrvessaTestBackdrop"});
    backdrop.popup(area.x, area.y, area.width, 200);
    OwnWindow frame(0, 0, 3840, 1080, 0x00CC00);
    const auto band = [](int x, int y, int w, int h) {
        return xcb_rectangle_t{std::int16_t(x), std::int16_t(y), std::uint16_t(w), std::uint16_t(h)};
    };
    frame.setShape({band(220, 220, 760, 6), band(220, 574, 760, 6), band(220, 220, 6, 360), band(974, 220, 6, 360)});
    state.overlayWindow = frame.window();
    settle();
    auto connection = XConnection::open(nullptr);
    const auto expected = grab(connection->get(), connection->root(), area);
    ASSERT_TRUE(expected);

    // Each lies half over the other program's window and half over the desktop.
    OwnWindow preview(250, 210, 200, 300, 0xFF00FF);
    OwnAlphaWindow dialog(500, 330, 200, 150, 0xFFFF00);
    XClient secret({760, 330, 150, 120, 0xFF0000, "secret", "OrvessaTestSecret"});
    state.excluding = true;
    state.apps = {ExcludedApp("orvessatestsecret", true)};
    start(area);
    auto differences = [&](const CapturedFrame& f, int* black = nullptr) {
        int count = 0;
        for (int y = 0; y < area.height; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(expected->baseAddress() + std::size_t(y) * expected->bytesPerRow());
            for (int x = 0; x < area.width; ++x) {
                const std::uint32_t want = row[x], got = f.argb(x, y);
                bool same = true;
                for (int shift = 0; shift < 24; shift += 8)
                    same = same && std::abs(int(want >> shift & 0xFF) - int(got >> shift & 0xFF)) <= 2;
                if (same) continue;
                ++count;
                if (black && (got & 0xFFFFFF) == 0) ++*black;
            }
        }
        return count;
    };
    const auto shown = frameWhere([&](const CapturedFrame& f) { return differences(f) == 0; }, 10s);
    if (!shown) {
        const auto frames = controller->frames.frames();
        ASSERT_FALSE(frames.empty());
        int black = 0;
        const int count = differences(frames.back(), &black);
        FAIL() << count << " pixels differ from the screen without the left-out windows, " << black << " of them black";
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, LeftOutX11,
                         testing::Values(ScreenCase{false, Desktop::colour}, ScreenCase{false, Desktop::wallpaper},
                                         ScreenCase{false, Desktop::neither}, ScreenCase{true, Desktop::colour},
                                         ScreenCase{true, Desktop::wallpaper}, ScreenCase{true, Desktop::neither}),
                         [](const testing::TestParamInfo<ScreenCase>& info) { return caseName(info.param); });

TEST_F(CaptureControllerX11, WindowIsLeftOutAsSoonAsItsTitleMatchesARule) {
    XClient backdrop({400, 600, 300, 200, 0x0000FF, "backdrop", "OrvessaTestBackdrop"});
    const PixelRect area = clientArea(backdrop.window());
    XClient bank({area.x + 50, area.y + 50, 100, 80, 0xFFFF00, "News", "OrvessaTestBank"});
    const PixelRect w = clientArea(bank.window());
    state.excluding = true;
    state.apps = {ExcludedApp("orvessatestbank", true)};
    state.rules = {excludeRule("orvessatestbank", "statement")};
    start(area);
    const PixelRect inFrame{w.x - area.x, w.y - area.y, w.width, w.height};
    ASSERT_TRUE(frameWhere([&](const CapturedFrame& f) { return f.filled(inFrame.x, inFrame.y, inFrame.width, inFrame.height, 0xFFFF00); }))
        << "a window without a matching title is left out";
    bank.setTitle("Bank statement");
    EXPECT_TRUE(frameWhere([&](const CapturedFrame& f) { return f.filled(inFrame.x, inFrame.y, inFrame.width, inFrame.height, 0x0000FF); }))
        << "the window stayed after its title matched";
}

TEST_F(CaptureControllerX11, CursorSettingReachesTheRunningStream) {
    XClient plain({2000, 300, 200, 200, 0x808080, "plain", "OrvessaTestPlain"});
    const PixelRect area = clientArea(plain.window());
    auto connection = XConnection::open(nullptr);
    xcb_warp_pointer(connection->get(), XCB_NONE, connection->root(), 0, 0, 0, 0, static_cast<std::int16_t>(area.x + 100),
                     static_cast<std::int16_t>(area.y + 100));
    free(xcb_get_input_focus_reply(connection->get(), xcb_get_input_focus(connection->get()), nullptr));
    start(area, false);
    auto uniform = [](const CapturedFrame& f) { return f.filled(0, 0, f.width, f.height, 0x808080); };
    ASSERT_TRUE(frameWhere(uniform));
    controller->updateCaptureSettings(true, false);
    EXPECT_TRUE(frameWhere([&](const CapturedFrame& f) { return !uniform(f); })) << "no cursor after turning it on";
    controller->updateCaptureSettings(false, false);
    EXPECT_TRUE(frameWhere(uniform)) << "the cursor stayed after turning it off";
}

TEST_F(CaptureControllerX11, SetupFailureIsPrintedAndReported) {
    controller->setDisplayID(0x7FFFFFF0);
    testing::internal::CaptureStdout();
    controller->setupCapture(RectL(0, 0, 100, 100), false, false, false);
    const bool reported = pumpUntil([&] { return !state.failures.empty(); });
    const auto out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(reported);
    EXPECT_EQ(out, "Failed to create content filter\n");
    EXPECT_EQ(state.failures, std::vector<std::string>{"Failed to create content filter"});
    EXPECT_FALSE(controller->hasStream());
}

TEST_F(CaptureControllerX11, FilterRefreshIsDebouncedAndTheStopCancelsItAndEndsTheFrames) {
    XClient client({2500, 300, 300, 200, 0x336699, "client", "OrvessaTestClient"});
    const PixelRect area = clientArea(client.window());
    start(area);
    ASSERT_TRUE(pumpUntil([&] { return controller->contentFilter() != nullptr; }));
    const auto first = controller->contentFilter();
    const double height = displays->snapshot().main()->bounds.height;
    for (int i = 0; i < 10; ++i) {
        controller->updateCaptureRect(RectL(area.x + i, height - area.maxY(), area.width - 20, area.height));
        scheduler.advance(0.1);
        EXPECT_EQ(controller->contentFilter(), first);
    }
    scheduler.advance(0.2);
    ASSERT_TRUE(pumpUntil([&] { return controller->contentFilter() != first; })) << "the filter was not rebuilt";
    const auto second = controller->contentFilter();
    EXPECT_FALSE(controller->hasPendingContentFilterUpdate());
    scheduler.advance(1.0);
    EXPECT_FALSE(controller->hasPendingContentFilterUpdate()) << "another rebuild on its way";
    EXPECT_EQ(controller->contentFilter(), second) << "more than one rebuild";
    EXPECT_TRUE(frameWhere([&](const CapturedFrame& f) { return f.width == area.width - 20; }))
        << "the new rectangle did not reach the stream";

    controller->updateExcludedWindows({});
    EXPECT_FALSE(controller->hasPendingContentFilterUpdate()) << "the same set scheduled a refresh";
    controller->updateExcludedWindows({client.window()});
    EXPECT_TRUE(controller->hasPendingContentFilterUpdate());
    controller->stopCapture();
    EXPECT_FALSE(controller->hasPendingContentFilterUpdate());
    ASSERT_TRUE(pumpUntil([&] { return !controller->hasStream(); }));
    EXPECT_EQ(state.paused, false);
    scheduler.advance(1.0);
    const auto stopped = controller->frames.count();
    client.animate(5);
    pumpUntil([] { return false; }, 300ms);
    client.animate(0);
    EXPECT_EQ(controller->contentFilter(), second) << "a refresh ran after the stop";
    EXPECT_EQ(controller->frames.count(), stopped) << "frames arrived after the stop";
}

// Another client ends every connection of this process (the capture's among them), as a server
// reset or a closed display would.
TEST_F(CaptureControllerX11, LostConnectionIsReported) {
    XClient client({2900, 300, 200, 100, 0x445566, "client", "OrvessaTestLost"});
    start(clientArea(client.window()));
    auto killer = XConnection::open(nullptr);
    auto* c = killer->get();
    const std::uint32_t mine = xcb_get_setup(c)->resource_id_base;
    auto* clients = xcb_res_query_clients_reply(c, xcb_res_query_clients(c), nullptr);
    ASSERT_TRUE(clients);
    for (auto it = xcb_res_query_clients_clients_iterator(clients); it.rem; xcb_res_client_next(&it)) {
        if (it.data->resource_base == mine) continue;
        xcb_res_client_id_spec_t clientId{it.data->resource_base, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        auto* ids = xcb_res_query_client_ids_reply(c, xcb_res_query_client_ids(c, 1, &clientId), nullptr);
        if (!ids) continue;
        for (auto id = xcb_res_query_client_ids_ids_iterator(ids); id.rem; xcb_res_client_id_value_next(&id))
            if (id.data->length >= 4 && *xcb_res_client_id_value_value(id.data) == static_cast<std::uint32_t>(getpid()))
                xcb_kill_client(c, it.data->resource_base);
        free(ids);
    }
    free(clients);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    client.animate(5); // something to capture, so the capture notices
    ASSERT_TRUE(pumpUntil([&] { return !state.failures.empty(); })) << "the lost connection was not reported";
    client.animate(0);
    EXPECT_EQ(state.failures.front(), "the connection to the X server was lost");
}

namespace {
// Collects the frames and also shows them, as the controller does.
class ShowingController final : public FrameController {
public:
    using FrameController::FrameController;
    void handleSampleBuffer(const PixelBufferRef& frame) override {
        FrameController::handleSampleBuffer(frame);
        PartialScreenCaptureController::handleSampleBuffer(frame);
    }
};
} // namespace

TEST_F(CaptureControllerX11, PauseStopsTheStreamResumeRestartsItAndAFailedRestartEndsTheRun) {
    controller = std::make_shared<ShowingController>(*displays);
    controller->setAppState(&state);
    controller->updateInsets(0);
    controller->setDisplayID(displays->snapshot().mainDisplayID);
    XClient client({2600, 300, 200, 100, 0x556677, "client", "OrvessaTestPause"});
    client.animate(20);
    start(clientArea(client.window()));
    ASSERT_TRUE(pumpUntil([&] { return controller->lastContents() && controller->contentFilter(); }));
    const auto filter = controller->contentFilter();
    // Frames on their way when the stream stops still arrive; none come after.
    auto pause = [&](bool paused) {
        state.paused = paused;
        controller->togglePause();
        ASSERT_TRUE(pumpUntil([&] { return controller->isStreamCapturing() == !paused; }))
            << (paused ? "the stream did not stop" : "the stream did not start");
    };

    pause(true);
    const auto count = controller->frames.count();
    pumpUntil([] { return false; }, 300ms);
    EXPECT_EQ(controller->frames.count(), count) << "frames while paused";
    pause(false);
    EXPECT_TRUE(pumpUntil([&] { return controller->frames.count() > count; })) << "no frames after the resume";
    EXPECT_EQ(controller->contentFilter(), filter) << "the same stream resumes";

    // The restart cannot reach the display: printed and reported, so that the run ends.
    pause(true);
    testing::internal::CaptureStdout();
    {
        ScopedEnv display("DISPLAY", ":65000");
        state.paused = false;
        controller->togglePause();
        pumpUntil([&] { return !state.failures.empty(); });
    }
    const auto out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(state.failures.size(), 1u);
    EXPECT_EQ(out.rfind("Error restarting stream: ", 0), 0u) << out;
    client.animate(0);
}
