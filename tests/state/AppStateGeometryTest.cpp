// The frame and the capture rectangle of the state: the selected display and ratio, the live frame,
// the frame kept per ratio, the tracker fed with every frame, stored frames in points, custom sizes.
#include "SessionHarness.h"

#include <gtest/gtest.h>

#include <functional>

using namespace orvessa;
using namespace orvessa::test;

namespace {
} // namespace

TEST(Geometry, TheCaptureRectangleComesFromDisplayAndRatioUnlessAFrameIsShown) {
    struct Case {
        const char* what;
        std::function<void(AppState&, SessionHarness&)> setUp;
        RectL expected;
    };
    const Case cases[] = {
        {"16:9 on display 3", [](AppState& s, auto&) { s.selectedDisplay = 3; s.selectedAspectRatio = preset("16:9"); },
         RectL(0, 0, 1920, 1080)},
        {"a custom size", [](AppState& s, auto&) { s.useCustomSize = true; s.customWidth = "+640"; s.customHeight = "360"; },
         RectL(400, 270, 640, 360)},
        {"Custom without a valid size",
         [](AppState& s, auto&) { s.selectedAspectRatio = preset("Custom"); s.useCustomSize = true; s.customWidth = "abc"; },
         RectL(470, 200, 500, 500)},
        // A saved ratio named like a custom size keeps its ratio.
        {"a saved ratio named Custom wide",
         [](AppState& s, auto&) { s.selectedAspectRatio = SavedRatio{Uuid::random().text(), "Custom wide", 2, 1}.toAspectRatio(); },
         RectL(0, 90, 1440, 720)},
        {"a shown frame wins, also over Full Screen",
         [](AppState& s, SessionHarness& h) {
             s.selectedAspectRatio = preset("Full Screen");
             h.parts.frameViewRect = RectL(10, 20, 300, 200);
         },
         RectL(10, 20, 300, 200)},
        {"a display that went away", [](AppState& s, auto&) { s.selectedDisplay = 7; }, RectL(0, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SessionHarness h;
        AppState& s = h.launch();
        c.setUp(s, h);
        EXPECT_EQ(s.calculateCaptureRect(), c.expected);
    }
}

TEST(Geometry, AFrameMovedDuringARunIsCapturedAndKeptForItsRatio) {
    SessionHarness h;
    AppState& s = h.launch();
    s.selectedAspectRatio = preset("16:9");
    h.parts.frameViewRect = RectL(144, 90, 720, 405);
    h.center.post("FramePositionChanged");
    EXPECT_FALSE(s.frameRect.get()) << "idle: no observer";

    s.startCapture();
    h.take();
    h.center.post("FramePositionChanged");
    EXPECT_EQ(s.frameRect.get(), RectL(144, 90, 720, 405));
    EXPECT_EQ(s.frameRectByRatio.get().at("16:9"), (RectD{0.1, 0.1, 0.5, 0.45}));
    EXPECT_EQ(h.take().back(), "updateCaptureRect(144,90,720,405)");
    h.scheduler.advance(0.5);
    EXPECT_EQ(h.store->rectMapForKey("frameRectByRatio")->at("16:9"), (ArchivedRect{0.1, 0.1, 0.5, 0.45}));

    // Without a frame view the current frame is still kept.
    h.parts.frameViewRect.reset();
    s.selectedAspectRatio = preset("4:3");
    h.center.post("FramePositionChanged");
    EXPECT_EQ(s.frameRectByRatio.get().at("4:3"), (RectD{0.1, 0.1, 0.5, 0.45}));
}

TEST(Geometry, TheTrackerFollowsEveryFrame) {
    SessionHarness h;
    AppState& s = h.launch("load/old-frame-rect.json");
    // The stored frame reaches the tracker during construction, before the tracker is bound and the
    // toolbar window follows showToolbar.
    EXPECT_EQ(h.take(), (CallLog{"tracker.frameRect(144,90,720,450)", "tracker.displayID(1)",
                                 "tracker.blurSpecificApps(0)", "tracker.blurredAppBundleIdentifiers()", "tracker.bind",
                                 "toolbarWindow(1)"}));
    s.blurSpecificApps = true;
    s.blurredApps = {BlurredApp("org.example.A", true), BlurredApp("org.example.B", false), BlurredApp("org.example.C", true)};
    s.selectedDisplay = 3;
    s.frameRect = RectL(1, 2, 3, 4);
    EXPECT_EQ(h.take(), (CallLog{"tracker.frameRect(1,2,3,4)", "tracker.displayID(3)", "tracker.blurSpecificApps(1)",
                                 "tracker.blurredAppBundleIdentifiers(org.example.A,org.example.C)"}));
    s.frameRect = std::nullopt;
    EXPECT_TRUE(h.take().empty());
}

TEST(Geometry, StoredFramesInPointsBecomeFractionsOfTheSelectedDisplay) {
    struct Case {
        std::map<std::string, RectD> stored;
        std::map<std::string, RectD> expected;
        bool written;
    };
    const Case cases[] = {
        {{{"16:9", {100, 50, 800, 450}}}, {{"16:9", {0.0625, 50.0 / 900, 0.5, 0.5}}}, true},
        {{{"4:3", {0.1, 0.2, 0.3, 0.4}}}, {{"4:3", {0.1, 0.2, 0.3, 0.4}}}, false},
        // Exactly 1 is a fraction; just above it is a point.
        {{{"1:1", {1.0, 0.5, 0.5, 0.5}}}, {{"1:1", {1.0, 0.5, 0.5, 0.5}}}, false},
        {{{"1:1", {1.0001, 0.5, 0.5, 0.5}}}, {{"1:1", {1.0001 / 1600, 0.5 / 900, 0.5 / 1600, 0.5 / 900}}}, true},
    };
    for (const auto& c : cases) {
        AppStateHarness h(FakeDisplayList::single(1, 1600, 900, 1.0));
        AppState& s = h.launch();
        h.store->removeObject("frameRectByRatio");
        EXPECT_EQ(s.migrateFrameRectsToRelativeCoordinates(c.stored), c.expected);
        EXPECT_EQ(h.store->hasPersistentValue("frameRectByRatio"), c.written);
    }
}

TEST(Geometry, ACustomSizeResizesAShownFrame) {
    struct Case {
        const char* what;
        bool useCustomSize, showFrame, mirroring;
        std::string width, height;
        std::optional<RectL> frameBefore, frameAfter;
        CallLog calls;
    };
    const RectL frame(100, 50, 400, 300);
    const Case cases[] = {
        {"shown", true, true, false, "+640", "360", frame, RectL(100, 50, 640, 360), {"createFrameOverlay", "createFrameOverlay"}},
        {"shown, nothing placed yet", true, true, false, "640", "360", std::nullopt, std::nullopt, {"createFrameOverlay"}},
        {"mirroring", true, false, true, "640", "360", frame, RectL(100, 50, 640, 360),
         {"createFrameOverlay", "createFrameOverlay", "updateCaptureRect(100,50,640,360)"}},
        {"custom size off", false, true, false, "640", "360", frame, frame, {}},
        {"nothing shown", true, false, false, "640", "360", frame, frame, {}},
        {"a zero side", true, true, false, "0", "360", frame, frame, {}},
        {"a blank before the digits", true, true, false, " 640", "360", frame, frame, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SessionHarness h;
        AppState& s = h.launch();
        s.showFrame = c.showFrame;
        if (c.mirroring) s.startCapture();
        s.useCustomSize = c.useCustomSize;
        s.customWidth = c.width;
        s.customHeight = c.height;
        s.frameRect = c.frameBefore;
        // The frame view answers with the frame as it now is.
        h.parts.frameViewRect = c.frameAfter;
        h.take();
        s.updateCustomFrameIfNeeded();
        CallLog calls;
        for (const auto& call : h.take())
            if (call.rfind("tracker.", 0) != 0) calls.push_back(call);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(s.frameRect.get(), c.frameAfter);
        EXPECT_EQ(s.hasPendingSave, !c.calls.empty());
    }
}
