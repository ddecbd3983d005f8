// Importing settings files: each row a small file and either its refusal or exactly the settings
// that change; then what an import does around the settings.
#include "SettingsHarness.h"

#include "services/appearance/Theme.h"
#include "services/toolbar/Toolbar.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace orvessa;
using namespace orvessa::test;
using json = nlohmann::json;

namespace {

constexpr const char* kRefused = nullptr;

struct Row {
    const char* what;
    // The file's text; "@5MiB", "@fifo", "@folder" and "@missing" stand for such paths.
    std::string content;
    // The settings that change, in the form SettingsHarness::snapshot() gives them; kRefused when
    // the file is refused as a whole.
    const char* changes;
};

const Row kRows[] = {
    {"truncated JSON", R"({"showFrame": true, "captureFPS": 6)", kRefused},
    {"a top-level string", R"("settings")", kRefused},
    {"bare NaN", "NaN", kRefused},
    {"NaN as a value", R"({"frameOpacity": NaN, "showFrame": true})", kRefused},
    {"a 5 MiB file", "@5MiB", kRefused},
    {"a FIFO", "@fifo", kRefused},
    {"a folder", "@folder", kRefused},
    {"a missing file", "@missing", kRefused},

    {"an array", "[]", "{}"},
    {"an empty object", "{}", "{}"},
    {"one flag", R"({"showFrame": true})", R"({"showFrame": true})"},
    {"unknown keys and the store's own names",
     R"({"colour": "red", "selectedAspectRatioName": "4:3", "hotkeyLetter": {"mirroring_shortcut": "M"},
         "blurredApps": "[{\"identifier\":\"a\",\"enabled\":true}]", "lockRatioByRatio": {"4:3": true},
         "frameRect": [0, 0, 1, 1], "lastSelectedDisplay": 3, "selectedAccentColor": "red", "lastDrawModeIndex": 3,
         "lastRunBuildNumber": 1, "$format": 2})",
     "{}"},
    {"wrong types",
     R"({"frameColor": {"red": 1, "label": "x"}, "overlayColor": {"red": "1"},
         "hotkeyLetters": {"mirroring_shortcut": "M", "open_menu": 5},
         "frameRectByRatio": {"16:9": {"x": 0.1}, "4:3": "wide"},
         "pipWindowOriginByDisplay": {"1": {"x": 5}, "3": [1, 2]},
         "displaySetupPreferences": {"1,3": 3, "1": "1"},
         "blurredAppsJSON": [{"identifier": "a", "enabled": true}], "savedRatiosJSON": null,
         "lockRatioByRatioJSON": {"4:3": true}, "showOverlay": null, "captureCursor": "false", "useShiftKey": 0,
         "customWidth": 640, "previewWindowTitle": ["x"], "selectedLanguage": null, "toolbarSize": 2,
         "accentColor": {"name": "red"}, "customAccentColor": "#FF0000", "selectedDisplay": "3",
         "launchAtLogin": "yes", "virtualCameraEnabled": 1})",
     "{}"},
    {"numbers sent as text",
     R"({"frameOpacity": "NaN", "captureFPS": "60", "insetInPixels": "1e999", "pipWindowWidth": "400",
         "lastUsedTimerInterval": "30", "strokeWidth": "3"})",
     "{}"},

    {"a frame rate with a fraction", R"({"captureFPS": 60.9})", R"({"captureFPS": 60})"},
    {"a picture-in-picture width of 0", R"({"pipWindowWidth": 0})", "{}"},
    {"a negative picture-in-picture width", R"({"pipWindowWidth": -5})", "{}"},
    {"a positive picture-in-picture width", R"({"pipWindowWidth": 400.5})", R"({"pipWindowWidth": 400.5})"},
    {"size indices out of range", R"({"strokeWidth": 9, "textFontSize": -1})", R"({"strokeWidth": 9, "textFontSize": -1})"},
    {"an opacity above 1", R"({"frameOpacity": 7.5})", R"({"frameOpacity": 7.5})"},
    {"a negative inset", R"({"insetInPixels": -3})", R"({"insetInPixels": 0})"},
    {"a display not attached", R"({"selectedDisplay": 2})", "{}"},
    {"an attached display", R"({"selectedDisplay": 3.0})", R"({"selectedDisplay": 3})"},

    {"huge numbers", R"({"selectedDisplay": 1e20, "captureFPS": 1e300, "strokeWidth": 1e19, "textFontSize": -1e30})", "{}"},
    {"numbers above 32 bits", R"({"selectedDisplay": 5000000000, "displaySetupPreferences": {"1,3": 5000000000}})", "{}"},
    {"a display preference with a fraction", R"({"displaySetupPreferences": {"1,3": 3.5, "1": 1}})", "{}"},
    {"display preferences", R"({"displaySetupPreferences": {"1,3": 3.0, "1": 1}})",
     R"({"displaySetupPreferences": {"1,3": 3, "1": 1}})"},
    {"an overflowing number beside a good key", R"({"frameOpacity": 1e400, "showFrame": true})", R"({"showFrame": true})"},
    {"overflowing numbers inside objects",
     R"({"frameColor": {"red": 1e400}, "displaySetupPreferences": {"1,3": 1e400},
         "pipWindowOriginByDisplay": {"3": {"x": -1e400}}, "lastUsedTimerInterval": 1e400})",
     "{}"},
    {"a huge timer interval", R"({"lastUsedTimerInterval": 1e300})", R"({"lastUsedTimerInterval": 1e300})"},

    {"display keys",
     R"({"pipWindowOriginByDisplay": {"+7": {"x": 1, "y": 2}, "-0": {"x": 3}, "main": {}, "-3": {}, "": {},
         "4294967296": {}, "٣": {}}})",
     R"({"pipWindowOriginByDisplay": {"0": {"x": 3, "y": 0}, "7": {"x": 1, "y": 2}}})"},
    {"no picture-in-picture origins", R"({"pipWindowOriginByDisplay": {}})", R"({"pipWindowOriginByDisplay": {}})"},

    {"a rule with an extra member",
     R"({"customBlurRulesJSON": "[{\"id\":\"11111111-2222-4333-8444-555555555555\",\"appBundleIdentifier\":\"org.example.Chat\",\"titlePattern\":\"Secret\",\"isCaseSensitive\":false,\"enabled\":true,\"colour\":\"red\"}]"})",
     R"({"customBlurRulesJSON": [{"id": "11111111-2222-4333-8444-555555555555", "appBundleIdentifier": "org.example.Chat",
         "titlePattern": "Secret", "isCaseSensitive": false, "enabled": true}]})"},
    {"a rule without \"enabled\"",
     R"({"customBlurRulesJSON": "[{\"id\":\"11111111-2222-4333-8444-555555555555\",\"appBundleIdentifier\":\"a\",\"titlePattern\":\"b\",\"isCaseSensitive\":false}]"})",
     "{}"},
    {"a rule whose id is no UUID",
     R"({"customExcludeRulesJSON": "[{\"id\":\"rule-1\",\"appBundleIdentifier\":\"a\",\"titlePattern\":\"b\",\"isCaseSensitive\":false,\"enabled\":true}]"})",
     "{}"},
    {"a saved ratio 16.5 wide", R"({"savedRatiosJSON": "[{\"id\":\"R\",\"name\":\"Mine\",\"width\":16.5,\"height\":9}]"})", "{}"},
    {"a saved ratio 16.0 wide", R"({"savedRatiosJSON": "[{\"id\":\"R\",\"name\":\"Mine\",\"width\":16.0,\"height\":9}]"})",
     R"({"savedRatiosJSON": [{"id": "R", "name": "Mine", "width": 16, "height": 9}]})"},
    {"a list text with an overflowing number",
     R"({"excludedAppsJSON": "[{\"identifier\":\"a\",\"enabled\":true,\"n\":1e400}]"})", "{}"},
    {"application lists",
     R"({"blurredAppsJSON": "[{\"identifier\":\"org.example.Chat\",\"enabled\":false}]", "excludedAppsJSON": "[]"})",
     R"({"blurredAppsJSON": [{"identifier": "org.example.Chat", "enabled": false}]})"},

    {"unknown values",
     R"({"captureFPS": 25, "cameraOutputQuality": "huge", "toolbarPosition": "middle", "toolbarSize": "Large",
         "accentColor": "Burgundy", "darkModePreference": "auto", "selectedAspectRatioId": "5:4"})",
     "{}"},
    {"a quality in capitals", R"({"cameraOutputQuality": "MAX"})", "{}"},
    {"a saved ratio's id",
     R"({"savedRatiosJSON": "[{\"id\":\"R\",\"name\":\"Mine\",\"width\":5,\"height\":4}]", "selectedAspectRatioId": "R"})",
     R"({"savedRatiosJSON": [{"id": "R", "name": "Mine", "width": 5, "height": 4}]})"},
    {"known values",
     R"({"selectedAspectRatioId": "4:3", "cameraOutputQuality": "max", "toolbarPosition": "left", "toolbarSize": "large",
         "darkModePreference": "dark", "captureFPS": 120})",
     R"({"selectedAspectRatioId": "4:3", "cameraOutputQuality": "max", "toolbarPosition": "left", "toolbarSize": "large",
         "darkModePreference": "dark", "captureFPS": 120})"},
    {"accent colours", R"({"accentColor": "burgundy", "customAccentColor": {"red": 0.5}})",
     R"({"accentColor": "burgundy", "customAccentColor": {"alpha": 1, "blue": 0, "green": 0, "red": 0.5}})"},

    {"\"lockRatio\" when the table does not decode", R"({"lockRatioByRatioJSON": "not json", "lockRatio": true})",
     R"({"lockRatioByRatioJSON": {"21:9": true}})"},
    {"\"lockRatio\" beside a table", R"({"lockRatioByRatioJSON": "{\"4:3\":true}", "lockRatio": false})",
     R"({"lockRatioByRatioJSON": {"4:3": true}})"},
    {"\"lockRatio\" for the imported ratio", R"({"selectedAspectRatioId": "4:3", "lockRatio": true})",
     R"({"selectedAspectRatioId": "4:3", "lockRatioByRatioJSON": {"4:3": true}})"},

    {"an unknown language", R"({"selectedLanguage": "xx"})", R"({"selectedLanguage": "xx"})"},
    {"a known language", R"({"selectedLanguage": "de"})", R"({"selectedLanguage": "de", "interfaceLanguage": "de"})"},
    {"a language that is a path", R"({"selectedLanguage": "../../en"})", R"({"selectedLanguage": "../../en"})"},

    {"hotkeys", R"({"hotkeyLetters": {"mirroring_shortcut": "M", "ratio_16:9": "9"}})",
     R"({"hotkeyLetters": {"mirroring_shortcut": "M", "ratio_16:9": "9"}})"},
    {"camera and login", R"({"virtualCameraEnabled": true, "launchAtLogin": true})",
     R"({"virtualCameraEnabled": true, "launchAtLogin": true})"},
    {"partial rectangles and colours",
     R"({"frameRectByRatio": {"16:9": {"x": 0.1, "y": 0.2, "width": 0.5}}, "frameColor": {"red": 0, "green": 1}})",
     R"({"frameRectByRatio": {"16:9": {"height": 0, "width": 0.5, "x": 0.1, "y": 0.2}},
         "frameColor": {"alpha": 1, "blue": 0, "green": 1, "red": 0}})"},
    {"texts as typed", R"({"useCustomSize": true, "customWidth": "abc", "customHeight": "٣٠٠", "previewWindowTitle": "<b>Hi</b>"})",
     R"({"useCustomSize": true, "customWidth": "abc", "customHeight": "٣٠٠", "previewWindowTitle": "<b>Hi</b>"})"},
};

