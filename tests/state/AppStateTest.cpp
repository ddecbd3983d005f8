// Construction of the application state: defaults, registered values, the wipe of old stores, the
// hotkey table, and the display and rectangle functions the load relies on.
#include "AppStateHarness.h"

#include <gtest/gtest.h>

#include <set>

using namespace orvessa;
using orvessa::test::AppStateHarness;

namespace {
std::set<std::string> persistentKeys(const DefaultsStore& store) {
    auto keys = store.persistentKeys();
    return {keys.begin(), keys.end()};
}
} // namespace

TEST(AppState, AFreshStoreGivesExactlyTheDefaults) {
    AppStateHarness h;
    const AppState& s = h.launch();

    EXPECT_EQ(s.selectedDisplay.get(), 1u);
    EXPECT_EQ(s.selectedAspectRatio.get(), (AspectRatio{"21:9", "21:9", 21, 9, false}));
    EXPECT_EQ(s.customWidth.get(), "500");
    EXPECT_EQ(s.customHeight.get(), "500");
    EXPECT_FALSE(s.useCustomSize.get());
    EXPECT_TRUE(s.lockRatioByRatio.get().empty());
    EXPECT_FALSE(s.showFrame.get());
    EXPECT_EQ(s.frameColor.get(), (Color{1, 0, 0, 1}));
    EXPECT_EQ(s.overlayColor.get(), (Color{0, 0, 0, 0.4}));
    EXPECT_FALSE(s.isMirroring.get());
    EXPECT_EQ(s.availableDisplays.get(), (std::vector<DisplayID>{1, 3}));
    EXPECT_FALSE(s.showOverlay.get());
    EXPECT_FALSE(s.launchAtLogin.get());
    EXPECT_FALSE(s.isHoveringFrameBorder.get());
    EXPECT_FALSE(s.frameRect.get());
    EXPECT_TRUE(s.frameRectByRatio.get().empty());
    EXPECT_TRUE(s.captureCursor.get());
    EXPECT_FALSE(s.captureMouseClicks.get());
    EXPECT_FALSE(s.showKeystrokes.get());
    EXPECT_FALSE(s.blurContent.get());
    EXPECT_FALSE(s.blurSpecificApps.get());
    EXPECT_TRUE(s.blurredApps.get().empty());
    EXPECT_TRUE(s.customBlurRules.get().empty());
    EXPECT_FALSE(s.excludeAppsFromMirroring.get());
    EXPECT_TRUE(s.excludedApps.get().empty());
    EXPECT_TRUE(s.customExcludeRules.get().empty());
    EXPECT_EQ(s.insetInPixels.get(), 5.0);
    EXPECT_EQ(s.frameOpacity.get(), 1.0); // not registered: the missing key's 0 becomes 1
    EXPECT_EQ(s.selectedLanguage.get(), "en");
    EXPECT_FALSE(s.hideTitleBar.get());
    EXPECT_FALSE(s.hidePreviewWindow.get());
    EXPECT_FALSE(s.autoFollowActiveWindow.get());
    EXPECT_EQ(s.previewWindowTitle.get(), "Orvessa");
    EXPECT_EQ(s.darkModePreference.get(), DarkModePreference::system);
    EXPECT_EQ(s.drawingColor.get(), Color::fromRGB255(255, 59, 48));
    EXPECT_EQ(s.strokeWidth.get(), 1);
    EXPECT_EQ(s.textFontSize.get(), 2);
    EXPECT_FALSE(s.lastDrawModeIndex.get());
    EXPECT_TRUE(s.showToolbar.get());
    EXPECT_TRUE(s.isDisplaysSectionExpanded.get());
    EXPECT_TRUE(s.isRatiosSectionExpanded.get());
    EXPECT_TRUE(s.savedRatios.get().empty());
    EXPECT_FALSE(s.pendingEditRatioID.get());
    EXPECT_TRUE(s.isDimensionsSectionExpanded.get());
    EXPECT_TRUE(s.isOptionsSectionExpanded.get());
    EXPECT_EQ(s.captureFPS.get(), CaptureFPS::fps30);
    EXPECT_EQ(s.cameraOutputQuality.get(), CameraOutputQuality::balanced);
    EXPECT_FALSE(s.hasAccessibilityPermission.get());
    EXPECT_FALSE(s.hasScreenCapturePermission.get());
    EXPECT_FALSE(s.isSpotlightActive.get());
    EXPECT_FALSE(s.isLaserPointerActive.get());
    EXPECT_FALSE(s.isZoomPointerActive.get());
    EXPECT_FALSE(s.isCountdownTimerActive.get());
    EXPECT_EQ(s.countdownTimerInterval.get(), 60.0);
    EXPECT_EQ(s.countdownTimerRemaining.get(), 0.0);
    EXPECT_EQ(s.lastUsedTimerInterval.get(), 60.0);
    EXPECT_FALSE(s.isMirroringPaused.get());
    EXPECT_EQ(s.toolbarPosition.get(), ToolbarPosition::bottom);
    EXPECT_EQ(s.toolbarSize.get(), ToolbarSize::medium);
    EXPECT_TRUE(s.usePreviewScale1x1.get());
    EXPECT_FALSE(s.lockFrame.get());
    EXPECT_FALSE(s.showPipWindow.get());
    EXPECT_EQ(s.pipWindowWidth.get(), 320.0);
    EXPECT_FALSE(s.virtualCameraEnabled.get());
    EXPECT_TRUE(s.useCommandKey.get());
    EXPECT_FALSE(s.useOptionKey.get());
    EXPECT_FALSE(s.useControlKey.get());
    EXPECT_TRUE(s.useShiftKey.get());
    EXPECT_TRUE(s.pipWindowOriginByDisplay.empty());
    EXPECT_FALSE(s.lastSelectedDisplayID);
    EXPECT_TRUE(s.displaySetupPreferences.empty());
    EXPECT_FALSE(s.hasPendingSave);

    // Every function id with the empty text, nothing else.
    ASSERT_EQ(s.hotkeyLetters.get().size(), 23u);
    for (const char* id : AppState::hotkeyFunction) EXPECT_EQ(s.hotkeyLetters.get().at(id), "") << id;
}

