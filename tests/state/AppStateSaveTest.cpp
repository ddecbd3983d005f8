// Saving the settings: the debounce on the manual clock, the immediate save, each key's stored
// form, the frame rectangles, and a save that fails before its rename.
#include "AppStateHarness.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace orvessa;
using orvessa::test::AppStateHarness;
using orvessa::test::WriteCounter;
using json = nlohmann::json;

namespace {
json storedValues(const AppStateHarness& h) { return json::parse(orvessa::test::readText(h.file()))["values"]; }

std::vector<std::filesystem::path> temporaryFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename() != "defaults.json") found.push_back(entry.path());
    return found;
}
} // namespace

TEST(AppStateSave, ManyChangesMakeOneWriteHalfASecondAfterTheLast) {
    AppStateHarness h;
    AppState& s = h.launch();
    WriteCounter counter(*h.store);
    for (int i = 0; i < 10; ++i) {
        s.pipWindowWidth = 300.0 + i;
        s.saveSettings();
        h.scheduler.advance(0.1);
    }
    EXPECT_EQ(counter.writes, 0);
    h.scheduler.advance(0.399);
    EXPECT_EQ(counter.writes, 0);
    h.scheduler.advance(0.001); // 0.5 s after the tenth call
    EXPECT_EQ(counter.writes, 1);
    EXPECT_EQ(h.store->doubleValue("pipWindowWidth"), 309.0);
    EXPECT_FALSE(s.hasPendingSave);
    h.scheduler.advance(5.0);
    EXPECT_EQ(counter.writes, 1);
}

TEST(AppStateSave, AnImmediateSaveWritesEveryKeyAndCancelsThePendingOne) {
    AppStateHarness h;
    AppState& s = h.launch();
    s.showFrame = true;
    s.saveSettings();
    WriteCounter counter(*h.store);
    s.saveSettingsImmediately();
    EXPECT_EQ(counter.writes, 1);
    EXPECT_TRUE(h.store->hasPersistentValue("showFrame"));
    h.scheduler.advance(1.0);
    EXPECT_EQ(counter.writes, 1);

    // With nothing pending, it still writes.
    s.saveSettingsImmediately();
    EXPECT_EQ(counter.writes, 2);
    // Every stored key except those written only while set (frame rectangle, last display, drawing
    // tool, picture-in-picture origins).
    const json values = storedValues(h);
    for (const char* key : {"selectedDisplay", "selectedAspectRatioName", "blurredApps", "frameColor", "hotkeyLetter",
                            "displaySetupPreferences", "lockRatioByRatio", "usePreviewScale1x1", "frameOpacity"})
        EXPECT_TRUE(values.contains(key)) << key;
    EXPECT_EQ(values.size(), 59u - 5u + 4u); // + marker, first-run flag, two migration flags
}

TEST(AppStateSave, EachKeyInItsStoredFormAndBackAtTheNextStart) {
    AppStateHarness h;
    AppState& s = h.launch();
    s.selectedDisplay = 3;
    s.captureFPS = CaptureFPS::fps60;
    s.frameOpacity = 0.7;
    s.customWidth = "640";
    s.frameColor = Color{0, 1, 0, 1};
    s.blurredApps = {BlurredApp("firefox-esr", true)};
    s.savedRatios = {{"5F0E2C1A-0B9D-4C3E-8A7F-6D5E4C3B2A19", "Slides", 4, 3}};
    s.lockRatioByRatio = {{"16:9", true}};
    s.toolbarPosition = ToolbarPosition::left;
    s.lastDrawModeIndex = 3;
    s.lastSelectedDisplayID = 3;
    s.displaySetupPreferences = {{"1,3", 3}};
    s.pipWindowOriginByDisplay = {{3, {100.5, 200.25}}, {1, {100, 200}}};
    s.frameRect = RectL(192, 108, 960, 540);
    s.saveSettingsImmediately();

    const json values = storedValues(h);
    EXPECT_EQ(values["selectedDisplay"], 3);
    EXPECT_EQ(values["captureFPS"], 60);
    EXPECT_EQ(values["frameOpacity"], 0.7);
    EXPECT_EQ(values["customWidth"], "640");
    EXPECT_EQ(values["selectedAspectRatioName"], "21:9");
    EXPECT_EQ(values["toolbarPosition"], "left");
    EXPECT_EQ(values["useShiftKey"], true);
    EXPECT_EQ(values["frameColor"], json::parse(R"({"$color": {"space": "sRGB", "r": 0, "g": 1, "b": 0, "a": 1}})"));
    EXPECT_EQ(values["hotkeyLetter"]["$dict"]["open_menu"], "");
    EXPECT_EQ(values["displaySetupPreferences"], json::parse(R"({"$dict": {"1,3": 3}})"));
    EXPECT_EQ(values["lastSelectedDisplay"], 3);
    EXPECT_EQ(values["lastDrawModeIndex"], 3);
    EXPECT_EQ(values["frameRect"], json::parse(R"({"$rect": [192, 108, 960, 540]})"));
    EXPECT_EQ(values["frameRectByRatio"], json::parse(R"({"$rectMap": {"21:9": [0.1, 0.1, 0.5, 0.5]}})"));
    EXPECT_TRUE(values["blurredApps"].contains("$data"));
    const auto data = [&](const char* key) {
        auto bytes = h.store->dataForKey(key);
        return bytes ? json::parse(std::string(bytes->begin(), bytes->end())) : json();
    };
    EXPECT_EQ(data("blurredApps"), json::parse(R"([{"identifier": "firefox-esr", "enabled": true}])"));
    EXPECT_EQ(data("lockRatioByRatio"), json::parse(R"({"16:9": true})"));
    EXPECT_EQ(data("pipWindowOriginByDisplay"), json::parse(R"({"1": "{100, 200}", "3": "{100.5, 200.25}"})"));

    const auto apps = s.blurredApps.get();
    const auto ratios = s.savedRatios.get();
    const auto origins = s.pipWindowOriginByDisplay;
    const AppState& next = h.relaunch(); // `s` is gone from here on
    EXPECT_EQ(next.selectedDisplay.get(), 3u);
    EXPECT_EQ(next.captureFPS.get(), CaptureFPS::fps60);
    EXPECT_EQ(next.frameOpacity.get(), 0.7);
    EXPECT_EQ(next.frameColor.get(), (Color{0, 1, 0, 1}));
    EXPECT_EQ(next.blurredApps.get(), apps);
    EXPECT_EQ(next.savedRatios.get(), ratios);
    EXPECT_EQ(next.lockRatioByRatio.get(), (std::map<std::string, bool>{{"16:9", true}}));
    EXPECT_EQ(next.toolbarPosition.get(), ToolbarPosition::left);
    EXPECT_EQ(next.lastDrawModeIndex.get(), 3);
    EXPECT_EQ(next.lastSelectedDisplayID, 3u);
    EXPECT_EQ(next.pipWindowOriginByDisplay, origins);
    EXPECT_EQ(next.frameRect.get(), RectL(192, 108, 960, 540));
}