// The file of a row.
std::filesystem::path rowFile(const TempDir& dir, const Row& row) {
    const std::filesystem::path path = dir / "settings.json";
    if (row.content == "@5MiB") {
        std::string big = "{\"previewWindowTitle\": \"" + std::string(5 * 1024 * 1024, 'x') + "\"}";
        writeText(path, big);
    } else if (row.content == "@fifo") {
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    } else if (row.content == "@folder") {
        std::filesystem::create_directory(path);
    } else if (row.content != "@missing") {
        writeText(path, row.content);
    }
    return path;
}

json changesBetween(const json& before, const json& after) {
    json changes = json::object();
    for (const auto& [key, value] : after.items())
        if (before[key] != value) changes[key] = value;
    return changes;
}

} // namespace

TEST(SettingsImport, EachFileIsRefusedOrChangesExactlyItsSettings) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.what);
        SettingsHarness h;
        AppState& s = h.start();
        s.pipWindowOriginByDisplay = {{1, {10, 20}}};
        const json before = h.snapshot();
        const std::string storeBefore = h.storeText();
        h.take();
        TempDir dir;

        const auto failure = h.importFile(rowFile(dir, row));
        if (!row.changes) {
            ASSERT_TRUE(failure);
            ASSERT_EQ(h.alerts.alerts.size(), 1u);
            EXPECT_EQ(h.alerts.alerts[0], (AlertContent{"Import Failed", *failure, {"OK"}}));
            EXPECT_NE(failure->find((dir / "settings.json").string()), std::string::npos) << *failure;
            // A script asking from the command line hears the same, and no dialog shows.
            h.alerts.alerts.clear();
            EXPECT_EQ(h.importFile(dir / "settings.json", SettingsHarness::Report::callerOnly), failure);
            EXPECT_TRUE(h.alerts.alerts.empty());
            EXPECT_EQ(h.snapshot(), before);
            EXPECT_FALSE(s.hasPendingSave);
            h.scheduler.advance(1.0);
            EXPECT_EQ(h.storeText(), storeBefore);
            EXPECT_EQ(h.toast(), "");
            EXPECT_TRUE(h.postedHotkeys.empty());
            EXPECT_TRUE(h.take().empty());
            continue;
        }
        ASSERT_EQ(failure, std::nullopt);
        EXPECT_TRUE(h.alerts.alerts.empty());
        EXPECT_EQ(changesBetween(before, h.snapshot()), json::parse(row.changes));
        // The closing steps: the save 0.5 s later, the overlay when the frame shows, the toast, the hotkeys.
        EXPECT_TRUE(s.hasPendingSave);
        EXPECT_EQ(h.storeText().find("\"captureCursor\""), std::string::npos);
        h.scheduler.advance(0.5);
        EXPECT_NE(h.storeText().find("\"captureCursor\""), std::string::npos);
        const CallLog calls = h.take();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "createFrameOverlay"), s.showFrame.get() ? 1 : 0);
        EXPECT_EQ(h.toast(), h.localization->localizedString("settings_imported", "?"));
        EXPECT_EQ(h.postedHotkeys, std::vector<SettingsHarness::Letters>{s.hotkeyLetters.get()});
    }
}