TEST(AppState, TheRegisteredKeysReadBackTheirValues) {
    AppStateHarness h;
    h.launch();
    const std::pair<const char*, DefaultsValue> registered[] = {
        {"selectedDisplay", 1},          {"selectedAspectRatioName", "21:9"},   {"customWidth", "500"},
        {"customHeight", "500"},         {"useCustomSize", false},              {"showFrame", false},
        {"showOverlay", false},          {"launchAtLogin", false},              {"frameRectByRatio", DefaultsDictionary{}},
        {"captureCursor", true},         {"captureMouseClicks", false},         {"showKeystrokes", false},
        {"hotkeyLetter", DefaultsDictionary{}}, {"blurContent", false},         {"blurSpecificApps", false},
        {"insetInPixels", 5.0},          {"useCommandKey", true},               {"useOptionKey", false},
        {"useControlKey", false},        {"useShiftKey", true},                 {"selectedLanguage", "en"},
        {"hideTitleBar", false},         {"hidePreviewWindow", false},          {"previewWindowTitle", "Orvessa"},
        {"darkModePreference", "system"}, {"showToolbar", true},                {"isDisplaysSectionExpanded", true},
        {"isRatiosSectionExpanded", true}, {"isDimensionsSectionExpanded", true}, {"isOptionsSectionExpanded", true},
        {"captureFPS", 30},              {"cameraOutputQuality", "balanced"},   {"lastUsedTimerInterval", 60.0},
        {"toolbarPosition", "bottom"},   {"toolbarSize", "medium"},             {"usePreviewScale1x1", true},
        {"lockFrame", false},            {"showPipWindow", false},              {"pipWindowWidth", 320.0},
        {"virtualCameraEnabled", false}, {"strokeWidth", 1},                    {"textFontSize", 2},
    };
    ASSERT_EQ(std::size(registered), 42u);
    for (const auto& [key, value] : registered) {
        EXPECT_EQ(h.store->object(key), value) << key;
        // The localisation stores the language the state hands it at start.
        EXPECT_EQ(h.store->hasPersistentValue(key), std::string(key) == "selectedLanguage") << key;
    }
    for (const char* key : {"lockRatioByRatio", "frameColor", "overlayColor", "blurredApps", "customBlurRules",
                            "excludeAppsFromMirroring", "excludedApps", "customExcludeRules", "frameOpacity",
                            "autoFollowActiveWindow", "drawingColor", "lastDrawModeIndex", "savedRatios",
                            "pipWindowOriginByDisplay", "lastSelectedDisplay", "displaySetupPreferences", "frameRect"})
        EXPECT_FALSE(h.store->object(key)) << key;
}

