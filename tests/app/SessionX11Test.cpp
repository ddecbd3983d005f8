// Mirroring runs on the test X server with the real display list and capture controller: the
// preview shows the frame's region, and display changes made with xrandr move the frame and the
// run. With the window tracker and observer over the server's windows: a chosen application's
// window is blurred and the blur follows it, a window whose title matches an exclude rule is left
// out while it matches, and a pause freezes the preview. With the frame overlay: the drawings over
// the frame stay where they were in the picture when the frame is dragged or put elsewhere.
#include "AppX11Parts.h"
#include "ShownFrame.h"

#include "app/FrameOverlayParts.h"
#include "platform/display/CoordinateSpaces.h"
#include "platform/display/X11DisplayList.h"
#include "platform/display/XConnection.h"
#include "platform/foundation/DefaultsStore.h"
#include "platform/foundation/QtScheduler.h"
#include "platform/windows/AppIdentity.h"
#include "platform/windows/XEventHub.h"
#include "platform/windows/XProperties.h"
#include "services/capture/OffscreenWindow.h"
#include "services/capture/PartialScreenCaptureController.h"
#include "services/toolbar/Toolbar.h"
#include "state/AppState.h"
#include "support/Compositor.h"
#include "support/QtApplication.h"
#include "support/TempDir.h"
#include "support/VideoCheck.h"
#include "support/XClient.h"
#include "support/XReadBack.h"
#include "support/XServer.h"
#include "ui/views/FrameView.h"
#include "ui/windows/FrameOverlay.h"
#include "ui/windows/OverrideRedirectWindow.h"

#include <gtest/gtest.h>

#include <QPointer>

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
        if (state) stopAndAwaitCapture(state.get(), [&] { state->stopCapture(); });
        state.reset();
        releaseParts();
        displays.reset();
        scheduler.reset();
    }
    // Lets go of what a fixture made for the state, after the state and before the displays.
    virtual void releaseParts() {}

    // The server's displays, opened once: before launch() for parts that need them.
    void openDisplays() {
        if (displays) return;
        std::string error;
        displays = X11DisplayList::open(&error);
        ASSERT_TRUE(displays) << error;
    }
    void launch() {
        openDisplays();
        ASSERT_TRUE(displays);
        store = std::make_unique<DefaultsStore>(dir / "defaults.json");
        AppStateServices services;
        services.parts = parts ? parts : &frame;
        state = std::make_unique<AppState>(*store, *displays, *notifications, std::move(services));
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
    // What launch() gives the state: the frame above and a centre of the test's own, unless set.
    SessionParts* parts = nullptr;
    NotificationCenter* notifications = &center;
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
        return (quality = shownPsnr(x->get(), preview, *expected, area.width, area.height)) > 35;
    })) << "PSNR " << quality;

    stopAndAwaitCapture(state.get(), [&] {
        state->stopCapture();
        EXPECT_FALSE(state->captureController);
    });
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

    stopAndAwaitCapture(state.get(), [&] { state->stopCapture(); });
    xrandr({"--delmonitor", "RIGHT"});
    xrandr({"--delmonitor", "LEFT"});
}

namespace {
// The frame: root pixels (40, 40) to (1000, 460) of the 1080-high screen.
constexpr PixelRect frameArea{40, 40, 960, 420};

// Whether the pieces lie inside `target` and add up to it (the windows in front may cut it into
// bands; pieces never overlap).
bool coversExactly(const std::optional<std::vector<RectL>>& pieces, const RectL& target) {
    if (!pieces) return false;
    double area = 0;
    for (const auto& piece : *pieces) {
        if (piece.minX() < target.minX() || piece.minY() < target.minY() || piece.maxX() > target.maxX() ||
            piece.maxY() > target.maxY())
            return false;
        area += piece.width * piece.height;
    }
    return area == target.width * target.height;
}

class SessionWindowsX11 : public SessionX11 {
protected:
    void SetUp() override {
        SessionX11::SetUp();
        openDisplays();
        ASSERT_TRUE(displays);
        std::string error;
        desktop = XEventHub::create(*displays, AppIdentity::shared(), &error);
        ASSERT_TRUE(desktop) << error;
        // X11 grants window access; the permission service's first check is not waited for here.
        tracked = std::make_unique<TrackedFrame>(*desktop, *displays,
                                                 WindowIntersectionTracker::Permission{[] { return true; }, [] {}});
        tracked->rect = frame();
        parts = tracked.get();
        // The tracker and observer post on the default centre, as in the application.
        notifications = &NotificationCenter::defaultCenter();
        launch();
        state->frameRect = frame();
    }
    void releaseParts() override {
        tracked.reset();
        desktop.reset();
    }

