// Following the active window (which window qualifies, what counts as a move, the display's frame
// coordinates, polling on the manual clock) and the resizer's lines on a desktop the test sets.
#include "platform/foundation/ManualScheduler.h"
#include "platform/windows/ActiveWindow.h"
#include "services/windows/WindowResizer.h"
#include "services/windows/WindowSnapManager.h"
#include "support/FakeDesktopWindows.h"

#include <gtest/gtest.h>

using namespace orvessa;
using namespace orvessa::test;

namespace {
// Display 1 (main, 1440 x 900) and display 3 (1920 x 1080) to its right, as global points.
DisplaySnapshot twoDisplays() {
    Display main{1, "LEFT", RectR(0, 0, 1440, 900), RectG(0, 0, 1440, 900), {1440, 900}};
    Display right{3, "RIGHT", RectR(1440, 0, 1920, 1080), RectG(1440, 0, 1920, 1080), {1920, 1080}};
    return {{main, right}, 1, 1.0};
}

WindowInfo window(WindowID id, RectG bounds, std::string owner = "Editor", std::string title = "Document") {
    WindowInfo info = desktopWindow(id, bounds, "editor", 4242, std::move(title));
    info.ownerName = std::move(owner);
    return info;
}
} // namespace

TEST(WindowSnap, SkippedWindowsLeaveTheNextOneBehind) {
    WindowInfo own = window(1, RectG(0, 0, 500, 500), "Orvessa");
    own.isOwn = true;
    WindowInfo ownByName = window(2, RectG(0, 0, 500, 500), "Orvessa");
    WindowInfo dock = window(3, RectG(0, 0, 500, 500), "My Dock Panel");
    WindowInfo untitled = window(4, RectG(0, 0, 500, 500), "Editor", "");
    WindowInfo narrow = window(5, RectG(0, 0, 99, 100));
    WindowInfo low = window(6, RectG(0, 0, 100, 99));
    WindowInfo nameless = window(7, RectG(0, 0, 500, 500), "");
    WindowInfo above = window(8, RectG(0, 0, 500, 500));
    above.layer = 3;
    WindowInfo taken = window(9, RectG(200, 100, 1000, 600));
    for (const auto& skipped : {own, ownByName, dock, untitled, narrow, low, nameless, above})
        EXPECT_FALSE(WindowSnapManager::qualifies(skipped)) << skipped.windowID;
    EXPECT_TRUE(WindowSnapManager::qualifies(window(10, RectG(0, 0, 100, 100))));

    FakeDesktopWindows desktop;
    desktop.windows = std::vector<WindowInfo>{own, ownByName, dock, untitled, narrow, low, nameless, above, taken};
    FakeDisplayList displays(twoDisplays());
    WindowSnapManager snap(&desktop, displays);
    const auto result = snap.snapToActiveWindow(1, true);
    ASSERT_TRUE(result.isSuccess());
    EXPECT_EQ(result.rect, RectL(200, 200, 1000, 600));
}

