// The window intersection tracker on a fake desktop, fake displays and the manual clock: the
// rectangle subtraction, the computation's worked examples and rules, publishing, polling with
// the drag speed-up, desktop events, the permission, and its binding to the application state.
#include "platform/capture/ContentFilter.h"
#include "platform/foundation/DefaultsStore.h"
#include "platform/foundation/ManualScheduler.h"
#include "services/capture/PartialScreenCaptureController.h"
#include "state/AppState.h"
#include "state_services/window_tracking/WindowIntersectionTracker.h"
#include "support/FakeDesktopWindows.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace orvessa;
using namespace orvessa::test;

namespace {
using Rects = std::vector<RectL>;

// Display 1 (main, 1440 x 900 at the origin) and display 2 at (1440, -200), 1920 x 1080.
DisplaySnapshot trackerDisplays() {
    Display main{1, "LEFT", RectR(0, 0, 1440, 900), RectG(0, 0, 1440, 900), {1440, 900}};
    Display other{2, "RIGHT", RectR(1440, 0, 1920, 1080), RectG(1440, -200, 1920, 1080), {1920, 1080}};
    return {{main, other}, 1, 1.0};
}

// The global bounds of a local rectangle on display 1.
RectG onMain(RectL l) { return RectG(l.x, 900 - l.y - l.height, l.width, l.height); }

WindowInfo appWindow(WindowID id, RectL local, const std::string& app, std::optional<std::string> title = "Window",
                     int layer = 0) {
    return desktopWindow(id, onMain(local), app, 100 + static_cast<pid_t>(id), std::move(title), layer);
}

CustomBlurRule blurRule(std::string app, std::string pattern, bool enabled = true) {
    return CustomBlurRule{Uuid::random(), std::move(app), std::move(pattern), false, enabled};
}

class Tracker : public testing::Test {
protected:
    Tracker() {
        tracker.blurSpecificApps = true;
        tracker.blurredAppBundleIdentifiers = {"mail"};
        posts = center.addObserver(WindowIntersectionTracker::visibleRectsDidUpdateNotification, nullptr,
                                   [this](const Notification& n) {
                                       const auto* rects = n.value<Rects>("visibleRects");
                                       posted.push_back(rects ? std::optional(*rects) : std::nullopt);
                                       postedEmptyInfo.push_back(n.userInfo.empty());
                                   });
    }

    ManualScheduler scheduler;
    FakeDisplayList displays{trackerDisplays()};
    FakeDesktopWindows desktop;
    NotificationCenter center;
    bool granted = true;
    int permissionRequests = 0;
    WindowIntersectionTracker tracker{desktop, displays, center, {[this] { return granted; }, [this] { ++permissionRequests; }}};
    std::vector<std::optional<Rects>> posted;
    std::vector<bool> postedEmptyInfo;
    ObserverToken posts;
};
} // namespace

