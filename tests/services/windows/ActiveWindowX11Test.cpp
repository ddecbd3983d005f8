// The follower and the resizer on the test X server with openbox: windows of x_client, their outer
// frames read back from the server.
#include "platform/display/CoordinateSpaces.h"
#include "platform/display/X11DisplayList.h"
#include "platform/display/XConnection.h"
#include "platform/foundation/ManualScheduler.h"
#include "platform/foundation/QtScheduler.h"
#include "platform/windows/ActiveWindow.h"
#include "platform/windows/AppIdentity.h"
#include "platform/windows/XEventHub.h"
#include "platform/windows/XProperties.h"
#include "services/windows/WindowResizer.h"
#include "services/windows/WindowSnapManager.h"
#include "support/Process.h"
#include "support/QtApplication.h"
#include "support/XClient.h"
#include "support/XReadBack.h"
#include "support/XServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

using namespace orvessa;
using namespace orvessa::test;
using namespace std::chrono_literals;

namespace {
// The window's outer frame (with the window manager's decoration) in root pixels.
PixelRect outerFrame(std::uint32_t window) {
    auto connection = XConnection::open(nullptr);
    XAtoms atoms(connection->get());
    const PixelRect client = clientArea(connection->get(), connection->root(), window);
    const auto extents =
        PropertyRequest(connection->get(), window, atoms["_NET_FRAME_EXTENTS"], XCB_ATOM_CARDINAL).cardinals().value_or(
            std::vector<std::uint32_t>{0, 0, 0, 0});
    if (extents.size() != 4) return client;
    return {client.x - int(extents[0]), client.y - int(extents[2]), client.width + int(extents[0] + extents[1]),
            client.height + int(extents[2] + extents[3])};
}

bool until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

std::string hex(std::uint32_t window) { return std::to_string(window); }

bool hasState(std::uint32_t window, const char* state) {
    auto connection = XConnection::open(nullptr);
    XAtoms atoms(connection->get());
    const auto states =
        PropertyRequest(connection->get(), window, atoms["_NET_WM_STATE"], XCB_ATOM_ATOM).cardinals().value_or(
            std::vector<std::uint32_t>{});
    return std::find(states.begin(), states.end(), atoms[state]) != states.end();
}

struct Follower {
    Follower() {
        qtApplication();
        displays = X11DisplayList::open(nullptr);
        hub = XEventHub::create(*displays, AppIdentity::shared(), nullptr);
    }
    std::unique_ptr<X11DisplayList> displays;
    std::unique_ptr<XEventHub> hub;
};
} // namespace

TEST(FollowerX11, AFitGivesTheClientsOuterFrameInTheFramesCoordinates) {
    Follower f;
    ASSERT_TRUE(f.hub);
    XClient client({300, 200, 400, 300, 0x3366AA, "Report", "OrvessaTestEditor"});
    ASSERT_EQ(xdotool({"windowactivate", "--sync", hex(client.window())}), 0);
    const orvessa::Display display = f.displays->snapshot().displays.front();
    WindowSnapManager snap(f.hub.get(), *f.displays);
    WindowSnapManager::SnapResult result;
    PixelRect outer;
    ASSERT_TRUE(until([&] {
        outer = outerFrame(client.window());
        result = snap.snapToActiveWindow(display.id, true);
        return result.isSuccess() && result.rect.width == outer.width && outer.width > 400;
    })) << result.rect.width << " " << outer.width;
    EXPECT_EQ(result.rect, RectL(outer.x - display.bounds.x, display.bounds.height - outer.y - outer.height, outer.width,
                                 outer.height));
}

TEST(FollowerX11, AutoFollowReportsTheFirstTickThenMovesOfMoreThanTenPixels) {
    Follower f;
    ASSERT_TRUE(f.hub);
    XClient client({300, 200, 400, 300, 0x3366AA, "Notes", "OrvessaTestNotes"});
    ASSERT_EQ(xdotool({"windowactivate", "--sync", hex(client.window())}), 0);
    auto moveTo = [&](int x) {
        ASSERT_EQ(xdotool({"windowmove", "--sync", hex(client.window()), std::to_string(x), "300"}), 0);
        // Until the window list has it where the server has it.
        ASSERT_TRUE(until([&] {
            const auto windows = f.hub->onScreenWindows().value_or(std::vector<WindowInfo>{});
            const int now = outerFrame(client.window()).x;
            return std::abs(now - x) <= 30 && std::any_of(windows.begin(), windows.end(), [&](const WindowInfo& w) {
                       return w.windowID == client.window() && int(w.bounds.x) == now;
                   });
        }));
    };
    moveTo(400);
    const int baseline = outerFrame(client.window()).x;

    ManualScheduler scheduler;
    WindowSnapManager snap(f.hub.get(), *f.displays);
    std::vector<RectL> reports;
    const DisplayID display = f.displays->snapshot().displays.front().id;
    snap.setupAutoFollow([&] { return display; }, [&](const RectL& r) { reports.push_back(r); });
    snap.startAutoFollow();
    scheduler.advance(0.5);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].x, baseline);

    moveTo(410);
    ASSERT_EQ(outerFrame(client.window()).x, baseline + 10);
    scheduler.advance(0.5);
    EXPECT_EQ(reports.size(), 1u) << "10 pixels are no move";
    moveTo(411);
    scheduler.advance(0.5);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].x, baseline + 11);
}