TEST(WindowSnap, OnlyMovesOfMoreThanTenPointsCount) {
    const RectG base(100, 100, 400, 300);
    struct Case {
        std::optional<RectG> old;
        RectG now;
        bool changed;
    } cases[] = {
        {std::nullopt, base, true},
        {base, base, false},
        {base, RectG(110, 100, 400, 300), false},
        {base, RectG(100, 90, 400, 300), false},
        {base, RectG(100, 100, 410, 310), false},
        {base, RectG(110.5, 100, 400, 300), true},
        {base, RectG(100, 100, 400, 289.5), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowSnapManager::hasWindowChangedSignificantly(c.old, c.now), c.changed) << c.now.x << " " << c.now.height;
}

TEST(WindowSnap, TheWindowInTheFramesCoordinatesOfTheDisplayHoldingItsCentre) {
    EXPECT_EQ(WindowSnapManager::adjustWindowRectForDisplay(RectG(200, 100, 1000, 600), RectG(0, 0, 1440, 900)),
              RectL(200, 200, 1000, 600));
    FakeDesktopWindows desktop;
    FakeDisplayList displays(twoDisplays());
    WindowSnapManager snap(&desktop, displays);
    struct Case {
        RectG bounds;
        DisplayID display;
        WindowSnapManager::SnapResult::Kind kind;
        RectL rect;
    } cases[] = {
        {RectG(200, 100, 1000, 600), 1, WindowSnapManager::SnapResult::Kind::success, RectL(200, 200, 1000, 600)},
        // Mostly on the right display: its centre is there.
        {RectG(1000, 100, 1000, 600), 1, WindowSnapManager::SnapResult::Kind::notOnDisplay, {}},
        {RectG(1000, 100, 1000, 600), 3, WindowSnapManager::SnapResult::Kind::success, RectL(-440, 380, 1000, 600)},
        // Its centre on no display at all.
        {RectG(5000, 100, 400, 300), 1, WindowSnapManager::SnapResult::Kind::notOnDisplay, {}},
    };
    for (const auto& c : cases) {
        desktop.windows = std::vector<WindowInfo>{window(1, c.bounds)};
        const auto result = snap.snapToActiveWindow(c.display, true);
        EXPECT_EQ(result.kind, c.kind) << c.bounds.x;
        if (result.isSuccess()) {
            EXPECT_EQ(result.rect, c.rect);
        }
    }
    EXPECT_EQ(snap.snapToActiveWindow(1, false).kind, WindowSnapManager::SnapResult::Kind::noFrame);
    desktop.windows = std::vector<WindowInfo>{};
    EXPECT_EQ(snap.snapToActiveWindow(1, true).kind, WindowSnapManager::SnapResult::Kind::noActiveWindow);
    desktop.windows.reset();
    EXPECT_EQ(snap.snapToActiveWindow(1, true).kind, WindowSnapManager::SnapResult::Kind::noActiveWindow);
}

TEST(WindowSnap, AutoFollowReportsTheFirstTickAndThenOnlyRealMoves) {
    ManualScheduler scheduler;
    FakeDesktopWindows desktop;
    FakeDisplayList displays(twoDisplays());
    WindowSnapManager snap(&desktop, displays);
    std::vector<RectL> reports;
    DisplayID followed = 1;
    snap.setupAutoFollow([&] { return followed; }, [&](const RectL& r) { reports.push_back(r); });
    desktop.windows = std::vector<WindowInfo>{window(1, RectG(200, 100, 1000, 600))};

    snap.startAutoFollow();
    snap.startAutoFollow(); // the running timer stays
    scheduler.advance(0.5);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], RectL(200, 200, 1000, 600));
    EXPECT_EQ(desktop.reads, 1);

    desktop.windows = std::vector<WindowInfo>{window(1, RectG(210, 100, 1000, 600))};
    scheduler.advance(0.5);
    EXPECT_EQ(reports.size(), 1u) << "10 points are no move";
    desktop.windows = std::vector<WindowInfo>{window(1, RectG(210.5, 100, 1000, 600))};
    scheduler.advance(0.5);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].x, 210.5);

    // On the other display the window is ignored; back, it counts from the last report.
    desktop.windows = std::vector<WindowInfo>{window(1, RectG(1600, 100, 400, 300))};
    scheduler.advance(0.5);
    EXPECT_EQ(reports.size(), 2u);
    desktop.windows = std::vector<WindowInfo>{window(1, RectG(215, 100, 1000, 600))};
    scheduler.advance(0.5);
    EXPECT_EQ(reports.size(), 2u);

    // A stop and a start report the window as it is.
    snap.stopAutoFollow();
    const int reads = desktop.reads;
    scheduler.advance(2.0);
    EXPECT_EQ(desktop.reads, reads) << "no polling while stopped";
    snap.startAutoFollow();
    scheduler.advance(0.5);
    EXPECT_EQ(reports.size(), 3u);
}

// The resizer's lines.
namespace {
class FakeActiveWindow final : public ActiveWindow {
public:
    DisplaySnapshot snapshot = twoDisplays();
    std::optional<FrontmostApplication> frontmost;
    std::optional<std::vector<WindowInfo>> windows = std::vector<WindowInfo>{};
    std::map<pid_t, std::vector<WindowID>> windowsByProcess;
    // What the window manager gives: the asked frame unless set.
    std::optional<RectG> given;
    bool gone = false;
    struct Request {
        WindowID window;
        std::optional<PointD> topLeft;
        SizeD size;
    };
    std::vector<Request> requests;