    RectL frame() const {
        return RectL(frameArea.x, displays->snapshot().main()->bounds.height - frameArea.y - frameArea.height, frameArea.width,
                     frameArea.height);
    }
    // What the preview window shows of the frame's area `area` (root pixels).
    PixelBufferRef previewOf(const PixelRect& area) {
        const auto* window = state->captureController ? state->captureController->previewWindow() : nullptr;
        if (!window) return nullptr;
        return grab(x->get(), static_cast<std::uint32_t>(window->winId()),
                    {area.x - frameArea.x, area.y - frameArea.y, area.width, area.height});
    }
    double previewVariance(const PixelRect& area) {
        const auto picture = previewOf(area);
        return picture ? brightnessVariance(*picture, 0, 0, area.width, area.height) : -1;
    }
    double screenVariance(const PixelRect& area) {
        const auto picture = grab(x->get(), x->root(), area);
        return picture ? brightnessVariance(*picture, 0, 0, area.width, area.height) : -1;
    }
    // The inside of a client's content, 16 pixels from its edges.
    PixelRect inside(const XClient& client) {
        const PixelRect area = clientArea(x->get(), x->root(), client.window());
        return {area.x + 16, area.y + 16, area.width - 32, area.height - 32};
    }
    // A client's window with its window-manager frame, in the frame's space.
    RectL framedWindow(const XClient& client) {
        const PixelRect area = clientArea(x->get(), x->root(), client.window());
        XAtoms atoms(x->get());
        const auto extents = PropertyRequest(x->get(), client.window(), atoms["_NET_FRAME_EXTENTS"], XCB_ATOM_CARDINAL).cardinals();
        EXPECT_TRUE(extents && extents->size() == 4);
        const auto e = extents.value_or(std::vector<std::uint32_t>{0, 0, 0, 0}); // left, right, top, bottom
        const RectG bounds(area.x - double(e[0]), area.y - double(e[2]), area.width + double(e[0] + e[1]),
                           area.height + double(e[2] + e[3]));
        return CoordinateSpaces::toL(bounds, displays->snapshot().main()->bounds);
    }
    // Whether the preview shows `rgb` at the centre of `area`.
    bool previewShows(const PixelRect& area, std::uint32_t rgb) {
        const auto picture = previewOf({area.x + area.width / 2, area.y + area.height / 2, 1, 1});
        if (!picture) return false;
        const std::uint8_t* p = picture->baseAddress();
        return std::abs(p[2] - int(rgb >> 16 & 0xFF)) < 8 && std::abs(p[1] - int(rgb >> 8 & 0xFF)) < 8 &&
               std::abs(p[0] - int(rgb & 0xFF)) < 8;
    }

    std::unique_ptr<XEventHub> desktop;
    std::unique_ptr<TrackedFrame> tracked;
};
} // namespace