TEST(SettingsImport, WhatTheImportedSettingsReach) {
    SettingsHarness h;
    AppState& s = h.start();
    s.toolbar = Toolbar::create();
    TempDir dir;
    writeText(dir / "a.json", R"({"toolbarSize": "large", "darkModePreference": "dark", "virtualCameraEnabled": true,
        "launchAtLogin": true, "accentColor": "forest", "selectedLanguage": "ja", "showFrame": false})");
    ASSERT_EQ(h.importFile(dir / "a.json"), std::nullopt);
    EXPECT_EQ(s.toolbar->toolbarSize, 40) << "the toolbar model at once";
    EXPECT_TRUE(h.theme.isDark());
    EXPECT_NE(h.camera.status.get(), VirtualCameraManager::Status::active()) << "the camera is asked for again";
    EXPECT_TRUE(std::filesystem::exists(h.dir / "autostart" / "orvessa.desktop"));
    // The accent colour and the language are stored by their services before the save.
    EXPECT_EQ(h.store->stringForKey("selectedAccentColor"), "forest");
    EXPECT_EQ(h.store->stringForKey("selectedLanguage"), "ja");
    EXPECT_EQ(h.toast(), "設定をインポートしました") << "the toast in the imported language";

    // An unrecognised appearance keeps the preference and applies it again.
    h.theme.apply(DarkModePreference::light);
    writeText(dir / "b.json", R"({"darkModePreference": "auto"})");
    ASSERT_EQ(h.importFile(dir / "b.json"), std::nullopt);
    EXPECT_EQ(s.darkModePreference.get(), DarkModePreference::dark);
    EXPECT_TRUE(h.theme.isDark());
}