    DisplaySnapshot displays() override { return snapshot; }
    std::optional<FrontmostApplication> frontmostApplication() override { return frontmost; }
    std::optional<std::vector<WindowInfo>> onScreenWindows() override { return windows; }
    std::optional<std::vector<WindowID>> applicationWindows(pid_t pid) override {
        auto found = windowsByProcess.find(pid);
        if (found == windowsByProcess.end()) return std::nullopt;
        return found->second;
    }
    std::optional<RectG> frame(WindowID) override { return given; }
    void setFrame(WindowID window, std::optional<PointD> topLeft, SizeD size,
                  std::function<void(std::optional<RectG>)> done) override {
        requests.push_back({window, topLeft, size});
        const PointD corner = topLeft.value_or(PointD{5, 5});
        if (gone) return done(std::nullopt);
        done(given ? given : std::optional<RectG>(RectG(corner.x, corner.y, size.width, size.height)));
    }
};

struct ResizerHarness {
    FakeActiveWindow windows;
    std::vector<std::string> lines;
    std::vector<std::string> permissionRequests;
    WindowResizer resizer{WindowResizer::Environment{
        &windows, nullptr, [this](const std::string& reason) { permissionRequests.push_back(reason); },
        [this](const std::string& line) { lines.push_back(line); }, 100}};

    WindowInfo appWindow(WindowID id, pid_t pid, const std::string& name = "Editor", int layer = 0) {
        WindowInfo info = desktopWindow(id, RectG(0, 0, 400, 300), "editor", pid, "Doc", layer);
        info.ownerName = name;
        info.isOwn = pid == 100;
        return info;
    }
};
} // namespace

TEST(WindowResizer, NoFrontmostApplication) {
    ResizerHarness h;
    h.resizer.resizeActiveWindow({800, 600}, PointD{100, 50}, 1);
    EXPECT_EQ(h.lines, (std::vector<std::string>{"Resizing active window to size: (800, 600), position: (100, 50)",
                                                 "❌ No suitable frontmost application detected"}));
}

TEST(WindowResizer, WithOurselvesInFrontTheNextApplicationsWindowIsMovedToTheSelectedDisplay) {
    ResizerHarness h;
    h.windows.frontmost = FrontmostApplication{7, 100, "com.tevandel.Orvessa", "Orvessa", true};
    h.windows.windows = std::vector<WindowInfo>{h.appWindow(7, 100, "Orvessa"), h.appWindow(9, 4242, "Dock", 20),
                                                h.appWindow(11, 4242), h.appWindow(12, 4242), h.appWindow(13, 555, "Other")};
    h.windows.windowsByProcess[4242] = {12, 11};
    // The frame's corner (100, 50) on the right display, 1080 high, 1440 to the right.
    h.resizer.resizeActiveWindow({800, 600}, PointD{100, 50}, 3);
    EXPECT_EQ(h.lines, (std::vector<std::string>{
                           "Resizing active window to size: (800, 600), position: (100, 50)",
                           "📱 Found frontmost app: Editor, PID: 4242",
                           "📊 Found 2 windows for Editor",
                           "🔑 Found window with ID: 11",
                           "✅ Found 2 accessibility windows",
                           "✅ Found matching window by ID",
                           "Original position: (100, 50), Flipped position: (1540, 430)",
                           "✅ Successfully positioned window at flipped coordinates (1540, 430)",
                           "✅ Successfully resized window to 800x600",
                       }));
    ASSERT_EQ(h.windows.requests.size(), 1u);
    EXPECT_EQ(h.windows.requests[0].window, 11u);
}

TEST(WindowResizer, TheFramePositionGoesThroughTheGlobalSpace) {
    // (100, 50) with 800 x 600 on a display 900 high: 250 from its top.
    ResizerHarness h;
    h.windows.frontmost = FrontmostApplication{11, 4242, "editor", "Editor", false};
    h.windows.windows = std::vector<WindowInfo>{h.appWindow(11, 4242)};
    h.windows.windowsByProcess[4242] = {11};
    h.resizer.resizeActiveWindow({800, 600}, PointD{100, 50}, 1);
    ASSERT_EQ(h.windows.requests.size(), 1u);
    ASSERT_TRUE(h.windows.requests[0].topLeft);
    EXPECT_EQ(*h.windows.requests[0].topLeft, (PointD{100, 250}));
    EXPECT_NE(std::find(h.lines.begin(), h.lines.end(), "Using first available window"), h.lines.end());
}