namespace {
struct Resizer {
    Resizer() {
        qtApplication();
        scheduler = std::make_unique<QtScheduler>();
        // A loaded machine's window manager may need longer than the 200 ms the program waits.
        windows = ActiveWindow::x11(nullptr, 2.0);
        resizer = std::make_unique<WindowResizer>(WindowResizer::Environment{
            windows.get(), nullptr, {}, [this](const std::string& line) { lines.push_back(line); }, 0});
    }
    // Resizes the active window to the frame and waits for the last line.
    void resize(SizeD size, PointD position, DisplayID display) {
        lines.clear();
        resizer->resizeActiveWindow(size, position, display);
        until([&] { return !lines.empty() && lines.back().find("resize") != std::string::npos; });
    }
    std::unique_ptr<QtScheduler> scheduler;
    std::unique_ptr<ActiveWindow> windows;
    std::unique_ptr<WindowResizer> resizer;
    std::vector<std::string> lines;
};
} // namespace

TEST(ResizerX11, TheActiveWindowGoesOntoTheFrameOnTheRightMonitor) {
    ASSERT_EQ(xrandr({"--setmonitor", "LEFT", "1920/508x1080/286+0+0", "screen"}), 0);
    ASSERT_EQ(xrandr({"--setmonitor", "RIGHT", "1920/508x1080/286+1920+0", "none"}), 0);
    Resizer r;
    const auto displays = r.windows->displays().displays;
    if (displays.size() != 2) GTEST_SKIP() << "xrandr made no second monitor";
    XClient client({200, 200, 400, 300, 0x66AA33, "Sheet", "OrvessaTestSheet"});
    ASSERT_EQ(xdotool({"windowactivate", "--sync", hex(client.window())}), 0);

    // The frame's corner (100, 50), 800 x 600, on the right monitor: root (2020, 430).
    r.resize({800, 600}, {100, 50}, displays[1].id);
    const std::string id = std::to_string(client.window());
    EXPECT_EQ(r.lines, (std::vector<std::string>{
                           "Resizing active window to size: (800, 600), position: (100, 50)",
                           "📱 Found frontmost app: OrvessaTestSheet, PID: " + std::to_string(client.pid()),
                           "📊 Found 1 windows for OrvessaTestSheet",
                           "🔑 Found window with ID: " + id,
                           "✅ Found 1 accessibility windows",
                           "Using first available window",
                           "Original position: (100, 50), Flipped position: (2020, 430)",
                           "✅ Successfully positioned window at flipped coordinates (2020, 430)",
                           "✅ Successfully resized window to 800x600",
                       }));
    EXPECT_EQ(outerFrame(client.window()), (PixelRect{2020, 430, 800, 600}));
}

TEST(ResizerX11, AMaximizedWindowIsRestoredAndMoved) {
    Resizer r;
    XClient client({200, 200, 400, 300, 0xAA6633, "Big", "OrvessaTestBig"});
    client.maximize();
    ASSERT_TRUE(until([&] { return hasState(client.window(), "_NET_WM_STATE_MAXIMIZED_VERT"); }));
    ASSERT_EQ(xdotool({"windowactivate", "--sync", hex(client.window())}), 0);
    const DisplayID left = r.windows->displays().displays.front().id;
    r.resize({700, 500}, {150, 100}, left);
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(r.lines.back(), "✅ Successfully resized window to 700x500");
    EXPECT_FALSE(hasState(client.window(), "_NET_WM_STATE_MAXIMIZED_VERT"));
    const PixelRect outer = outerFrame(client.window());
    const double displayHeight = r.windows->displays().displays.front().bounds.height;
    EXPECT_EQ(outer, (PixelRect{150, int(displayHeight) - 100 - 500, 700, 500}));
}

TEST(ResizerX11, AWindowOfFixedSizeIsReportedAsNotResized) {
    Resizer r;
    XClient client({200, 200, 400, 300, 0x3333AA, "Fixed", "OrvessaTestFixed"});
    client.fixSize();
    ASSERT_EQ(xdotool({"windowactivate", "--sync", hex(client.window())}), 0);
    const DisplayID left = r.windows->displays().displays.front().id;
    r.resize({700, 500}, {150, 100}, left);
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(r.lines.back().rfind("❌ Failed to resize window: the window manager made it ", 0), 0u) << r.lines.back();
    for (const auto& line : r.lines) EXPECT_EQ(line.find("✅ Successfully resized"), std::string::npos);
}
