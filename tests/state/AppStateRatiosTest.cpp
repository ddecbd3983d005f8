// Aspect ratios: the effective ratio, switching with the frame kept per ratio, the ratio hotkeys,
// and adding, renaming and deleting saved ratios.
#include "SessionHarness.h"

#include <gtest/gtest.h>

using namespace orvessa;
using namespace orvessa::test;

namespace {
} // namespace

TEST(Ratios, TheEffectiveRatioIsTheCustomSizeOnlyWhenItReads) {
    SessionHarness h;
    AppState& s = h.launch();
    s.selectedAspectRatio = preset("4:3");
    s.useCustomSize = true;
    s.customWidth = "1280";
    s.customHeight = "720";
    EXPECT_EQ(s.getEffectiveAspectRatio(),
              (AspectRatio{"Custom (1280px \u00D7 720px)", "Custom (1280px \u00D7 720px)", 1280, 720, false}));
    for (const char* bad : {"0", "12a", ""}) {
        s.customHeight = bad;
        EXPECT_EQ(s.getEffectiveAspectRatio(), preset("4:3")) << bad;
    }
    s.customHeight = "720";
    s.useCustomSize = false;
    EXPECT_EQ(s.getEffectiveAspectRatio(), preset("4:3"));
    EXPECT_FALSE(s.isRatioLocked());
    s.lockRatioByRatio = {{"4:3", true}};
    EXPECT_TRUE(s.isRatioLocked());
}

TEST(Ratios, SwitchingKeepsEachRatiosFrameExactly) {
    SessionHarness h;
    AppState& s = h.launch();
    s.showFrame = true;
    s.selectedAspectRatio = preset("16:9");
    const SavedRatio wide{Uuid::random().text(), "Wide", 5, 2};
    s.savedRatios = {wide};
    const RectL frame(144, 90, 720, 405);
    s.frameRect = frame;
    h.take();

    // A ratio never used before: the overlay places its frame anew.
    s.selectSavedRatio(wide);
    EXPECT_EQ(h.take(), (CallLog{"overlay.clearDrawings", "createFrameOverlay", "overlay.resetFramePosition"}));
    EXPECT_EQ(s.selectedAspectRatio.get(), wide.toAspectRatio());
    EXPECT_TRUE(s.isUserCreatedRatioSelected());
    EXPECT_FALSE(s.frameRect.get());
    EXPECT_EQ(s.frameRectByRatio.get().at("16:9"), (RectD{0.1, 0.1, 0.5, 0.45}));
    EXPECT_TRUE(s.hasPendingSave);

    s.frameRect = RectL(0, 0, 1000, 400);
    h.take();
    s.applyRatioHotkey("16:9");
    EXPECT_EQ(s.frameRect.get(), frame) << "back through fractions of the display";
    EXPECT_EQ(s.frameRectByRatio.get().at(wide.id), (RectD{0, 0, 1000.0 / 1440, 400.0 / 900}));
    CallLog calls;
    for (const auto& call : h.take())
        if (call.rfind("tracker.", 0) != 0) calls.push_back(call);
    EXPECT_EQ(calls, (CallLog{"overlay.clearDrawings", "createFrameOverlay"}));

    // Neither shown nor mirroring: the overlay built for the switch goes again.
    s.showFrame = false;
    s.applyRatioHotkey("1:1");
    EXPECT_EQ(h.take(), (CallLog{"overlay.clearDrawings", "createFrameOverlay", "removeFrameOverlay"}));

    // While mirroring the capture follows the frame view.
    s.startCapture();
    h.parts.frameViewRect = RectL(270, 0, 900, 900);
    h.take();
    s.applyRatioHotkey("16:9");
    EXPECT_EQ(h.take().back(), "updateCaptureRect(270,0,900,900)");
}

TEST(Ratios, RatioHotkeysPreferPresetsAndSwitchTheCustomSize) {
    SessionHarness h;
    AppState& s = h.launch();
    // A saved ratio with a preset's id loses to the preset.
    s.savedRatios = {SavedRatio{"4:3", "Mine", 7, 3}, SavedRatio{"mine", "Mine", 7, 3}};
    s.applyRatioHotkey("Custom");
    EXPECT_EQ(s.selectedAspectRatio.get().id, "Custom");
    EXPECT_TRUE(s.useCustomSize.get());
    s.applyRatioHotkey("4:3");
    EXPECT_EQ(s.selectedAspectRatio.get(), preset("4:3"));
    EXPECT_FALSE(s.useCustomSize.get());
    s.applyRatioHotkey("mine");
    EXPECT_EQ(s.selectedAspectRatio.get().width, 7);
    h.take();
    s.applyRatioHotkey("gone");
    EXPECT_TRUE(h.take().empty());
    EXPECT_EQ(s.selectedAspectRatio.get().id, "mine");
}

