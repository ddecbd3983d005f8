// The picture-in-picture window on the test X server with openbox and two monitors: where it goes,
// what it asks of the window manager, dragging it against an edge, and its close button.
#include "platform/display/X11DisplayList.h"
#include "platform/foundation/QtScheduler.h"
#include "platform/ui/X11Windows.h"
#include "support/Process.h"
#include "support/QtApplication.h"
#include "support/XServer.h"
#include "ui/windows/PipWindow.h"

#include <QGraphicsOpacityEffect>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace orvessa;
using namespace orvessa::test;
using namespace std::chrono_literals;

namespace {

// Two monitors side by side, made before Qt reads its screens.
struct Desktop {
    static Desktop& get() {
        static Desktop desktop;
        return desktop;
    }
    Desktop() {
        xrandr({"--setmonitor", "LEFT", "1920/508x1080/286+0+0", "screen"});
        xrandr({"--setmonitor", "RIGHT", "1920/508x1080/286+1920+0", "none"});
        xrandr({"--output", "screen", "--primary"});
        qtApplication();
        scheduler = std::make_unique<QtScheduler>();
        displays = X11DisplayList::open(nullptr);
    }
    std::unique_ptr<QtScheduler> scheduler;
    std::unique_ptr<X11DisplayList> displays;
};

bool hasAtom(xcb_window_t window, const char* property, const char* value) {
    const auto atoms = x11::cardinals(window, x11::atom(property), XCB_ATOM_ATOM);
    return std::find(atoms.begin(), atoms.end(), x11::atom(value)) != atoms.end();
}

// On every desktop: openbox has no sticky state, only the desktop of all desktops.
bool isSticky(xcb_window_t window) {
    const auto desktop = x11::cardinals(window, x11::atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL);
    return hasAtom(window, "_NET_WM_STATE", "_NET_WM_STATE_STICKY") || (desktop.size() == 1 && desktop[0] == 0xFFFFFFFF);
}

// Where the server has the window's content, in root pixels.
QRect serverGeometry(xcb_window_t window) {
    xcb_connection_t* c = x11::connection();
    auto* at = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, x11::root(), 0, 0), nullptr);
    auto* size = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    QRect rect;
    if (at && size) rect = QRect(at->dst_x, at->dst_y, size->width, size->height);
    std::free(at);
    std::free(size);
    return rect;
}