TEST_F(SessionWindowsX11, AChosenApplicationsWindowIsBlurredInThePreviewAndTheBlurFollowsIt) {
    XClient blurred({100, 100, 300, 200, 0, "Blurred", "OrvessaBlurred"});
    XClient sharp({560, 100, 300, 200, 0, "Sharp", "OrvessaSharp"});
    blurred.showCheckerboard(8);
    sharp.showCheckerboard(8);
    const double sharpVariance = screenVariance(inside(sharp));
    ASSERT_GT(sharpVariance, 10000);
    state->blurredApps = {BlurredApp("orvessablurred", true)};
    state->blurSpecificApps = true;
    state->startCapture();
    ASSERT_TRUE(tracked->tracker().isTracking());

    // The tracker's rectangle is the window with its title bar.
    const RectL expected = framedWindow(blurred);
    EXPECT_GT(expected.height, 200);
    EXPECT_TRUE(processEventsUntil([&] { return coversExactly(tracked->tracker().lastVisibleRects(), expected); }));
    double blurredVariance = -1, sharpShown = -1;
    EXPECT_TRUE(processEventsUntil([&] {
        blurredVariance = previewVariance(inside(blurred));
        sharpShown = previewVariance(inside(sharp));
        return blurredVariance >= 0 && blurredVariance < 0.1 * sharpVariance &&
               std::abs(sharpShown - sharpVariance) < 0.05 * sharpVariance;
    })) << "blurred " << blurredVariance << ", sharp " << sharpShown << " of " << sharpVariance;

    // Moved: the tracker posts the new rectangle and the blur follows.
    blurred.move(140, 180);
    const RectL moved = framedWindow(blurred);
    EXPECT_NE(moved, expected);
    EXPECT_TRUE(processEventsUntil([&] { return coversExactly(tracked->tracker().lastVisibleRects(), moved); }));
    EXPECT_TRUE(processEventsUntil([&] {
        blurredVariance = previewVariance(inside(blurred));
        return blurredVariance >= 0 && blurredVariance < 0.1 * sharpVariance;
    })) << "blurred " << blurredVariance;
}

TEST_F(SessionWindowsX11, AWindowWhoseTitleMatchesAnExcludeRuleIsLeftOutWhileItMatches) {
    XClient secret({200, 150, 300, 200, 0xCC2200, "Public notes", "OrvessaSecret"});
    state->excludeAppsFromMirroring = true;
    state->excludedApps = {ExcludedApp("orvessasecret", true)};
    state->customExcludeRules = {CustomExcludeRule{Uuid::random(), "orvessasecret", "secret", false, true}};
    state->startCapture();
    const PixelRect area = inside(secret);
    ASSERT_TRUE(processEventsUntil([&] { return previewShows(area, 0xCC2200); })) << "the window is not in the picture";
    EXPECT_TRUE(tracked->observer().isObserving());
    EXPECT_TRUE(tracked->observer().getMatchingWindowIDs().empty());

    secret.setTitle("Top secret plans");
    EXPECT_TRUE(processEventsUntil([&] { return tracked->observer().getMatchingWindowIDs().contains(secret.window()); }));
    EXPECT_TRUE(processEventsUntil([&] { return state->captureController->excludedWindowIDs().contains(secret.window()); }))
        << "the run's capture did not get the observer's windows";
    EXPECT_TRUE(processEventsUntil([&] { return previewShows(area, 0x000000); })) << "the window is still in the picture";

    secret.setTitle("Public again");
    EXPECT_TRUE(processEventsUntil([&] { return tracked->observer().getMatchingWindowIDs().empty(); }));
    EXPECT_TRUE(processEventsUntil([&] { return previewShows(area, 0xCC2200); })) << "the window did not come back";
}

