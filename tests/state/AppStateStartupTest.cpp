// The end of the state's start-up (tracker, toolbar window, language, appearance, permissions) and
// the restore of the default settings.
#include "SessionHarness.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace orvessa;
using namespace orvessa::test;

namespace {

// Writes `values` (with a current build marker) as the stored settings of the harness's next start.
void store(AppStateHarness& h, const std::map<std::string, DefaultsValue>& values) {
    DefaultsStore file(h.file());
    DefaultsStore::Batch batch(file);
    file.setInteger("lastRunBuildNumber", 18);
    for (const auto& [key, value] : values) file.set(key, value);
}

std::vector<std::string> names(const std::vector<Notification>& notifications) {
    std::vector<std::string> result;
    for (const auto& notification : notifications) result.push_back(notification.name);
    return result;
}

// Every stored value of a store, by key.
std::map<std::string, DefaultsValue> storedValues(const DefaultsStore& store) {
    std::map<std::string, DefaultsValue> values;
    for (const std::string& key : store.persistentKeys()) values.emplace(key, *store.object(key));
    return values;
}

} // namespace

// The construction order up to the toolbar window is in AppStateGeometryTest.
TEST(Startup, TheToolbarWindowFollowsShowToolbar) {
    SessionHarness h;
    h.launch();
    h.take();
    h.state->showToolbar = false;
    h.state->showToolbar = true;
    EXPECT_EQ(h.take(), (CallLog{"toolbarWindow(0)", "toolbarWindow(1)"}));
}

TEST(Startup, TheStoredLanguageGoesToTheLocalisationWhenItIsSupported) {
    struct Case {
        const char* stored;
        SupportedLanguage interfaceLanguage;
        int announced;
    };
    const Case cases[] = {{"de", SupportedLanguage::german, 1}, {"xx", SupportedLanguage::english, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        AppStateHarness h;
        store(h, {{"selectedLanguage", c.stored}});
        int announced = 0;
        ObserverToken token = h.center.addObserver("languageChanged", nullptr, [&](const Notification&) { ++announced; });
        AppState& s = h.relaunch();
        EXPECT_EQ(s.selectedLanguage.get(), c.stored);
        EXPECT_EQ(h.localization->currentLanguage(), c.interfaceLanguage);
        EXPECT_EQ(announced, c.announced);
        EXPECT_EQ(h.store->stringForKey("selectedLanguage"), c.stored);
    }
}

TEST(Startup, TheAppearanceFollowsThePreferenceAndTheDesktop) {
    struct Case {
        const char* preference;
        std::optional<bool> desktopDark;
        bool dark;
    };
    const Case cases[] = {
        {"light", true, false},
        {"dark", false, true},
        {"system", true, true},
        {"system", false, false},
        {"system", std::nullopt, false}, // no portal: the platform palette, light here
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.preference) + " " + (c.desktopDark ? (*c.desktopDark ? "dark" : "light") : "none"));
        AppStateHarness h;
        h.colorScheme->dark = c.desktopDark;
        store(h, {{"darkModePreference", c.preference}});
        AppState& s = h.relaunch();
        EXPECT_EQ(h.theme.isDark(), c.dark);
        EXPECT_EQ(AppStateToolbarAdapter(s).isDarkAppearance(), c.dark);
    }

    // "system" follows a later change of the desktop; a fixed choice does not.
    AppStateHarness h;
    AppState& s = h.launch();
    int changes = 0;
    Cancellable watch = h.theme.onChange([&] { ++changes; });
    h.colorScheme->set(true);
    EXPECT_TRUE(h.theme.isDark());
    s.darkModePreference = DarkModePreference::light;
    s.applyDarkModePreference();
    h.colorScheme->set(false);
    h.colorScheme->set(true);
    EXPECT_FALSE(h.theme.isDark());
    EXPECT_EQ(changes, 2);
}

TEST(Startup, ThePermissionsAreMirroredAndFollowTheirNotifications) {
    AppStateHarness h;
    *h.granted = {false, true};
    AppState& s = h.launch();
    h.scheduler.runPending(); // the permission service's first checks
    EXPECT_FALSE(s.hasAccessibilityPermission.get());
    EXPECT_TRUE(s.hasScreenCapturePermission.get());
    *h.granted = {true, false};
    h.scheduler.advance(1.0);
    EXPECT_TRUE(s.hasAccessibilityPermission.get());
    EXPECT_FALSE(s.hasScreenCapturePermission.get());
}