TEST(AppStateSave, KeysWrittenOnlyWhileSetAndKeysRemovedWhileEmpty) {
    AppStateHarness h;
    AppState& s = h.launch();
    s.frameRect = RectL(144, 90, 720, 450);
    s.lastSelectedDisplayID = 3;
    s.lastDrawModeIndex = 2;
    s.pipWindowOriginByDisplay = {{1, {10, 20}}};
    s.saveSettingsImmediately();
    const auto storedRects = h.store->rectMapForKey("frameRectByRatio");
    EXPECT_EQ(storedRects, (ArchivedRectMap{{"21:9", {0.1, 0.1, 0.5, 0.5}}}));

    // Without a frame the stored rectangles stay, also when the map was emptied in memory.
    s.frameRect = std::nullopt;
    s.frameRectByRatio = std::map<std::string, RectD>{};
    s.lastSelectedDisplayID = std::nullopt;
    s.lastDrawModeIndex = std::nullopt;
    s.pipWindowOriginByDisplay.clear();
    s.saveSettingsImmediately();
    EXPECT_EQ(h.store->rectMapForKey("frameRectByRatio"), storedRects);
    EXPECT_EQ(h.store->rectForKey("frameRect"), (ArchivedRect{144, 90, 720, 450}));
    EXPECT_EQ(h.store->object("lastSelectedDisplay"), DefaultsValue(3));
    EXPECT_FALSE(h.store->hasPersistentValue("lastDrawModeIndex"));
    EXPECT_FALSE(h.store->hasPersistentValue("pipWindowOriginByDisplay"));

    // A frame on another ratio adds that ratio's entry and keeps the others.
    s.selectedAspectRatio = AspectRatio::presets()[1];
    s.frameRect = RectL(0, 0, 1440, 900);
    s.saveSettingsImmediately();
    EXPECT_EQ(s.frameRectByRatio.get(), (std::map<std::string, RectD>{{"16:9", {0, 0, 1, 1}}}));
    EXPECT_EQ(h.store->rectMapForKey("frameRectByRatio"), (ArchivedRectMap{{"16:9", {0, 0, 1, 1}}}));
}

TEST(AppStateSave, AFrameOnADisplayWithoutSizeStoresNoFraction) {
    AppStateHarness h(orvessa::test::modelessDisplay());
    AppState& s = h.launch();
    s.frameRectByRatio = {{"4:3", {0.1, 0.2, 0.3, 0.4}}};
    s.frameRect = RectL(10, 20, 300, 200);
    s.saveSettingsImmediately();
    EXPECT_EQ(s.frameRectByRatio.get(), (std::map<std::string, RectD>{{"4:3", {0.1, 0.2, 0.3, 0.4}}}));
    EXPECT_EQ(h.store->rectMapForKey("frameRectByRatio"), (ArchivedRectMap{{"4:3", {0.1, 0.2, 0.3, 0.4}}}));
    EXPECT_EQ(h.store->rectForKey("frameRect"), (ArchivedRect{10, 20, 300, 200}));
}

TEST(AppStateSave, ASaveThatFailsBeforeItsRenameLeavesTheOldFile) {
    AppStateHarness h;
    AppState& s = h.launch();
    s.saveSettingsImmediately();
    const std::string before = orvessa::test::readText(h.file());

    h.store->setFailBeforeRename([] { return true; });
    s.captureFPS = CaptureFPS::fps120;
    s.saveSettingsImmediately();
    EXPECT_FALSE(h.store->lastSaveSucceeded());
    EXPECT_EQ(orvessa::test::readText(h.file()), before);
    EXPECT_TRUE(temporaryFiles(h.file().parent_path()).empty());

    h.store->setFailBeforeRename(nullptr);
    s.saveSettings();
    h.scheduler.advance(0.5);
    EXPECT_TRUE(h.store->lastSaveSucceeded());
    EXPECT_EQ(storedValues(h)["captureFPS"], 120);
    EXPECT_TRUE(temporaryFiles(h.file().parent_path()).empty());
}