TEST_F(SessionWindowsX11, APauseFreezesThePreviewWithItsBlurAndTheResumeRestartsTheSameStream) {
    XClient blurred({100, 100, 300, 200, 0, "Blurred", "OrvessaBlurred"});
    XClient moving({560, 100, 300, 200, 0, "Moving", "OrvessaMoving"});
    blurred.showCheckerboard(8);
    moving.showCheckerboard(8);
    const double sharpVariance = screenVariance(inside(blurred));
    moving.animate(40);
    state->blurredApps = {BlurredApp("orvessablurred", true)};
    state->blurSpecificApps = true;
    state->startCapture();
    auto& controller = *state->captureController;
    ASSERT_TRUE(processEventsUntil([&] {
        const double v = previewVariance(inside(blurred)), shown = previewVariance(inside(moving));
        return v >= 0 && v < 0.1 * sharpVariance && shown > 0.9 * sharpVariance && controller.contentFilter();
    }));
    const auto filter = controller.contentFilter();

    state->isMirroringPaused = true;
    controller.togglePause();
    ASSERT_TRUE(processEventsUntil([&] { return controller.previewWindow()->isFrozen() && !controller.isStreamCapturing(); }));
    processEventsUntil([] { return false; }, 200ms); // frames the stopped stream had already sent
    const PixelRect whole{frameArea.x, frameArea.y, frameArea.width, frameArea.height};
    const auto paused = previewOf(whole);
    ASSERT_TRUE(paused);
    processEventsUntil([] { return false; }, 500ms);
    EXPECT_EQ(psnr(*previewOf(whole), *paused, whole.width, whole.height), 99.0) << "the preview changed while paused";
    // The dimmed picture with the white disc at its centre; the blurred window still blurred.
    const auto disc = previewOf({frameArea.x + 480, frameArea.y + 210 - 50, 1, 1});
    EXPECT_GT(disc->baseAddress()[1], 220);
    EXPECT_LT(previewVariance(inside(blurred)), 0.1 * sharpVariance);

    state->isMirroringPaused = false;
    controller.togglePause();
    EXPECT_TRUE(processEventsUntil([&] { return psnr(*previewOf(whole), *paused, whole.width, whole.height) < 40; }))
        << "no frames after the resume";
    EXPECT_EQ(controller.contentFilter(), filter) << "the same stream and filter";
    moving.animate(0);
}

// Every client hears of a keyboard layout change, and it is no display change: during a run, with
// drawing on and a text box open, two changes of layout leave the keys with the frame (typing,
// Return, Ctrl+Z, Ctrl+Shift+Z) and every window where it was, the preview where the user put it.
// The frame's mouse tools take their clicks under a compositing manager.
TEST_F(SessionWindowsX11, KeyboardLayoutChangesLeaveTheKeysWithTheFrameAndMoveNoWindow) {
    Compositor compositor;
    store->setBool("FrameHintShown", true);
    store->setBool("ToolboxHintShown", true);
    state->startCapture();
    auto& controller = *state->captureController;
    ASSERT_TRUE(processEventsUntil([&] { return controller.previewWindow() && controller.previewWindow()->isVisible(); }));
    // The user moves the preview, once it stands where the window manager put it.
    ASSERT_TRUE(processEventsUntil([&] { return controller.isPreviewPlacementSettled(); }));
    const auto preview = static_cast<std::uint32_t>(controller.previewWindow()->winId());
    const RectC placed = *controller.previewWindowFrame();
    ASSERT_EQ(xdotool({"windowmove", std::to_string(preview), "1500", "560"}), 0);
    ASSERT_TRUE(processEventsUntil([&] { return controller.previewWindowFrame() != placed; }));
    const RectC moved = *controller.previewWindowFrame();

    // Read afresh each time: a rebuild for a display change would replace the overlay and its view.
    auto view = [&] { return tracked->frameOverlay()->frameView(); };
    const QPointer<FrameView> first = view();
    auto a = [&]() -> const FrameAnnotations& { return view()->annotations(); };
    state->toggleToolbarAction(); // drawing on, with the pen
    ASSERT_TRUE(view()->isKeyboardMonitorInstalled());
    auto at = [](int x, int y) { return std::vector<std::string>{"mousemove", std::to_string(x), std::to_string(y)}; };
    ASSERT_EQ(xdotool(at(200, 200)), 0);
    ASSERT_EQ(xdotool({"mousedown", "1"}), 0);
    for (int x : {250, 300, 350}) ASSERT_EQ(xdotool(at(x, 220)), 0);
    ASSERT_EQ(xdotool({"mouseup", "1"}), 0);
    ASSERT_TRUE(processEventsUntil([&] { return a().drawingPaths.size() == 1; })) << "no stroke";
    view()->handleToolbarAction(ToolbarAction::selectTool(DrawMode::text()));
    ASSERT_EQ(xdotool(at(500, 300)), 0);
    ASSERT_EQ(xdotool({"click", "1"}), 0);
    ASSERT_TRUE(processEventsUntil([&] { return a().isEditingText; })) << "no text box";

    for (const char* layout : {"de", "us"}) {
        Process setxkbmap({"setxkbmap", layout});
        ASSERT_EQ(setxkbmap.wait(10s), 0) << setxkbmap.err();
    }
    ASSERT_TRUE(processEventsUntil([&] { return QGuiApplication::focusWindow() == tracked->frameOverlay()->window()->windowHandle(); }));
    ASSERT_EQ(xdotool({"type", "--delay", "20", "Hi"}), 0);
    ASSERT_TRUE(processEventsUntil([&] { return a().editingTextContent == "Hi"; })) << "typed: \"" << a().editingTextContent << '"';
    ASSERT_EQ(xdotool({"key", "Return"}), 0);
    ASSERT_TRUE(processEventsUntil([&] { return a().textAnnotations.size() == 1 && !a().isEditingText; }));
    for (std::size_t strokes : {1u, 0u}) {
        ASSERT_EQ(xdotool({"key", "ctrl+z"}), 0);
        EXPECT_TRUE(processEventsUntil([&] { return a().textAnnotations.empty() && a().drawingPaths.size() == strokes; }))
            << "Ctrl+Z leaves " << a().drawingPaths.size() << " strokes";
    }
    ASSERT_EQ(xdotool({"key", "ctrl+shift+z"}), 0);
    EXPECT_TRUE(processEventsUntil([&] { return a().drawingPaths.size() == 1; })) << "Ctrl+Shift+Z";
    // Well after the display list would have told of a change for the layout's events.
    EXPECT_EQ(view(), first.data()) << "the frame was built anew";
    EXPECT_EQ(controller.previewWindowFrame(), moved) << "the preview moved";
    state->toggleToolbarAction();
}

