// Window tracking and observation during a run, and the settings' and hotkeys' actions: frame
// rate, camera output, launch at login, hotkey modifiers, keystrokes and toolbar actions.
#include "SessionHarness.h"

#include "models/Localization.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace orvessa;
using namespace orvessa::test;

namespace {
} // namespace

TEST(Actions, TheHotkeyModifierMask) {
    struct Case {
        bool command, option, control, shift;
        std::uint32_t mask;
    };
    const Case cases[] = {{true, true, true, true, 0x1B00}, {true, false, false, true, 0x300}, {false, false, false, false, 0},
                          {false, true, false, false, 0x800}, {false, false, true, false, 0x1000}};
    SessionHarness h;
    AppState& s = h.launch();
    for (const auto& c : cases) {
        s.useCommandKey = c.command;
        s.useOptionKey = c.option;
        s.useControlKey = c.control;
        s.useShiftKey = c.shift;
        EXPECT_EQ(s.modifierMask(), c.mask);
    }
}

TEST(Actions, TrackingAndObservationRunOnlyWhenARunNeedsThem) {
    struct Case {
        const char* what;
        bool mirroring, blur;
        std::vector<BlurredApp> apps;
        bool exclude;
        std::vector<CustomExcludeRule> rules;
        CallLog calls;
    };
    const Case cases[] = {
        {"blurring an enabled app during a run", true, true, {BlurredApp("a", false), BlurredApp("b", true)}, false, {},
         {"tracker.frameRect(10,20,300,200)", "tracker.displayID(1)", "tracker.startTracking", "observer.stopObserving",
          "updateExcludedWindows()"}},
        {"only disabled apps", true, true, {BlurredApp("a", false)}, false, {},
         {"tracker.stopTracking", "observer.stopObserving", "updateExcludedWindows()"}},
        {"blurring while idle", false, true, {BlurredApp("b", true)}, false, {}, {"tracker.stopTracking", "observer.stopObserving"}},
        {"excluding during a run", true, false, {}, true, {excludeRule("x"), excludeRule("off", false), excludeRule("y")},
         {"tracker.stopTracking", "observer.startObserving(x,y)"}},
        {"excluding with disabled rules only", true, false, {}, true, {excludeRule("off", false)},
         {"tracker.stopTracking", "observer.stopObserving", "updateExcludedWindows()"}},
        {"excluding while idle", false, false, {}, true, {excludeRule("x")}, {"tracker.stopTracking", "observer.stopObserving"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SessionHarness h;
        AppState& s = h.launch();
        if (c.mirroring) s.startCapture();
        s.frameRect = RectL(10, 20, 300, 200);
        s.blurSpecificApps = c.blur;
        s.blurredApps = c.apps;
        s.excludeAppsFromMirroring = c.exclude;
        s.customExcludeRules = c.rules;
        h.take();
        s.updateWindowTrackerState();
        s.updateWindowObserverState();
        EXPECT_EQ(h.take(), c.calls);
    }
}

TEST(Actions, ARunningObserverGetsTheRulesAsTheyAreNow) {
    SessionHarness h;
    AppState& s = h.launch();
    s.excludeAppsFromMirroring = true;
    s.customExcludeRules = {excludeRule("first")};
    s.startCapture();
    s.customExcludeRules = {excludeRule("first"), excludeRule("second")};
    h.take();
    s.updateWindowObserverState();
    EXPECT_EQ(h.take(), (CallLog{"observer.startObserving(first,second)"}));
    // Exclusion switched off during the run: the observer stops and nothing stays left out.
    s.excludeAppsFromMirroring = false;
    s.updateWindowObserverState();
    EXPECT_EQ(h.take(), (CallLog{"observer.stopObserving", "updateExcludedWindows()"}));
}

TEST(Actions, TheExclusionRefreshRebuildsARunningCapturesFilterAndUpdatesTheObserver) {
    SessionHarness h;
    AppState& s = h.launch();
    s.excludeAppsFromMirroring = true;
    s.customExcludeRules = {excludeRule("secret")};
    h.take();
    s.updateExcludedAppsFilter();
    EXPECT_EQ(h.take(), (CallLog{"observer.stopObserving"})) << "idle: the observer alone";
    s.startCapture();
    h.take();
    s.updateExcludedAppsFilter();
    EXPECT_EQ(h.take(), (CallLog{"updateExcludedAppsFilter", "observer.startObserving(secret)"}));
}

TEST(Actions, TheFrameRateIsStoredAndAnnounced) {
    SessionHarness h;
    AppState& s = h.launch();
    int announced = 0;
    ObserverToken observer = h.center.addObserver("CaptureFPSChanged", nullptr, [&](const Notification&) { ++announced; });
    h.take();
    s.updateCaptureFPS(CaptureFPS::fps24);
    EXPECT_EQ(s.captureFPS.get(), CaptureFPS::fps24);
    EXPECT_EQ(announced, 1);
    EXPECT_TRUE(h.take().empty()) << "no run to reconfigure";
    h.scheduler.advance(0.5);
    EXPECT_EQ(h.store->integerValue("captureFPS"), 24);

    s.startCapture();
    h.take();
    s.updateCaptureFPS(CaptureFPS::fps120);
    EXPECT_EQ(h.take(), (CallLog{"updateFrameRate(120)"}));
}

TEST(Actions, TheCameraOutputSwitch) {
    SessionHarness h;
    AppState& s = h.launch();
    h.take();
    // While idle the camera is asked for at once.
    s.setVirtualCameraEnabled(true);
    EXPECT_TRUE(s.virtualCameraEnabled.get());
    EXPECT_EQ(h.camera.status.get(), VirtualCameraManager::Status::installing());
    EXPECT_TRUE(h.take().empty());
    h.scheduler.advance(0.5);
    EXPECT_TRUE(h.store->boolForKey("virtualCameraEnabled"));

    // During a run the preview window goes and comes back.
    h.camera.status = VirtualCameraManager::Status::active();
    s.startCapture();
    h.take();
    s.setVirtualCameraEnabled(false);
    EXPECT_EQ(h.take(), (CallLog{"showPreviewWindowForVirtualCamera"}));
    s.setVirtualCameraEnabled(true);
    EXPECT_EQ(h.take(), (CallLog{"hidePreviewWindowForVirtualCamera"}));
}

TEST(Actions, KeystrokesAndToolbarActionsReachTheFrameView) {
    SessionHarness h;
    AppState& s = h.launch();
    h.take();
    s.toggleKeystrokesAction();
    EXPECT_TRUE(s.showKeystrokes.get());
    s.toggleLaserPointerAction();
    s.toggleZoomPointerAction();
    s.toggleTimerAction();
    s.togglePausePlayAction();
    const auto kind = [](ToolbarAction::Kind k) {
        return "frameView.handleToolbarAction(" + std::to_string(static_cast<int>(k)) + ")";
    };
    using K = ToolbarAction::Kind;
    EXPECT_EQ(h.take(), (CallLog{kind(K::toggleLaserPointer), kind(K::toggleZoomPointer),
                                 kind(K::toggleTimer), kind(K::togglePausePlay)}));
}

TEST(Actions, LaunchAtLoginWritesAndDeletesTheAutostartEntry) {
    SessionHarness h;
    AppState& s = h.launch();
    const auto entry = h.dir / "autostart" / "orvessa.desktop";
    s.launchAtLogin = true;
    s.updateLaunchAtLogin();
    EXPECT_TRUE(std::filesystem::exists(entry));
    s.launchAtLogin = false;
    s.updateLaunchAtLogin();
    EXPECT_FALSE(std::filesystem::exists(entry));
    // Nothing to delete is no failure.
    s.updateLaunchAtLogin();
    EXPECT_FALSE(s.launchAtLogin.get());
    EXPECT_EQ(h.toast(), "");
    EXPECT_FALSE(s.hasPendingSave);
}

TEST(Actions, AFailedLoginItemChangeShowsWhatWillHappenAtLogin) {
    struct Case {
        const char* what;
        bool wanted;
        std::function<void(const std::filesystem::path& entry)> breakIt;
        std::string line;
    };
    const Case cases[] = {
        // The autostart folder is a file: nothing can be written in it.
        {"register", true,
         [](const std::filesystem::path& entry) { std::ofstream(entry.parent_path()) << "not a folder"; },
         "Failed to register for launch at login: "},
        // The entry is a folder with something in it: it cannot be deleted.
        {"unregister", false,
         [](const std::filesystem::path& entry) { std::filesystem::create_directories(entry / "inside"); },
         "Failed to unregister for launch at login: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SessionHarness h;
        AppState& s = h.launch();
        const auto entry = h.dir / "autostart" / "orvessa.desktop";
        c.breakIt(entry);
        s.launchAtLogin = c.wanted;
        testing::internal::CaptureStdout();
        s.updateLaunchAtLogin();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.rfind(c.line, 0), 0u) << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        EXPECT_EQ(s.launchAtLogin.get(), !c.wanted) << "back to what is on disk";
        EXPECT_EQ(h.toast(), localizedString("launch_at_login_failed", ""));
        EXPECT_EQ(NotificationManager::shared().toastBackgroundColor.get(), NotificationManager::errorBackgroundColor);
        h.scheduler.advance(0.5);
        EXPECT_EQ(h.store->boolForKey("launchAtLogin"), !c.wanted);
    }
}