TEST(AppState, TheWipeOfOldStoresKeepsOnlyTheFirstRunStateAndTheMarker) {
    // Written after the wipe: the migration flags, and the language the localisation is handed.
    const std::set<std::string> writtenAtStart{"migration-1.13.2", "migration-hotkey-localization", "selectedLanguage"};
    struct Case {
        const char* fixture;
        std::set<std::string> keysAfter;
        bool introductionCompleted;
    } cases[] = {
        // A fresh installation has no marker: its empty store is wiped too.
        {"", {"IntroductionCompleted", "lastRunBuildNumber"}, false},
        {"wipe/marker-missing.json", {"IntroductionCompleted", "lastRunBuildNumber"}, false},
        {"wipe/marker-17.json", {"IntroductionCompleted", "ReleaseNotesDialogShownVersion", "lastRunBuildNumber"}, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        AppStateHarness h;
        const AppState& s = h.launch(c.fixture);
        c.keysAfter.insert(writtenAtStart.begin(), writtenAtStart.end());
        EXPECT_EQ(persistentKeys(*h.store), c.keysAfter);
        EXPECT_EQ(h.store->object("IntroductionCompleted"), DefaultsValue(c.introductionCompleted));
        EXPECT_EQ(h.store->object("lastRunBuildNumber"), DefaultsValue(18));
        EXPECT_FALSE(s.showFrame.get());
        if (c.keysAfter.count("ReleaseNotesDialogShownVersion")) {
            EXPECT_EQ(h.store->stringForKey("ReleaseNotesDialogShownVersion"), "2.9.0");
        }
        // The next start keeps what is there now.
        h.store->setBool("showFrame", true);
        EXPECT_TRUE(h.relaunch().showFrame.get());
    }

    AppStateHarness h;
    const AppState& s = h.launch("wipe/marker-18.json");
    EXPECT_TRUE(s.showFrame.get());
    EXPECT_EQ(s.captureFPS.get(), CaptureFPS::fps60);
    for (const char* key : {"IntroductionCompleted", "ReleaseNotesDialogShownVersion", "showFrame", "captureFPS",
                            "customAccentColor", "FrameHintShown", "migration-1.13.2"})
        EXPECT_TRUE(h.store->hasPersistentValue(key)) << key;
}

TEST(AppState, HotkeyLettersReadAndUpdate) {
    AppStateHarness h;
    AppState& s = h.launch("migrations/titles-ids-and-ratios.json");
    // Entries outside the function ids stay as stored.
    EXPECT_EQ(s.getHotkeyLetter("ratio_16:9"), "9");
    EXPECT_EQ(s.hotkeyLetters.get().size(), 24u);

    EXPECT_EQ(s.getHotkeyLetter("ratio_Custom"), "");
    EXPECT_EQ(s.hotkeyLetters.get().count("ratio_Custom"), 0u);

    std::vector<std::string> posted;
    ObserverToken observer = h.center.addObserver("UpdateHotkey", nullptr, [&](const Notification& n) {
        // The hotkey manager reads the map after the post: the letter is in place by then.
        const auto* id = n.value<std::string>("object");
        ASSERT_NE(id, nullptr);
        posted.push_back(*id + "=" + s.getHotkeyLetter(*id));
    });
    s.updateHotkeyLetter("open_menu", "O");
    s.updateHotkeyLetter("open_menu", "");
    EXPECT_EQ(posted, (std::vector<std::string>{"open_menu=O", "open_menu="}));
    EXPECT_EQ(s.hotkeyLetters.get().at("open_menu"), "");
    EXPECT_TRUE(s.hasPendingSave);
    h.scheduler.advance(0.5);
    const auto stored = h.store->dictionaryForKey("hotkeyLetter");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->at("open_menu"), DefaultsValue(""));
}

TEST(AppState, DisplayAndRectangleFunctions) {
    AppStateHarness h;
    AppState& s = h.launch();
    EXPECT_EQ(AppState::setupKey({3, 1}), "1,3");
    EXPECT_EQ(AppState::setupKey({4294967295u, 10, 9}), "9,10,4294967295");
    EXPECT_EQ(AppState::setupKey({}), "");

    EXPECT_EQ(s.getDisplayBounds(3), RectL(0, 0, 1920, 1080));
    EXPECT_EQ(s.getDisplayBounds(7), RectL(0, 0, 0, 0));

    EXPECT_EQ(s.absoluteToRelativeRect(RectL(144, 90, 720, 450), 1), (RectD{0.1, 0.1, 0.5, 0.5}));
    // Sizes are taken as magnitudes.
    EXPECT_EQ(s.absoluteToRelativeRect(RectL(144, 90, -720, -450), 1), (RectD{0.1, 0.1, 0.5, 0.5}));
    EXPECT_FALSE(s.absoluteToRelativeRect(RectL(144, 90, 720, 450), 7)); // no size to divide by
    EXPECT_EQ(s.relativeToAbsoluteRect(RectD{0.25, 0.5, 0.5, 0.25}, 3), RectL(480, 540, 960, 270));

    EXPECT_FALSE(s.preferredDisplayForCurrentSetup());
    s.displaySetupPreferences = {{"1,3", 3}, {"1", 1}};
    EXPECT_EQ(s.preferredDisplayForCurrentSetup(), 3u);
    s.displaySetupPreferences = {{"1,3", 9}}; // a display that is not connected
    EXPECT_FALSE(s.preferredDisplayForCurrentSetup());

    h.displays.set({{}, 5, 1.0});
    s.loadAvailableDisplays();
    EXPECT_EQ(s.availableDisplays.get(), (std::vector<DisplayID>{5}));
}