namespace {
// Every setting away from its default, the four that restore keeps too.
void changeEverySetting(AppState& s) {
    s.selectedDisplay = 3;
    s.selectedAspectRatio = AspectRatio::presets()[1];
    s.customWidth = "800";
    s.customHeight = "600";
    s.useCustomSize = true;
    s.lockRatioByRatio.set({{"16:9", true}});
    s.showFrame = true;
    s.frameColor = Color{0, 1, 0, 1};
    s.overlayColor = Color{0, 0, 1, 0.5};
    s.frameRect = RectL(10, 20, 300, 200);
    s.frameRectByRatio.set({{"16:9", RectD{0.1, 0.1, 0.5, 0.5}}});
    s.showOverlay = true;
    s.launchAtLogin = true;
    s.captureCursor = false;
    s.captureMouseClicks = true;
    s.showKeystrokes = true;
    s.blurContent = true;
    s.blurSpecificApps = true;
    s.blurredApps.set({BlurredApp("org.example.Chat", true)});
    s.customBlurRules.set({CustomBlurRule{Uuid::random(), "org.example.Chat", "secret", false, true}});
    s.excludeAppsFromMirroring = true;
    s.excludedApps.set({ExcludedApp("org.example.Mail", true)});
    s.customExcludeRules.set({CustomExcludeRule{Uuid::random(), "org.example.Mail", "inbox", true, true}});
    s.hotkeyLetters.set({{"open_menu", "O"}});
    s.insetInPixels = 9.0;
    s.frameOpacity = 0.5;
    s.useCommandKey = false;
    s.useOptionKey = true;
    s.useControlKey = true;
    s.useShiftKey = false;
    s.selectedLanguage = "de";
    s.hideTitleBar = true;
    s.hidePreviewWindow = true;
    s.autoFollowActiveWindow = true;
    s.previewWindowTitle = "Mine";
    s.darkModePreference = DarkModePreference::dark;
    s.drawingColor = Color{0, 0, 1, 1};
    s.showToolbar = false;
    s.isDisplaysSectionExpanded = false;
    s.isRatiosSectionExpanded = false;
    s.isDimensionsSectionExpanded = false;
    s.isOptionsSectionExpanded = false;
    s.savedRatios.set({SavedRatio{"mine", "Mine", 5, 4}});
    s.pendingEditRatioID = std::string("mine");
    s.captureFPS = CaptureFPS::fps60;
    s.toolbarPosition = ToolbarPosition::top;
    s.toolbarSize = ToolbarSize::large;
    s.strokeWidth = 3;
    s.textFontSize = 4;
    s.lastDrawModeIndex = 5;
    s.displaySetupPreferences = {{"1,3", 3}};
    s.lastSelectedDisplayID = 3;
    s.showPipWindow = true;
    s.pipWindowWidth = 500.0;
    s.pipWindowOriginByDisplay = {{1, PointD{5, 5}}};
    s.virtualCameraEnabled = true;
    // Kept by restore.
    s.cameraOutputQuality = CameraOutputQuality::max;
    s.usePreviewScale1x1 = false;
    s.lockFrame = true;
    s.lastUsedTimerInterval = 300.0;
    s.applyDarkModePreference();
}

const char* const keptByRestore[] = {"cameraOutputQuality", "usePreviewScale1x1", "lockFrame", "lastUsedTimerInterval"};
} // namespace