struct PipOnScreen {
    PipOnScreen(DisplayID display, PointD origin) {
        PipWindowParameters parameters;
        parameters.width = 320;
        parameters.aspectRatio = 16.0 / 9;
        parameters.origin = origin;
        parameters.displayID = display;
        parameters.onMove = [this](PointD p) { moves.push_back(p); };
        parameters.onClose = [this] { ++closes; };
        window = std::make_unique<PipWindow>(parameters, *Desktop::get().displays);
        window->orderFrontRegardless();
        id = static_cast<xcb_window_t>(window->winId());
        processEventsUntil([&] { return window->isVisible() && hasAtom(id, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE"); }, 5s);
    }
    std::vector<PointD> moves;
    int closes = 0;
    std::unique_ptr<PipWindow> window;
    xcb_window_t id = 0;
};
} // namespace

TEST(PipWindowX11, PlacedInsideItsMonitorStickyAboveAndWithItsAspectHints) {
    Desktop& desktop = Desktop::get();
    const auto snapshot = desktop.displays->snapshot();
    if (snapshot.displays.size() != 2) GTEST_SKIP() << "xrandr made no second monitor";
    const orvessa::Display right = snapshot.displays[1];

    // Asked for a place beyond the right monitor's lower-right corner: 8 points inside it.
    PipOnScreen pip(right.id, {5000, -500});
    EXPECT_TRUE(processEventsUntil([&] { return serverGeometry(pip.id) == QRect(3512, 892, 320, 180); }, 5s))
        << serverGeometry(pip.id).x() << "," << serverGeometry(pip.id).y();
    EXPECT_EQ(pip.window->frameC(), RectC(3512, 8, 320, 180));
    EXPECT_TRUE(isSticky(pip.id));
    EXPECT_TRUE(processEventsUntil([&] { return hasAtom(pip.id, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE"); }, 5s));

    pip.window->updateAspectRatio(4.0 / 3);
    const auto hints = x11::cardinals(pip.id, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS);
    ASSERT_EQ(hints.size(), 18u);
    EXPECT_TRUE(hints[0] & 128) << "the aspect is given";
    EXPECT_NEAR(double(hints[11]) / hints[12], 4.0 / 3, 0.001);
    EXPECT_EQ(hints[11], hints[13]);
    EXPECT_EQ(hints[12], hints[14]);
    EXPECT_EQ((std::vector<std::uint32_t>{hints[5], hints[6], hints[7], hints[8]}),
              (std::vector<std::uint32_t>{200, 150, 650, 488}));
    // 60 points taller, the centre kept, then back inside: its bottom stays 8 points up.
    EXPECT_TRUE(processEventsUntil([&] { return serverGeometry(pip.id) == QRect(3512, 832, 320, 240); }, 5s));
}

TEST(PipWindowX11, ADragAgainstAnEdgeStopsEightPointsBeforeItAndGoesOnFromThere) {
    Desktop& desktop = Desktop::get();
    if (desktop.displays->snapshot().displays.empty()) GTEST_SKIP() << "no monitor";
    const DisplayID left = desktop.displays->snapshot().displays[0].id;
    PipOnScreen pip(left, {100, 100}); // root (100, 800) to (420, 980)
    ASSERT_TRUE(processEventsUntil([&] { return serverGeometry(pip.id) == QRect(100, 800, 320, 180); }, 5s));

    ASSERT_EQ(xdotool({"mousemove", "260", "890"}), 0);
    processEventsUntil([] { return false; }, 100ms);
    ASSERT_EQ(xdotool({"mousedown", "1"}), 0);
    for (int x = 220; x >= 60; x -= 40) {
        ASSERT_EQ(xdotool({"mousemove", std::to_string(x), "890"}), 0);
        processEventsUntil([] { return false; }, 60ms);
    }
    EXPECT_TRUE(processEventsUntil([&] { return pip.window->frameC().x == 8; }, 5s)) << pip.window->frameC().x;
    ASSERT_EQ(xdotool({"mousemove", "90", "890"}), 0);
    EXPECT_TRUE(processEventsUntil([&] { return pip.window->frameC().x == 38; }, 5s)) << pip.window->frameC().x;
    ASSERT_EQ(xdotool({"mouseup", "1"}), 0);
    EXPECT_TRUE(processEventsUntil([&] { return serverGeometry(pip.id).x() == 38; }, 5s));
    ASSERT_FALSE(pip.moves.empty());
    EXPECT_EQ(pip.moves.back(), (PointD{38, 100})) << "the origin, y up";
}

TEST(PipWindowX11, HoverShowsTheCloseButtonAndAClickClosesOnce) {
    Desktop& desktop = Desktop::get();
    if (desktop.displays->snapshot().displays.empty()) GTEST_SKIP() << "no monitor";
    const DisplayID left = desktop.displays->snapshot().displays[0].id;
    ASSERT_EQ(xdotool({"mousemove", "1000", "100"}), 0);
    PipOnScreen pip(left, {600, 100}); // root (600, 800) to (920, 980)
    ASSERT_TRUE(processEventsUntil([&] { return serverGeometry(pip.id) == QRect(600, 800, 320, 180); }, 5s));
    QGraphicsOpacityEffect* effect = pip.window->contentViewRef().closeButtonEffect();
    EXPECT_EQ(effect->opacity(), 0);

    ASSERT_EQ(xdotool({"mousemove", "700", "900"}), 0);
    EXPECT_TRUE(processEventsUntil([&] { return effect->opacity() >= 0.999; }, 5s)) << effect->opacity();
    ASSERT_EQ(xdotool({"mousemove", "906", "814"}), 0); // the button: 4 points from the top and the right
    ASSERT_EQ(xdotool({"click", "1"}), 0);
    EXPECT_TRUE(processEventsUntil([&] { return pip.closes > 0; }, 5s));
    processEventsUntil([] { return false; }, 100ms);
    EXPECT_EQ(pip.closes, 1);
    ASSERT_EQ(xdotool({"mousemove", "1000", "100"}), 0);
    EXPECT_TRUE(processEventsUntil([&] { return effect->opacity() <= 0.001; }, 5s)) << effect->opacity();
}