TEST(TrackerSubtraction, BandsAboveBelowLeftRightInThisOrder) {
    struct Case {
        RectL a, b;
        Rects expected;
    };
    const Case cases[] = {
        {{0, 0, 100, 100}, {25, 25, 50, 50}, {{0, 75, 100, 25}, {0, 0, 100, 25}, {0, 25, 25, 50}, {75, 25, 25, 50}}},
        // Apart, or only touching: a stays whole.
        {{0, 0, 100, 100}, {200, 0, 50, 50}, {{0, 0, 100, 100}}},
        {{0, 0, 100, 100}, {100, 0, 50, 50}, {{0, 0, 100, 100}}},
        // b covers a: nothing is left.
        {{10, 10, 20, 20}, {0, 0, 100, 100}, {}},
        // b over the top-right corner: the band below spans the whole width, the left band only the shared rows.
        {{0, 0, 100, 100}, {50, 50, 100, 100}, {{0, 0, 100, 50}, {0, 50, 50, 50}}},
        // b across the middle, wider than a: above and below only.
        {{0, 0, 100, 100}, {-10, 40, 200, 20}, {{0, 60, 100, 40}, {0, 0, 100, 40}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowIntersectionTracker::subtractRect(c.a, c.b), c.expected)
            << "(" << c.b.x << "," << c.b.y << "," << c.b.width << "," << c.b.height << ")";
}

TEST_F(Tracker, WorkedExamplesAndRules) {
    struct Case {
        const char* name;
        std::vector<WindowInfo> windows; // front to back
        RectL frame;
        std::optional<Rects> expected;
        std::vector<std::string> blurred = {"mail"};
        std::vector<CustomBlurRule> rules = {};
        std::vector<std::string> excluded = {};
        DisplayID display = 1;
        bool blurSpecificApps = true;
    };
    const Rects bands{{0, 75, 100, 25}, {0, 0, 100, 25}, {0, 25, 25, 50}, {75, 25, 25, 50}};
    Rects frontFirst{{25, 25, 50, 50}};
    frontFirst.insert(frontFirst.end(), bands.begin(), bands.end());
    const WindowInfo target = appWindow(2, {0, 0, 100, 100}, "mail");
    const RectL frame(0, 0, 100, 100);
    const Case cases[] = {
        {"a window in front that is not blurred", {appWindow(1, {25, 25, 50, 50}, "chat"), target}, frame, bands},
        {"a blurred window in front comes first", {appWindow(1, {25, 25, 50, 50}, "mail"), target}, frame, frontFirst},
        {"wholly covered", {appWindow(1, {-10, -10, 200, 200}, "chat"), target}, frame, std::nullopt},
        {"outside the frame", {appWindow(1, {500, 500, 100, 100}, "mail")}, frame, std::nullopt},
        {"global to local on the main display",
         {desktopWindow(1, RectG(10, 20, 300, 200), "mail", 5)}, RectL(0, 0, 1440, 900), Rects{{10, 680, 300, 200}}},
        {"global to local on a display above the main one",
         {desktopWindow(1, RectG(1500, 0, 400, 300), "mail", 5)}, RectL(0, 0, 1920, 1080), Rects{{60, 580, 400, 300}},
         {"mail"}, {}, {}, 2},
        {"a title rule blurs the matching window only",
         {appWindow(1, {0, 0, 40, 40}, "mail", "INBOX - Mail"), appWindow(2, {50, 50, 40, 40}, "mail", "Calendar")},
         frame, Rects{{0, 0, 40, 40}}, {"mail"}, {blurRule("mail", "Inbox")}},
        {"without rules every window of a blurred application",
         {appWindow(1, {0, 0, 40, 40}, "mail", "INBOX - Mail"), appWindow(2, {50, 50, 40, 40}, "mail", "Calendar")},
         frame, Rects{{0, 0, 40, 40}, {50, 50, 40, 40}}},
        {"disabled rules count as none",
         {appWindow(1, {0, 0, 40, 40}, "mail", "INBOX - Mail"), appWindow(2, {50, 50, 40, 40}, "mail", "Calendar")},
         frame, Rects{{0, 0, 40, 40}, {50, 50, 40, 40}}, {"mail"}, {blurRule("mail", "Inbox", false)}},
        {"a title rule of an application that is not in the blurred list",
         {appWindow(1, {0, 0, 40, 40}, "notes", "Inbox")}, frame, Rects{{0, 0, 40, 40}}, {"mail"}, {blurRule("notes", "inbox")}},
        {"disabled rules of an application that is not blurred",
         {appWindow(1, {0, 0, 40, 40}, "notes", "Inbox")}, frame, std::nullopt, {"mail"}, {blurRule("notes", "inbox", false)}},
        {"a window without a title is Untitled",
         {appWindow(1, {0, 0, 40, 40}, "mail", std::nullopt)}, frame, Rects{{0, 0, 40, 40}}, {"mail"}, {blurRule("mail", "untitled")}},
        {"an excluded application is not blurred but hides what is behind it",
         {appWindow(1, {25, 25, 50, 50}, "mail"), appWindow(2, {0, 0, 100, 100}, "chat")}, frame, bands, {"mail", "chat"},
         {}, {"mail"}},
        {"excluded even when narrowed to title rules, without a capture",
         {appWindow(1, {0, 0, 40, 40}, "mail", "Inbox")}, frame, std::nullopt, {"mail"}, {}, {"mail"}},
        {"other layers and our own windows neither blur nor hide",
         {appWindow(1, {0, 0, 100, 100}, "menu", "Menu", 101),
          [] {
              auto own = appWindow(2, {0, 0, 100, 100}, "com.tevandel.Orvessa");
              own.isOwn = true;
              return own;
          }(),
          appWindow(3, {10, 10, 50, 50}, "mail")},
         frame, Rects{{10, 10, 50, 50}}},
        {"application blurring off", {target}, frame, std::nullopt, {"mail"}, {}, {}, 1, false},
    };
    for (const auto& c : cases) {
        desktop.windows = c.windows;
        tracker.blurredAppBundleIdentifiers = c.blurred;
        tracker.customBlurRules = c.rules;
        tracker.excludeAppsFromMirroring = !c.excluded.empty();
        tracker.excludedAppBundleIdentifiers = c.excluded;
        tracker.blurSpecificApps = c.blurSpecificApps;
        tracker.setDisplayID(c.display);
        EXPECT_EQ(tracker.getVisibleWindowIntersection(c.frame), c.expected) << c.name;
    }
    desktop.windows = std::nullopt;
    EXPECT_EQ(tracker.getVisibleWindowIntersection(frame), std::nullopt) << "no window list";
}

TEST_F(Tracker, WindowsWithoutTheirOwnIdBelongToTheirProcessesApplication) {
    auto window = appWindow(1, {0, 0, 40, 40}, "");
    window.ownerPID = 77;
    desktop.windows = std::vector<WindowInfo>{window};
    desktop.applications = {{"mail", 77, "Mail", false}};
    EXPECT_EQ(tracker.getVisibleWindowIntersection({0, 0, 100, 100}), (Rects{{0, 0, 40, 40}}));
    window.ownerPID = 0;
    desktop.windows = std::vector<WindowInfo>{window};
    EXPECT_EQ(tracker.getVisibleWindowIntersection({0, 0, 100, 100}), std::nullopt) << "no process: no application";
}

TEST_F(Tracker, PostsOnlyWhenTheRectanglesChange) {
    desktop.windows = std::vector<WindowInfo>{appWindow(1, {0, 0, 40, 40}, "mail")};
    tracker.setFrameRect({0, 0, 100, 100});
    scheduler.advance(0.05);
    tracker.setFrameRect({0, 0, 100, 100});
    ASSERT_EQ(posted, (std::vector<std::optional<Rects>>{Rects{{0, 0, 40, 40}}}));
    scheduler.advance(0.05);
    desktop.windows = std::vector<WindowInfo>{appWindow(1, {0, 0, 41, 40}, "mail")};
    tracker.setFrameRect({0, 0, 100, 100});
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted.back(), (Rects{{0, 0, 41, 40}}));
    // An all-zero frame: nothing to blur, posted once with an empty user info.
    scheduler.advance(0.05);
    tracker.setFrameRect({});
    scheduler.advance(0.05);
    tracker.setFrameRect({});
    ASSERT_EQ(posted.size(), 3u);
    EXPECT_EQ(posted.back(), std::nullopt);
    EXPECT_TRUE(postedEmptyInfo.back());
    EXPECT_EQ(tracker.getVisibleIntersection(), std::nullopt);
}

TEST_F(Tracker, UnforcedRefreshesKeepTheirSpacing) {
    tracker.setFrameRect({0, 0, 100, 100});
    const int first = desktop.reads;
    scheduler.advance(0.03);
    tracker.setDisplayID(1);
    EXPECT_EQ(desktop.reads, first) << "within 0.04 s";
    scheduler.advance(0.015);
    tracker.setDisplayID(1);
    EXPECT_EQ(desktop.reads, first + 1);
    // A forced refresh ignores the spacing and holds back the next unforced one.
    tracker.startTracking();
    EXPECT_EQ(desktop.reads, first + 2);
    tracker.setDisplayID(1);
    EXPECT_EQ(desktop.reads, first + 2);
    // During a drag the spacing is 0.05 s.
    center.post(WindowIntersectionTracker::highFrequencyEnableNotification);
    const int dragging = desktop.reads;
    scheduler.advance(0.045);
    tracker.setDisplayID(1);
    EXPECT_EQ(desktop.reads, dragging);
}

TEST_F(Tracker, PollingFollowsAMoveWithinItsInterval) {
    desktop.windows = std::vector<WindowInfo>{appWindow(1, {0, 0, 40, 40}, "mail")};
    tracker.setFrameRect({0, 0, 100, 100});
    tracker.startTracking();
    ASSERT_TRUE(tracker.isTracking());
    EXPECT_DOUBLE_EQ(tracker.pollingInterval(), WindowIntersectionTracker::normalInterval);
    const auto before = posted.size();
    desktop.windows = std::vector<WindowInfo>{appWindow(1, {30, 0, 40, 40}, "mail")};
    scheduler.advance(0.22);
    ASSERT_EQ(posted.size(), before + 1) << "the move is posted by the next poll, 0.22 s later";
    EXPECT_EQ(posted.back(), (Rects{{30, 0, 40, 40}}));
    tracker.stopTracking();
    desktop.windows = std::vector<WindowInfo>{appWindow(1, {60, 0, 40, 40}, "mail")};
    scheduler.advance(1.0);
    EXPECT_EQ(posted.size(), before + 1) << "no polling after the stop";
    EXPECT_EQ(tracker.lastVisibleRects(), (Rects{{30, 0, 40, 40}})) << "kept through the stop";
}

TEST_F(Tracker, DragSpeedsPollingUpWhileTracking) {
    tracker.setFrameRect({0, 0, 100, 100});
    center.post(WindowIntersectionTracker::highFrequencyEnableNotification);
    EXPECT_FALSE(tracker.isHighFrequencyActive()) << "ignored while not tracking";
    tracker.startTracking();
    center.post(WindowIntersectionTracker::highFrequencyEnableNotification);
    EXPECT_TRUE(tracker.isHighFrequencyActive());
    EXPECT_DOUBLE_EQ(tracker.pollingInterval(), WindowIntersectionTracker::fastInterval);
    const int reads = desktop.reads;
    center.post(WindowIntersectionTracker::highFrequencyEnableNotification);
    EXPECT_EQ(desktop.reads, reads) << "a second Enable refreshes nothing";
    scheduler.advance(0.05);
    EXPECT_EQ(desktop.reads, reads + 1) << "polled 0.05 s later";
    center.post(WindowIntersectionTracker::highFrequencyDisableNotification);
    EXPECT_FALSE(tracker.isHighFrequencyActive());
    EXPECT_DOUBLE_EQ(tracker.pollingInterval(), WindowIntersectionTracker::normalInterval);

    // Stopped during a drag: the next run polls normally, its Enable speeds it up again.
    center.post(WindowIntersectionTracker::highFrequencyEnableNotification);
    tracker.stopTracking();
    EXPECT_FALSE(tracker.isHighFrequencyActive());
    center.post(WindowIntersectionTracker::highFrequencyDisableNotification);
    tracker.startTracking();
    EXPECT_DOUBLE_EQ(tracker.pollingInterval(), WindowIntersectionTracker::normalInterval);
    center.post(WindowIntersectionTracker::highFrequencyEnableNotification);
    EXPECT_DOUBLE_EQ(tracker.pollingInterval(), WindowIntersectionTracker::fastInterval);
}

TEST_F(Tracker, FollowsBlurredApplicationsAndRefreshesOnTheirEvents) {
    desktop.applications = {{"mail", 10, "Mail", false}, {"chat", 20, "Chat", false}};
    tracker.setFrameRect({0, 0, 100, 100});
    tracker.startTracking();
    EXPECT_EQ(desktop.followed(), std::set<pid_t>{10});
    EXPECT_EQ(tracker.observedApplications(), std::set<pid_t>{10});

    // Window events queue forced refreshes; those queued together make one.
    const int reads = desktop.reads;
    desktop.sendWindowEvent(10);
    desktop.sendWindowEvent(10, DesktopWindows::WindowEvent::titleChanged);
    EXPECT_EQ(desktop.reads, reads) << "queued, not run inside the event";
    scheduler.runPending();
    EXPECT_EQ(desktop.reads, reads + 1);

    // A second instance launches and is followed; the first one quits and is let go.
    desktop.applications.push_back({"mail", 11, "Mail", false});
    desktop.send([](DesktopWindows::Listener& l) { l.applicationLaunched({"mail", 11, "Mail", false}); });
    EXPECT_EQ(desktop.followed(), (std::set<pid_t>{10, 11}));
    desktop.applications.erase(desktop.applications.begin());
    desktop.send([](DesktopWindows::Listener& l) { l.applicationTerminated({"mail", 10, "Mail", false}); });
    EXPECT_EQ(desktop.followed(), std::set<pid_t>{11});

    // Activation and hiding refresh at once; other windows' moves keep the spacing.
    const int before = desktop.reads;
    desktop.send([](DesktopWindows::Listener& l) { l.applicationActivated({"chat", 20, "Chat", false}); });
    EXPECT_EQ(desktop.reads, before + 1);
    desktop.send([](DesktopWindows::Listener& l) { l.windowsRearranged(0, 0); });
    EXPECT_EQ(desktop.reads, before + 1);

    tracker.stopTracking();
    EXPECT_EQ(desktop.subscribers(), 0u);
    EXPECT_TRUE(desktop.followed().empty());
}

TEST_F(Tracker, WithoutPermissionEveryStartAsksAndTrackingStaysOff) {
    granted = false;
    tracker.startTracking();
    tracker.startTracking();
    EXPECT_EQ(permissionRequests, 2);
    EXPECT_FALSE(tracker.isTracking());
    EXPECT_EQ(desktop.subscribers(), 0u);
    granted = true;
    tracker.startTracking();
    EXPECT_TRUE(tracker.isTracking());
}

namespace {
// A run's capture that only records what the tracker's binding asks of it, with a content filter.
class BlurRecordingController final : public PartialScreenCaptureController {
public:
    explicit BlurRecordingController(DisplayList& displays) : PartialScreenCaptureController(displays) {}
    void updateBlur(bool enabled) override { calls.push_back(enabled ? "updateBlur(1)" : "updateBlur(0)"); }
    void updateBlurMode() override { calls.push_back("updateBlurMode"); }
    void updateBlurSpecificApps() override { calls.push_back("updateBlurSpecificApps"); }
    std::shared_ptr<const ContentFilter> contentFilter() const override { return filter; }
    std::vector<std::string> calls;
    std::shared_ptr<const ContentFilter> filter;
};

class BoundTracker : public Tracker {
protected:
    BoundTracker() : store(dir / "defaults.json"), state(std::make_unique<AppState>(store, displays, stateCenter)) {}
    TempDir dir;
    DefaultsStore store;
    NotificationCenter stateCenter;
    std::unique_ptr<AppState> state;
};
} // namespace

TEST_F(BoundTracker, BindingRunsEveryRowAtOnceAndFollowsTheSettings) {
    state->frameRect = RectL(0, 0, 100, 100);
    state->blurredApps = {BlurredApp("mail", true), BlurredApp("chat", false)};
    state->excludedApps = {ExcludedApp("video", true)};
    state->excludeAppsFromMirroring = true;
    tracker.blurSpecificApps = true;
    tracker.bind(*state);
    EXPECT_EQ(tracker.frameRect(), RectL(0, 0, 100, 100));
    EXPECT_FALSE(tracker.blurSpecificApps);
    EXPECT_EQ(tracker.blurredAppBundleIdentifiers, std::vector<std::string>{"mail"});
    EXPECT_TRUE(tracker.excludeAppsFromMirroring);
    EXPECT_EQ(tracker.excludedAppBundleIdentifiers, std::vector<std::string>{"video"});

    // Row 2 starts and stops tracking during a run; the run's capture hears of it.
    auto controller = std::make_shared<BlurRecordingController>(displays);
    state->captureController = controller;
    state->isMirroring = true;
    state->blurSpecificApps = true;
    EXPECT_TRUE(tracker.isTracking());
    state->blurSpecificApps = false;
    EXPECT_FALSE(tracker.isTracking());
    // Row 3: a list without an enabled entry stops tracking; with one (and blurring on) it starts.
    state->blurSpecificApps = true;
    state->blurredApps = {BlurredApp("mail", false)};
    EXPECT_FALSE(tracker.isTracking());
    state->blurredApps = {BlurredApp("mail", true)};
    EXPECT_TRUE(tracker.isTracking());
    // Row 5: whole-picture blur goes to the capture only.
    state->blurContent = true;
    EXPECT_EQ(controller->calls, (std::vector<std::string>{"updateBlurSpecificApps", "updateBlurSpecificApps",
                                                           "updateBlurSpecificApps", "updateBlurMode", "updateBlurMode",
                                                           "updateBlur(1)"}));
    // Rows 6 to 8 refresh forced, whatever the spacing.
    const int reads = desktop.reads;
    state->customBlurRules = {blurRule("mail", "Inbox")};
    state->excludeAppsFromMirroring = false;
    state->excludedApps = std::vector<ExcludedApp>{};
    EXPECT_EQ(desktop.reads, reads + 3);
    EXPECT_EQ(tracker.customBlurRules.size(), 1u);

    // The state may go first: its subscriptions go with it.
    state->captureController.reset();
    state.reset();
    tracker.startTracking();
    tracker.setFrameRect({0, 0, 50, 50});
}

TEST_F(BoundTracker, ARunningCaptureDecidesWhichWindowsOfExcludedApplicationsAreLeftOut) {
    tracker.bind(*state);
    tracker.blurSpecificApps = true;
    tracker.blurredAppBundleIdentifiers = {"mail"};
    tracker.excludeAppsFromMirroring = true;
    tracker.excludedAppBundleIdentifiers = {"mail"};
    desktop.windows = std::vector<WindowInfo>{appWindow(1, {0, 0, 40, 40}, "mail", "Secret plans"),
                                              appWindow(2, {50, 50, 40, 40}, "mail", "Notes")};
    EXPECT_EQ(tracker.getVisibleWindowIntersection({0, 0, 100, 100}), std::nullopt) << "no capture: excluded whole";

    // The capture leaves out only the windows its title rules match; the others are in the picture.
    auto controller = std::make_shared<BlurRecordingController>(displays);
    ContentFilter filter(1, {{"com.tevandel.Orvessa", ::getpid(), "Orvessa", true}}, {});
    const CustomExcludeRule rule{Uuid::random(), "mail", "secret", false, true};
    filter.setLiveTitleRules({{rule.appBundleIdentifier, [rule](const std::string& title) { return rule.matches(title); }}});
    controller->filter = std::make_shared<const ContentFilter>(filter);
    state->captureController = controller;
    EXPECT_EQ(tracker.getVisibleWindowIntersection({0, 0, 100, 100}), (Rects{{50, 50, 40, 40}}));
    // A capture that leaves the whole application out.
    controller->filter = std::make_shared<const ContentFilter>(
        ContentFilter(1, {{"com.tevandel.Orvessa", ::getpid(), "Orvessa", true}, {"mail", 101, "Mail", false}}, {}));
    EXPECT_EQ(tracker.getVisibleWindowIntersection({0, 0, 100, 100}), std::nullopt);
    state->captureController.reset();
}