namespace {
// The frame overlay as the application has it, the capture following its frame, the frame hint
// off (it would stand over the frame in the picture).
class DrawingsInThePicture : public SessionX11 {
protected:
    void SetUp() override {
        SessionX11::SetUp();
        openDisplays();
        ASSERT_TRUE(displays);
        height = displays->snapshot().main()->bounds.height;
        overlay = std::make_unique<FrameOverlayParts>(*displays);
        parts = overlay.get();
        launch();
        store->setBool("FrameHintShown", true);
    }
    void releaseParts() override { overlay.reset(); }

    FrameView& view() { return *overlay->frameOverlay()->frameView(); }
    RectL frame() { return view().calculateFrameRect(); }
    // A point of the frame at fractions of it, in its display's points.
    PointD at(double fx, double fy) {
        const RectL f = frame();
        return {f.x + fx * f.width, f.y + fy * f.height};
    }
    void stroke(double fromX, double toX, double fy) {
        AnnotationEditor& editor = view().annotationEditor();
        state->toolbar->drawingManager.currentDrawMode = DrawMode::freehand();
        editor.toolMouseDown(at(fromX, fy));
        editor.annotationMouseDragged(at((fromX + toX) / 2, fy), false);
        editor.annotationMouseUp(at(toX, fy));
    }
    // Whether the picture shows a pixel that passes `colour` within 3 pixels of the point at these
    // fractions of the frame.
    bool pictureShows(double fx, double fy, const std::function<bool(int r, int g, int b)>& colour) {
        const auto picture = state->captureController ? state->captureController->lastContents() : nullptr;
        if (!picture) return false;
        const int cx = int(fx * picture->width()), cy = int((1 - fy) * picture->height());
        for (int y = std::max(0, cy - 3); y <= std::min(picture->height() - 1, cy + 3); ++y)
            for (int x = std::max(0, cx - 3); x <= std::min(picture->width() - 1, cx + 3); ++x) {
                const std::uint8_t* p = picture->baseAddress() + std::size_t(y) * picture->bytesPerRow() + std::size_t(x) * 4;
                if (colour(p[2], p[1], p[0])) return true;
            }
        return false;
    }
    bool redAt(double fx, double fy) {
        return pictureShows(fx, fy, [](int r, int g, int b) { return r > 180 && g < 90 && b < 90; });
    }
    // Presses the frame's top-left corner band and drags it by (dx, dy) root pixels.
    void dragFrame(int dx, int dy) {
        const RectL f = frame();
        const int x = int(f.minX()) - 5, y = int(height - f.maxY()) - 5;
        run({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "sleep", "0.2", "mousedown", "1", "sleep", "0.1",
             "mousemove", std::to_string(x + dx / 2), std::to_string(y + dy / 2), "sleep", "0.1", "mousemove",
             std::to_string(x + dx), std::to_string(y + dy), "sleep", "0.1", "mouseup", "1"});
    }

