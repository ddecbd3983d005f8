// What the popup's controls and the settings reactions do to the session, over a real state.
#include "state/AppStateHarness.h"
#include "RecordingActions.h"

#include "controllers/MenuBarActions.h"
#include "controllers/SettingsReactions.h"
#include "services/session/SessionTimer.h"
#include "ui/components/StepperGrid.h"

#include <gtest/gtest.h>

namespace orvessa::test {
namespace {

using Log = std::vector<std::string>;

struct Popup {
    AppStateHarness h;
    AppState& s = h.launch();
    RecordingActions actions;
};

// The reactions over a fresh state; `setUp` prepares the state before they are made.
struct Reacting : Popup {
    explicit Reacting(const std::function<void(AppState&, RecordingActions&)>& setUp = {}, bool accessibility = true) {
        if (!accessibility) {
            h.granted->first = false;
            h.permissions->checkAccessibilityPermission();
            h.scheduler.runPending();
        }
        if (setUp) setUp(s, actions);
        reactions = std::make_unique<SettingsReactions>(s, actions, *h.store);
        h.scheduler.runPending();
    }
    Log write(const std::function<void(AppState&)>& change) {
        change(s);
        h.scheduler.runPending();
        return actions.take();
    }
    std::unique_ptr<SettingsReactions> reactions;
};

TEST(SettingsReactions, EachSettingInEachState) {
    const auto mirroring = [](AppState& s, RecordingActions& a) {
        s.isMirroring = true;
        a.controller = true;
    };
    struct Case {
        const char* name;
        std::function<void(AppState&, RecordingActions&)> setUp;
        std::function<void(AppState&)> change;
        Log calls;
        bool accessibility = true;
    };
    const std::vector<Case> cases{
        {"frame on", {}, [](AppState& s) { s.showFrame = true; }, {"toggleFrame", "save"}},
        {"lock", {}, [](AppState& s) { s.lockFrame = true; }, {"save"}},
        {"focus, frame hidden", {}, [](AppState& s) { s.showOverlay = true; }, {}},
        {"focus, frame shown", [](AppState& s, RecordingActions&) { s.showFrame = true; },
         [](AppState& s) { s.showOverlay = true; }, {"createFrameOverlay", "save"}},
        {"cursor, idle", {}, [](AppState& s) { s.captureCursor = false; }, {"save"}},
        {"clicks, mirroring", mirroring, [](AppState& s) { s.captureMouseClicks = true; }, {"updateCaptureSettings", "save"}},
        {"keystrokes", {}, [](AppState& s) { s.showKeystrokes = true; }, {"save", "refreshKeystrokeOverlay"}},
        {"blur, idle", {}, [](AppState& s) { s.blurContent = true; }, {"save"}},
        {"blur, controller", mirroring, [](AppState& s) { s.blurContent = true; }, {"updateBlurEffect(1)", "save"}},
        {"blur apps, empty list", {}, [](AppState& s) { s.blurSpecificApps = true; }, {"noAppsNotice", "save"}},
        {"blur apps, chosen", [](AppState& s, RecordingActions&) { s.blurredApps = std::vector<BlurredApp>{BlurredApp("org.gimp", true)}; },
         [](AppState& s) { s.blurSpecificApps = true; }, {"save"}},
        {"blur apps, no accessibility", {}, [](AppState& s) { s.blurSpecificApps = true; },
         {"requestAccessibility(To blur windows f)", "save"}, false},
        {"exclude, empty list", {}, [](AppState& s) { s.excludeAppsFromMirroring = true; },
         {"noAppsNotice", "save", "updateExcludedAppsFilter", "updateWindowObserverState"}},
        {"exclude off", [](AppState& s, RecordingActions&) { s.excludeAppsFromMirroring = true; },
         [](AppState& s) { s.excludeAppsFromMirroring = false; },
         {"save", "updateExcludedAppsFilter", "updateWindowObserverState"}},
        {"title bar", {}, [](AppState& s) { s.hideTitleBar = true; }, {"save"}},
        {"preview off-screen", {}, [](AppState& s) { s.hidePreviewWindow = true; }, {"updatePreviewWindowPosition", "save"}},
        {"scale, idle", {}, [](AppState& s) { s.usePreviewScale1x1 = false; }, {"save"}},
        {"scale, mirroring", mirroring, [](AppState& s) { s.usePreviewScale1x1 = false; }, {"save", "updateCaptureRect"}},
        {"pip", {}, [](AppState& s) { s.showPipWindow = true; }, {"updatePipWindowVisibility"}},
        {"toolbar, frame hidden", {}, [](AppState& s) { s.showToolbar = false; }, {"save"}},
        {"toolbar, mirroring", mirroring, [](AppState& s) { s.showToolbar = false; }, {"save", "createFrameOverlay"}},
        {"toolbar size, frame hidden", {}, [](AppState& s) { s.toolbarSize = ToolbarSize::large; }, {"save"}},
        {"toolbar size, frame shown", [](AppState& s, RecordingActions&) { s.showFrame = true; },
         [](AppState& s) { s.toolbarSize = ToolbarSize::small; }, {"createFrameOverlay", "save"}},
        {"toolbar size, mirroring", mirroring, [](AppState& s) { s.toolbarSize = ToolbarSize::large; },
         {"createFrameOverlay", "save"}},
        {"toolbar size, the same", [](AppState& s, RecordingActions&) { s.showFrame = true; },
         [](AppState& s) { s.toolbarSize = ToolbarSize::medium; }, {}},
        {"a collapsed section still reacts",
         [](AppState& s, RecordingActions&) { s.isOptionsSectionExpanded = false; },
         [](AppState& s) { s.lockFrame = true; }, {"save"}},
        {"same value", {}, [](AppState& s) { s.captureCursor = true; }, {}},
        {"on and off within one turn", {}, [](AppState& s) { s.lockFrame = true; s.lockFrame = false; }, {}},
    };
    for (const Case& c : cases) {
        Reacting r(c.setUp, c.accessibility);
        EXPECT_EQ(r.actions.take(), Log{}) << c.name << ": making the reactions reacts to nothing";
        EXPECT_EQ(r.write(c.change), c.calls) << c.name;
    }
}

TEST(SettingsReactions, TheNoticeShowsOnlyWhileItsFlagIsUnset) {
    Reacting r;
    r.h.store->setBool(SettingsReactions::kNoAppsSelectedDialogShownKey, true);
    EXPECT_EQ(r.write([](AppState& s) { s.blurSpecificApps = true; }), (Log{"save"}));
}

TEST(SettingsReactions, AKeystrokeRefusalEndsWithTheSwitchOffAfterOneSave) {
    Reacting r({}, false);
    r.s.showKeystrokes = true;
    r.h.scheduler.runPending();
    EXPECT_FALSE(r.s.showKeystrokes.get());
    EXPECT_EQ(r.actions.take(), (Log{"requestAccessibility(To display presse)", "save", "refreshKeystrokeOverlay"}));
}

TEST(SettingsReactions, LoadingAndRestoringTheSameValuesReactToNothing) {
    Reacting r;
    r.s.loadSettings();
    r.h.scheduler.runPending();
    EXPECT_EQ(r.actions.take(), Log{});
}

// Sizes typed into the fields, on display 1 (1440 x 900).
TEST(PopupSizes, EveryPath) {
    struct Case {
        const char* name;
        std::string ratio;
        std::optional<RectL> frame;
        bool locked;
        std::string typed;
        bool isWidth;
        std::optional<RectL> expected;
        Log calls;
    };
    const RectL frame(100, 100, 800, 450);
    const std::vector<Case> cases{
        {"16:9 width", "16:9", frame, false, "1600", true, RectL(0, 90, 1440, 810), {"save"}},
        {"16:9 height", "16:9", frame, false, "90", false, RectL(100, 100, 160, 90), {"save"}},
        {"9:16 height over H", "9:16", frame, false, "1000", false, RectL(100, 0, 506, 900), {"save"}},
        {"9:16 width giving height over H", "9:16", frame, false, "1000", true, RectL(100, 0, 506, 900), {"save"}},
        {"side rounding to 0 stays 1", "21:9", frame, false, "1", false, RectL(100, 100, 2, 1), {"save"}},
        {"Full Screen does nothing", "Full Screen", frame, false, "500", true, frame, {}},
        {"no frame does nothing", "16:9", std::nullopt, false, "500", true, std::nullopt, {}},
        {"zero is not applied", "16:9", frame, false, "0", true, frame, {}},
        {"letters are not applied", "16:9", frame, false, "12a", true, frame, {}},
        {"a sign is allowed", "16:9", frame, false, "+160", true, RectL(100, 100, 160, 90), {"save"}},
        {"Custom unlocked", "Custom", frame, false, "700", true, frame, {"updateCustomFrameIfNeeded"}},
        {"Custom locked keeps the frame's aspect", "Custom", frame, true, "400", true, RectL(100, 100, 400, 225), {"save"}},
    };
    for (const Case& c : cases) {
        Popup p;
        p.s.selectedAspectRatio = *AspectRatio::preset(c.ratio);
        p.s.frameRect = c.frame;
        p.s.lockRatioByRatio = {{c.ratio, c.locked}};
        MenuBarActions::handleDimensionChange(c.typed, c.isWidth, p.s, p.actions);
        EXPECT_EQ(p.s.frameRect.get(), c.expected) << c.name;
        EXPECT_EQ(p.actions.take(), c.calls) << c.name;
    }
}

TEST(PopupSizes, CustomTextsFollowTheLockedFrameAndTypedSizesFollowWhileMirroring) {
    Popup p;
    p.s.selectedAspectRatio = *AspectRatio::preset("Custom");
    p.s.frameRect = RectL(0, 0, 799.6, 450.2);
    p.s.lockRatioByRatio = {{"Custom", true}};
    p.s.isMirroring = true;
    MenuBarActions::handleDimensionChange("1000", true, p.s, p.actions);
    EXPECT_EQ(p.s.customWidth.get(), "1000");
    EXPECT_EQ(p.s.customHeight.get(), "563");
    // Our choice: while mirroring the overlay and the capture follow a typed size.
    EXPECT_EQ(p.actions.take(), (Log{"createFrameOverlay", "updateCaptureRect", "save"}));
}

TEST(PopupSizes, ASavedRatioStoresItsFrameAndADisplayWithoutSizeTakesNothing) {
    Popup p;
    p.s.savedRatios = {SavedRatio{"own", "Mine", 4, 3}};
    p.s.selectedAspectRatio = p.s.savedRatios.get()[0].toAspectRatio();
    p.s.frameRect = RectL(0, 0, 400, 300);
    MenuBarActions::handleDimensionChange("720", true, p.s, p.actions);
    EXPECT_EQ(p.s.frameRect.get(), RectL(0, 0, 720, 300));
    EXPECT_EQ(p.s.frameRectByRatio.get().at("own"), (RectD{0, 0, 0.5, 300.0 / 900}));

    AppStateHarness empty(modelessDisplay());
    AppState& s = empty.launch();
    RecordingActions actions;
    s.frameRect = RectL(0, 0, 100, 100);
    s.selectedAspectRatio = *AspectRatio::preset("16:9");
    MenuBarActions::handleDimensionChange("500", true, s, actions);
    EXPECT_EQ(s.frameRect.get(), RectL(0, 0, 100, 100));
    EXPECT_TRUE(actions.log.empty());
}

TEST(PopupSizes, AdjustingAndPositions) {
    Popup p;
    const struct {
        RectL in, out;
    } bounds[]{{RectL(-10, -5, 100, 50), RectL(0, 0, 100, 50)},
               {RectL(1400, 880, 100, 50), RectL(1340, 850, 100, 50)},
               {RectL(50, 50, 2000, 1000), RectL(0, 0, 1440, 900)}};
    for (const auto& b : bounds) EXPECT_EQ(MenuBarActions::adjustFrameRectToBounds(b.in, p.s, 1), b.out);

    const RectL frame(10, 20, 400, 300), display(0, 0, 1440, 900);
    const PointD expected[9]{{0, 600}, {520, 600}, {1040, 600}, {0, 300}, {520, 300},
                             {1040, 300}, {0, 0}, {520, 0}, {1040, 0}};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(MenuBarActions::positionOrigin(i, frame, display), expected[i]) << i;
    EXPECT_EQ(MenuBarActions::positionOrigin(9, frame, display), (PointD{10, 20}));
    EXPECT_EQ(MenuBarActions::positionSymbol(4), "•");
    EXPECT_EQ(MenuBarActions::positionSymbol(9), "");

    p.s.frameRect = frame;
    p.s.isMirroring = true;
    MenuBarActions::applyPositionToFrame(8, p.s, p.actions);
    EXPECT_EQ(p.s.frameRect.get(), RectL(1040, 0, 400, 300));
    EXPECT_EQ(p.actions.take(), (Log{"createFrameOverlay", "updateCaptureRect", "save"}));
}

TEST(PopupDisplays, TheFrameMovesAndTheBadgeShows) {
    Popup p;
    p.s.selectedAspectRatio = *AspectRatio::preset("Custom");
    p.s.frameRectByRatio = {{"Custom", RectD{0.25, 0.25, 799.6 / 1920, 450.2 / 1080}}};
    p.s.showFrame = true;
    MenuBarActions::selectDisplay(3, p.s, p.actions);
    EXPECT_EQ(p.s.selectedDisplay.get(), 3u);
    EXPECT_EQ(p.s.lastSelectedDisplayID, std::optional<DisplayID>(3));
    EXPECT_EQ(p.s.customWidth.get(), "799");
    EXPECT_EQ(p.s.customHeight.get(), "450");
    EXPECT_EQ(p.actions.take(),
              (Log{"savePreferredDisplay(3)", "disableDrawingAndPointers", "createFrameOverlay", "save", "badge(3)"}));
    p.s.isMirroring = true;
    MenuBarActions::selectDisplay(1, p.s, p.actions);
    EXPECT_EQ(p.actions.take(), (Log{"savePreferredDisplay(1)", "disableDrawingAndPointers",
                                     "updateDisplayWhileMirroring(3)", "save", "badge(1)"}));
}

TEST(PopupQuit, StepsInOrder) {
    Popup p;
    p.s.isMirroring = true;
    p.s.autoFollowActiveWindow = true;
    MenuBarActions::quitApplication(p.s, p.actions);
    EXPECT_EQ(p.actions.take(), (Log{"stopCapture", "toggleAutoFollowActiveWindow", "removeFrameOverlay", "stopTracking",
                                     "stopPeriodicChecks", "save", "terminateSoon"}));
    Popup idle;
    MenuBarActions::quitApplication(idle.s, idle.actions);
    EXPECT_EQ(idle.actions.take(), (Log{"removeFrameOverlay", "stopTracking", "stopPeriodicChecks", "save", "terminateSoon"}));
}

TEST(PopupSteppers, HandlersAndGrid) {
    Popup p;
    MenuBarActions::updateOpacity(0.5, p.s, p.actions);
    EXPECT_EQ(p.actions.take(), (Log{"save"})); // no overlay: stored only
    p.actions.overlay = p.actions.controller = true;
    MenuBarActions::updateOpacity(0.4, p.s, p.actions);
    MenuBarActions::updateInset(7, p.s, p.actions);
    EXPECT_EQ(p.s.insetInPixels.get(), 7);
    EXPECT_EQ(p.actions.take(), (Log{"save", "updateFrameOverlay", "updateInsets", "updateCaptureRect", "save"}));

    const StepperGrid opacity{0, 1, 0.1};
    EXPECT_TRUE(opacity.canDecrease(0.1));
    EXPECT_EQ(opacity.decreased(0.1), 0.0);
    double value = 0;
    for (int i = 0; i < 10; ++i) value = opacity.increased(value);
    EXPECT_EQ(static_cast<int>(value * 100), 100);
    EXPECT_FALSE(opacity.canIncrease(value));
    EXPECT_EQ(opacity.increased(0.75), 0.8);
    EXPECT_EQ(opacity.decreased(0.75), 0.7);
    const StepperGrid inset{0, 50, 1};
    EXPECT_FALSE(inset.canIncrease(50));
    EXPECT_FALSE(inset.canDecrease(0));
}

TEST(SessionTimerTest, CountsOnTheSteadyClock) {
    ManualScheduler scheduler;
    auto timer = std::make_shared<SessionTimer>();
    timer->stop();
    EXPECT_EQ(timer->elapsedTime.get(), "00:00:00");
    timer->start();
    scheduler.advance(1.0);
    EXPECT_EQ(timer->elapsedTime.get(), "00:00:01");
    scheduler.advance(3660.0);
    EXPECT_EQ(timer->elapsedTime.get(), "01:01:01");
    timer->start(); // a restart counts from zero
    scheduler.runPending();
    EXPECT_EQ(timer->elapsedTime.get(), "00:00:00");
    scheduler.advance(0.5);
    EXPECT_EQ(timer->elapsedTime.get(), "00:00:00");
    timer->stop();
    scheduler.advance(5);
    EXPECT_EQ(timer->elapsedTime.get(), "00:00:00");
    EXPECT_EQ(SessionTimer::format(100 * 3600), "100:00:00");
    // Released while its timer is pending: nothing ticks any more.
    timer->start();
    timer.reset();
    scheduler.advance(2);
}

} // namespace
} // namespace orvessa::test