TEST(Restore, EverySettingComesBackExceptTheFourKeptAndTheChangeIsAnnouncedAndSavedOnce) {
    SessionHarness fresh;
    fresh.launch().saveSettingsImmediately();
    const auto defaults = storedValues(*fresh.store);

    SessionHarness h;
    AppState& s = h.launch();
    changeEverySetting(s);
    s.saveSettingsImmediately();
    std::vector<Notification> announced;
    ObserverToken token = h.center.addObserver({}, nullptr, [&](const Notification& n) {
        if (n.name == "UpdateHotkeys" || n.name == "ResetLanguage" || n.name == "ResetAccentColor") announced.push_back(n);
    });
    int writes = 0;
    h.store->setFailBeforeRename([&] {
        ++writes;
        return false;
    });

    s.restoreDefaultSettings();
    EXPECT_EQ(names(announced), (std::vector<std::string>{"UpdateHotkeys", "ResetLanguage", "ResetAccentColor"}));
    const auto* hotkeys = announced.at(0).value<std::map<std::string, std::string>>("object");
    ASSERT_TRUE(hotkeys);
    EXPECT_TRUE(hotkeys->empty());
    EXPECT_EQ(writes, 1) << "only the localisation stores its language at once";
    h.scheduler.advance(0.49);
    EXPECT_EQ(writes, 1);
    h.scheduler.advance(0.01);
    EXPECT_EQ(writes, 2) << "the settings in one write 0.5 s later";
    h.scheduler.advance(5);
    EXPECT_EQ(writes, 2);

    auto restored = storedValues(*h.store);
    for (const char* key : keptByRestore) {
        EXPECT_NE(restored.at(key), defaults.at(key)) << key;
        restored.erase(key);
    }
    EXPECT_EQ(restored.at("hotkeyLetter"), DefaultsValue(DefaultsDictionary{})) << "the ids come back at the next start";
    restored.erase("hotkeyLetter");
    auto expected = defaults;
    for (const char* key : keptByRestore) expected.erase(key);
    expected.erase("hotkeyLetter");
    // A save writes the frames only while a frame is set: without the wipe that precedes restore in
    // the settings window, the old ones stay stored.
    for (const char* key : {"frameRect", "frameRectByRatio", "lastSelectedDisplay"}) restored.erase(key);
    for (const auto& [key, value] : expected) EXPECT_EQ(restored.count(key) ? restored.at(key) : DefaultsValue(), value) << key;
    for (const auto& [key, value] : restored) EXPECT_TRUE(expected.count(key)) << "left over: " << key;

    // What is not stored.
    EXPECT_FALSE(s.pendingEditRatioID.get());
    EXPECT_FALSE(s.lastSelectedDisplayID);
    EXPECT_TRUE(s.displaySetupPreferences.empty());
    EXPECT_TRUE(s.pipWindowOriginByDisplay.empty());
    EXPECT_FALSE(h.theme.isDark());
    EXPECT_EQ(h.localization->currentLanguage(), SupportedLanguage::english);
    EXPECT_EQ(h.relaunch().hotkeyLetters.get().size(), 23u);
}

TEST(Restore, AfterTheWipeOnlyTheDefaultsAndTheThreeKeptKeysAreStored) {
    SessionHarness fresh;
    fresh.launch().saveSettingsImmediately();
    auto expected = storedValues(*fresh.store);

    SessionHarness h;
    AppState& s = h.launch();
    changeEverySetting(s);
    s.saveSettingsImmediately();
    for (const char* key : {"FrameHintShown", "storeReviewDialogShown"}) h.store->setBool(key, true);
    h.store->setInteger("mirroringStopCount", 2);
    h.store->setString("ReleaseNotesDialogShownVersion", "2.9.0");
    h.store->setBool("IntroductionCompleted", true);

    s.clearUserDefaults();
    s.restoreDefaultSettings();
    h.scheduler.advance(0.5);

    auto stored = storedValues(*h.store);
    EXPECT_EQ(stored.at("ReleaseNotesDialogShownVersion"), DefaultsValue("2.9.0"));
    EXPECT_EQ(stored.at("IntroductionCompleted"), DefaultsValue(true));
    EXPECT_EQ(stored.at("lastRunBuildNumber"), DefaultsValue(18));
    for (const char* key : keptByRestore) {
        EXPECT_NE(stored.at(key), expected.at(key)) << key << " keeps the value in memory";
        stored.erase(key);
        expected.erase(key);
    }
    // The migrations ran before: their flags, like the hint and rating keys, went with the wipe.
    for (const char* key : {"ReleaseNotesDialogShownVersion", "IntroductionCompleted", "hotkeyLetter"}) stored.erase(key);
    for (const char* key : {"migration-1.13.2", "migration-hotkey-localization", "hotkeyLetter", "IntroductionCompleted"})
        expected.erase(key);
    EXPECT_EQ(stored, expected);
}

TEST(Restore, DuringARunTheRunGoesOnWithTheCameraOffAndNoPictureInPicture) {
    SessionHarness h;
    AppState& s = h.launch();
    s.virtualCameraEnabled = true;
    s.showPipWindow = true;
    s.startCapture();
    ASSERT_TRUE(s.isMirroring.get());
    h.take();

    s.restoreDefaultSettings();
    EXPECT_TRUE(s.isMirroring.get());
    EXPECT_FALSE(s.virtualCameraEnabled.get());
    const CallLog log = h.take();
    const auto at = [&](const std::string& call) { return std::find(log.begin(), log.end(), call) - log.begin(); };
    ASSERT_LT(at("showPreviewWindowForVirtualCamera"), std::ssize(log)) << listText(log);
    EXPECT_EQ(at("setPipWindowVisible(0)"), at("showPreviewWindowForVirtualCamera") + 1) << listText(log);
    EXPECT_EQ(std::count(log.begin(), log.end(), "controller.stopCapture"), 0);
}