// A chosen name that leads to a device or a FIFO is refused without opening what it names: a serial
// line toggles its lines when opened, and a FIFO would hold the import. The kernel's open
// notifications on the target tell whether it was opened.
TEST(SettingsImport, WhatIsNoFileIsRefusedWithoutBeingOpened) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // A node of its own for /dev/null's device, which only this test opens; creating one needs the
    // administrator (as the tests run in CI), else the link to /dev/null is only checked for its refusal.
    const bool ownDevice = ::mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    const struct {
        const char* what;
        std::filesystem::path target;
        bool throughLink;
        bool watched; // whether an open would be seen
    } cases[] = {
        {"a link to a FIFO", dir / "fifo", true, true},
        {"a FIFO", dir / "fifo", false, true},
        {"a link to a device", dir / "null", true, true},
        {"a link to /dev/null", "/dev/null", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.target == dir / "null" && !ownDevice) continue;
        std::filesystem::path chosen = c.target;
        if (c.throughLink) {
            chosen = dir / "settings.json";
            std::filesystem::remove(chosen);
            std::filesystem::create_symlink(c.target, chosen);
        }
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        if (c.watched) {
            ASSERT_GE(::inotify_add_watch(watch, c.target.c_str(), IN_OPEN), 0);
        }
        SettingsHarness h;
        h.start();
        const json before = h.snapshot();
        const auto failure = h.importFile(chosen);
        ASSERT_TRUE(failure);
        EXPECT_EQ(*failure, "\"" + chosen.string() + "\" is not a regular file.");
        EXPECT_EQ(h.alerts.alerts, (std::vector<AlertContent>{{"Import Failed", *failure, {"OK"}}}));
        EXPECT_EQ(h.snapshot(), before);
        char events[4096];
        EXPECT_EQ(::read(watch, events, sizeof events), -1) << "the import opened " << c.target;
        ::close(watch);
    }
}