    std::unique_ptr<FrameOverlayParts> overlay;
    double height = 0;
};
} // namespace

TEST_F(DrawingsInThePicture, FollowTheFrameWhereverItGoes) {
    Compositor compositor;
    ASSERT_TRUE(processEventsUntil([] { return Compositor::active(); }));
    state->selectedDisplay = displays->snapshot().mainDisplayID;
    state->selectedAspectRatio = *AspectRatio::preset("16:9");
    state->frameRect = RectL(200, 300, 640, 360);
    state->showFrame = true;
    state->createFrameOverlay();
    state->drawingColor = Color{1, 0, 0, 1};
    state->strokeWidth = 4;
    state->toolbar->currentStrokeWidthIndex = 4;
    stroke(0.2, 0.4, 0.5);
    stroke(0.6, 0.8, 0.5);
    state->startCapture();
    ASSERT_TRUE(state->isMirroring.get());
    ASSERT_TRUE(processEventsUntil([&] { return redAt(0.3, 0.5) && redAt(0.7, 0.5); }, 30s)) << "the strokes";

    // Dragged by its corner: the strokes, then what undo and redo bring back, where they were.
    const RectL before = frame();
    dragFrame(300, -120);
    ASSERT_NE(frame(), before) << "the frame did not move";
    EXPECT_TRUE(processEventsUntil([&] { return redAt(0.3, 0.5) && redAt(0.7, 0.5); }, 30s)) << "the strokes after the drag";
    view().annotationEditor().undo();
    EXPECT_TRUE(processEventsUntil([&] { return redAt(0.3, 0.5) && !redAt(0.7, 0.5); }, 30s)) << "undone after the drag";
    view().annotationEditor().redo();
    EXPECT_TRUE(processEventsUntil([&] { return redAt(0.7, 0.5); }, 30s)) << "redone after the drag";

    // A text being typed goes with the frame dragged again, and with the frame put in the
    // display's top-left corner from the popup's position grid (the overlay rebuilt, which commits
    // the text).
    state->toolbar->drawingManager.currentDrawMode = DrawMode::text();
    state->drawingColor = Color{1, 1, 1, 1};
    view().annotationEditor().toolMouseDown(at(0.5, 0.25));
    view().annotationEditor().annotationMouseUp(at(0.5, 0.25));
    view().annotationEditor().insertTypedText("HH");
    auto white = [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; };
    EXPECT_TRUE(processEventsUntil([&] { return pictureShows(0.5, 0.25, white); }, 30s)) << "the text typed";
    const RectL typedIn = frame();
    dragFrame(-150, 200);
    ASSERT_NE(frame(), typedIn) << "the frame did not move";
    ASSERT_TRUE(view().annotations().isEditingText);
    EXPECT_TRUE(processEventsUntil([&] { return pictureShows(0.5, 0.25, white) && redAt(0.3, 0.5); }, 30s))
        << "the text being typed after the drag";
    const RectL f = frame();
    state->frameRect = RectL(0, displays->snapshot().main()->modeSize.height - f.height, f.width, f.height);
    state->createFrameOverlay();
    state->updateCaptureRect();
    ASSERT_FALSE(view().annotations().isEditingText);
    EXPECT_TRUE(processEventsUntil([&] { return pictureShows(0.5, 0.25, white) && redAt(0.3, 0.5) && redAt(0.7, 0.5); }, 30s))
        << "the text and the strokes after the frame went to the corner: text " << pictureShows(0.5, 0.25, white) << ", strokes "
        << redAt(0.3, 0.5) << redAt(0.7, 0.5);
}
