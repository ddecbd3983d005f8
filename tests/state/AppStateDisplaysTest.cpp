// Display changes: the display chosen for a new set of displays while idle, and a run that follows
// only the loss of its own display.
#include "SessionHarness.h"

#include <gtest/gtest.h>

using namespace orvessa;
using namespace orvessa::test;

namespace {
Display display(DisplayID id, double x, double width, double height) {
    return {id, "D" + std::to_string(id), RectR(x, 0, width, height), RectG(x, 0, width, height), {width, height}};
}
// Display 1 (1440 x 900, main) alone, with display 3 (1920 x 1080, or larger), and with a third, 4.
DisplaySnapshot only1() { return {{display(1, 0, 1440, 900)}, 1, 1.0}; }
DisplaySnapshot with3() { return {{display(1, 0, 1440, 900), display(3, 1440, 1920, 1080)}, 1, 1.0}; }
DisplaySnapshot with3Larger() { return {{display(1, 0, 1440, 900), display(3, 1440, 2560, 1440)}, 1, 1.0}; }
DisplaySnapshot with3And4() {
    return {{display(1, 0, 1440, 900), display(3, 1440, 1920, 1080), display(4, 3360, 1280, 1024)}, 1, 1.0};
}

// The calls without the tracker's, which follow every frame.
CallLog withoutTracker(CallLog calls) {
    std::erase_if(calls, [](const std::string& call) { return call.rfind("tracker.", 0) == 0; });
    return calls;
}
} // namespace

TEST(Displays, IdleChangesPickTheDisplayForTheNewSet) {
    struct Case {
        const char* what;
        DisplaySnapshot before, after;
        DisplayID selected;
        std::optional<DisplayID> lastSelected;
        std::map<std::string, DisplayID> preferences;
        bool showFrame;
        DisplayID expectedDisplay;
        std::optional<RectL> expectedFrame;
        CallLog calls;
    };
    const RectL onDisplay1(144, 90, 720, 450);
    const Case cases[] = {
        {"a preference for the new set", only1(), with3(), 1, std::nullopt, {{"1,3", 3}}, false, 3, RectL(192, 108, 960, 540), {}},
        {"the last chosen display comes back", only1(), with3(), 1, 3, {}, true, 3, RectL(192, 108, 960, 540),
         {"removeFrameOverlay", "createFrameOverlay"}},
        {"a preference for a display that is not there", only1(), with3(), 1, std::nullopt, {{"1,3", 9}}, false, 1, onDisplay1, {}},
        {"the selected display goes", with3(), only1(), 3, std::nullopt, {}, true, 1, std::nullopt,
         {"removeFrameOverlay", "createFrameOverlay"}},
        {"a new display without a preference", with3(), with3And4(), 3, std::nullopt, {{"1,3", 1}}, false, 3, onDisplay1, {}},
        // A new resolution keeps the set, so neither its preference nor the last display applies;
        // the shown frame is rebuilt.
        {"the same set", with3(), with3Larger(), 3, 1, {{"1,3", 1}}, true, 3, onDisplay1,
         {"removeFrameOverlay", "createFrameOverlay"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SessionHarness h(c.before);
        AppState& s = h.launch();
        s.selectedDisplay = c.selected;
        s.lastSelectedDisplayID = c.lastSelected;
        s.displaySetupPreferences = c.preferences;
        s.showFrame = c.showFrame;
        s.frameRectByRatio = {{"21:9", {0.1, 0.1, 0.5, 0.5}}};
        s.frameRect = onDisplay1;
        h.take();
        h.displays.set(c.after);
        EXPECT_EQ(s.selectedDisplay.get(), c.expectedDisplay);
        EXPECT_EQ(s.frameRect.get(), c.expectedFrame);
        EXPECT_EQ(withoutTracker(h.take()), c.calls);
        EXPECT_TRUE(s.hasPendingSave);
    }
}

TEST(Displays, ARunFollowsOnlyTheLossOfItsDisplay) {
    SessionHarness h(with3());
    AppState& s = h.launch();
    s.selectedAspectRatio = AspectRatio::presets()[0]; // Full Screen
    s.selectedDisplay = 3;
    s.displaySetupPreferences = {{"1,3,4", 4}};
    s.startCapture();
    h.take();

    // A new display does not take the run.
    h.displays.set(with3And4());
    EXPECT_EQ(s.selectedDisplay.get(), 3u);
    EXPECT_EQ(withoutTracker(h.take()), (CallLog{"removeFrameOverlay", "createFrameOverlay", "updateDisplay(3,(0,0,1920,1080))"}));

    // Its own display going moves it to the main display.
    h.displays.set(only1());
    EXPECT_EQ(s.selectedDisplay.get(), 1u);
    EXPECT_FALSE(s.frameRect.get());
    EXPECT_EQ(withoutTracker(h.take()), (CallLog{"removeFrameOverlay", "createFrameOverlay", "updateDisplay(1,(0,0,1440,900))"}));
    EXPECT_TRUE(s.isMirroring.get());

    // Without a controller the run gets a new one on the display.
    s.captureController.reset();
    h.displays.set(with3());
    EXPECT_EQ(withoutTracker(h.take()),
              (CallLog{"removeFrameOverlay", "createFrameOverlay", "create", "setAppState", "updateInsets(5)",
                       "updateHideTitleBar(0)", "setDisplayID(1)", "setupCapture((0,0,1440,900),1,0,0,mirroring 1)",
                       "showPreview"}));
}

TEST(Displays, APickedDisplayIsRememberedForTheSetAndTheRunMovesThere) {
    SessionHarness h(with3());
    AppState& s = h.launch();
    s.savePreferredDisplayForCurrentSetup(3);
    EXPECT_EQ(s.displaySetupPreferences, (std::map<std::string, DisplayID>{{"1,3", 3}}));
    EXPECT_TRUE(s.hasPendingSave);

    s.selectedAspectRatio = AspectRatio::presets()[0];
    s.startCapture();
    s.selectedDisplay = 3;
    h.take();
    s.updateDisplayWhileMirroring(1);
    EXPECT_EQ(withoutTracker(h.take()), (CallLog{"disableDrawingAndPointers", "removeFrameOverlay", "createFrameOverlay",
                                                 "updateDisplay(3,(0,0,1920,1080))"}));
    s.showOverlay = true;
    s.updateDisplayWhileMirroring(1);
    EXPECT_EQ(withoutTracker(h.take()).back(), "createFrameOverlay");
}