TEST(WindowResizer, OwnFrontmostWithoutAnotherWindowStops) {
    ResizerHarness h;
    h.windows.frontmost = FrontmostApplication{7, 100, "com.tevandel.Orvessa", "Orvessa", true};
    h.windows.windows = std::vector<WindowInfo>{h.appWindow(7, 100, "Orvessa"), h.appWindow(9, 4242, "Panel", 20)};
    h.resizer.resizeActiveWindow({800, 600}, std::nullopt, 1);
    EXPECT_EQ(h.lines, (std::vector<std::string>{"Resizing active window to size: (800, 600), position: none",
                                                 "❌ No suitable frontmost application detected"}));
    EXPECT_TRUE(h.windows.requests.empty());
}

TEST(WindowResizer, EachFailureEndsWithItsLine) {
    struct Case {
        const char* name;
        std::function<void(ResizerHarness&)> setUp;
        std::vector<std::string> tail;
    } cases[] = {
        {"no window list", [](ResizerHarness& h) { h.windows.windows.reset(); }, {"❌ Failed to get window list"}},
        {"no window of the application",
         [](ResizerHarness& h) { h.windows.windows = std::vector<WindowInfo>{h.appWindow(5, 555, "Other")}; },
         {"📊 Found 0 windows for Editor", "❌ No main window found"}},
        {"its windows cannot be read", [](ResizerHarness& h) { h.windows.windowsByProcess.clear(); },
         {"🔑 Found window with ID: 11", "❌ Could not access any windows through accessibility API (error: 0)",
          "This may occur if the application has no windows or doesn't support accessibility API"}},
        {"several windows, none matching",
         [](ResizerHarness& h) { h.windows.windowsByProcess[4242] = {21, 22}; },
         {"✅ Found 2 accessibility windows", "Using first available window",
          "Original position: (0, 0), Flipped position: (0, 300)",
          "✅ Successfully positioned window at flipped coordinates (0, 300)", "✅ Successfully resized window to 800x600"}},
        {"a window manager that keeps the size",
         [](ResizerHarness& h) { h.windows.given = RectG(0, 300, 640, 480); },
         {"✅ Successfully positioned window at flipped coordinates (0, 300)",
          "❌ Failed to resize window: the window manager made it 640x480"}},
        {"a window manager that places it elsewhere",
         [](ResizerHarness& h) { h.windows.given = RectG(12.5, 340, 800, 600); },
         {"❌ Failed to position window: the window manager placed it at (12.5, 340)",
          "✅ Successfully resized window to 800x600"}},
        {"the window gone meanwhile", [](ResizerHarness& h) { h.windows.gone = true; },
         {"❌ Failed to position window: the window is gone", "❌ Failed to resize window: the window is gone"}},
    };
    for (const auto& c : cases) {
        ResizerHarness h;
        h.windows.frontmost = FrontmostApplication{11, 4242, "editor", "Editor", false};
        h.windows.windows = std::vector<WindowInfo>{h.appWindow(11, 4242)};
        h.windows.windowsByProcess[4242] = {11};
        c.setUp(h);
        h.resizer.resizeActiveWindow({800, 600}, PointD{0, 0}, 1);
        ASSERT_GE(h.lines.size(), c.tail.size()) << c.name;
        EXPECT_EQ(std::vector<std::string>(h.lines.end() - std::ptrdiff_t(c.tail.size()), h.lines.end()), c.tail) << c.name;
    }
}

TEST(WindowResizer, AnApplicationWithoutAProcessNumberHasOnlyItsActiveWindow) {
    ResizerHarness h;
    h.windows.frontmost = FrontmostApplication{11, 0, "", "", false};
    WindowInfo active = h.appWindow(11, 0);
    h.windows.windows = std::vector<WindowInfo>{h.appWindow(10, 0), active, h.appWindow(12, 0)};
    h.windows.windowsByProcess[0] = {11};
    h.resizer.resizeActiveWindow({800, 600}, std::nullopt, 1);
    EXPECT_EQ(h.lines[1], "📱 Found frontmost app: Unknown, PID: 0");
    EXPECT_EQ(h.lines[2], "📊 Found 1 windows for Unknown");
    EXPECT_EQ(h.lines[3], "🔑 Found window with ID: 11");
    EXPECT_EQ(h.lines.back(), "✅ Successfully resized window to 800x600");
}