TEST(Ratios, AddAndRenameSavedRatios) {
    SessionHarness h;
    AppState& s = h.launch();
    s.addSavedRatio();
    ASSERT_EQ(s.savedRatios.get().size(), 1u);
    const SavedRatio added = s.savedRatios.get()[0];
    EXPECT_TRUE(Uuid::parse(added.id));
    EXPECT_EQ(added.id, Uuid::parse(added.id)->text()) << "upper case";
    EXPECT_EQ(added.name, "");
    EXPECT_EQ(added.width, 16);
    EXPECT_EQ(added.height, 9);
    EXPECT_EQ(s.pendingEditRatioID.get(), added.id);
    EXPECT_EQ(s.selectedAspectRatio.get().id, added.id);

    s.updateSavedRatio(SavedRatio{added.id, "Slides", 4, 3});
    EXPECT_EQ(s.selectedAspectRatio.get(), (AspectRatio{added.id, "Slides", 4, 3, false}));
    h.scheduler.advance(0.5);
    s.updateSavedRatio(SavedRatio{"unknown", "X", 1, 1});
    EXPECT_FALSE(s.hasPendingSave);
    EXPECT_EQ(s.savedRatios.get().size(), 1u);
}

TEST(Ratios, DeletingASavedRatio) {
    SessionHarness h;
    AppState& s = h.launch();
    s.showFrame = true;
    const SavedRatio a{"A-ID", "A", 5, 2}, b{"B-ID", "B", 3, 1};
    s.savedRatios = {a, b};
    s.selectedAspectRatio = a.toAspectRatio();
    s.lockRatioByRatio = {{"A-ID", true}, {"B-ID", true}};
    s.frameRectByRatio = {{"A-ID", {0.1, 0.1, 0.5, 0.2}}, {"16:9", {0.25, 0.5, 0.5, 0.25}}};
    auto letters = s.hotkeyLetters.get();
    letters["ratio_A-ID"] = "5";
    s.hotkeyLetters = letters;
    std::vector<std::map<std::string, std::string>> announced;
    ObserverToken hotkeys = h.center.addObserver("UpdateHotkeys", nullptr, [&](const Notification& n) {
        if (const auto* table = n.value<std::map<std::string, std::string>>("object")) announced.push_back(*table);
    });
    h.take();

    // An unselected ratio: the selection and its lock stay.
    s.deleteSavedRatio("B-ID");
    EXPECT_EQ(s.savedRatios.get(), std::vector<SavedRatio>{a});
    EXPECT_EQ(s.selectedAspectRatio.get().id, "A-ID");
    EXPECT_EQ(s.lockRatioByRatio.get().count("B-ID"), 1u);
    EXPECT_TRUE(announced.empty()) << "it had no hotkey";

    // The selected ratio: "16:9" with its own frame; the lock and hotkey go, the stored frame stays.
    s.deleteSavedRatio("A-ID");
    EXPECT_TRUE(s.savedRatios.get().empty());
    EXPECT_EQ(s.selectedAspectRatio.get(), preset("16:9"));
    EXPECT_FALSE(s.useCustomSize.get());
    EXPECT_EQ(s.lockRatioByRatio.get(), (std::map<std::string, bool>{{"B-ID", true}}));
    EXPECT_EQ(s.hotkeyLetters.get().count("ratio_A-ID"), 0u);
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0], s.hotkeyLetters.get());
    EXPECT_EQ(s.frameRect.get(), RectL(360, 450, 720, 225));
    EXPECT_EQ(s.frameRectByRatio.get().count("A-ID"), 1u);
    CallLog calls;
    for (const auto& call : h.take())
        if (call.rfind("tracker.", 0) != 0) calls.push_back(call);
    EXPECT_EQ(calls, (CallLog{"createFrameOverlay"})) << "drawings are not cleared";
}
