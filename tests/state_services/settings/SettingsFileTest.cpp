// The settings file: its key order, its writer, the reading of its nested forms, the suggested
// name, and the export: a fresh state's file, the round trip through a file, the failures.
#include "SettingsFileValidator.h"
#include "SettingsHarness.h"

#include "models/RecordCoding.h"
#include "support/FilePermissions.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <cmath>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvessa;
using namespace orvessa::test;
using json = nlohmann::json;

TEST(SettingsFile, KeyOrder) {
    // Each list in ascending order.
    const std::vector<std::vector<std::string>> orders = {
        {"blurContent", "blurredAppsJSON", "blurSpecificApps"},
        {"foo", "Foo", "FOO", "foo1", "Foo2", "Foo11"},
        {"ratio_4:3", "ratio_16:9"},
        {"1:1", "3:2", "4:3", "9:16", "16:9", "21:9", "Custom", "Full Screen"},
        {"accentColor", "autoFollowActiveWindow", "blurContent", "captureFPS", "virtualCameraEnabled"},
        {"alpha", "blue", "green", "red"},
        {"height", "width", "x", "y"},
        {"a b", "a-b", "a_b", "a0", "ab"},              // white space and punctuation, digits, letters
        {"2", "10", "9999999999999999999999", "z", "é", "日本"}, // digit runs of any length; non-ASCII last, by code point
        {"ratio_01", "ratio_1"},                           // equal values: the raw characters decide
        {"1,3", "1,10", "2,3"},
    };
    for (const auto& order : orders)
        for (std::size_t i = 0; i < order.size(); ++i)
            for (std::size_t j = 0; j < order.size(); ++j)
                EXPECT_EQ(settingsfile::keyLess(order[i], order[j]), i < j) << order[i] << " vs " << order[j];
}

TEST(SettingsFile, WriterForms) {
    struct Case {
        json value;
        const char* text;
    };
    const Case cases[] = {
        {json::object(), "{}\n"},
        {json{{"b", 1}, {"a", json::object()}}, "{\n  \"a\" : {},\n  \"b\" : 1\n}\n"},
        {json{{"n", json{{"y", 0.1}, {"x", 320.0}}}}, "{\n  \"n\" : {\n    \"x\" : 320,\n    \"y\" : 0.1\n  }\n}\n"},
        {json{{"big", 1e308}, {"int", std::int64_t{-7}}, {"third", 1.0 / 3}, {"u", std::uint32_t{4294967295u}}},
         "{\n  \"big\" : 1e+308,\n  \"int\" : -7,\n  \"third\" : 0.3333333333333333,\n  \"u\" : 4294967295\n}\n"},
        {json{{"t", "quote \" backslash \\ tab \t nl \n bell \x07 é /"}},
         "{\n  \"t\" : \"quote \\\" backslash \\\\ tab \\t nl \\n bell \\u0007 é /\"\n}\n"},
        {json{{"bad\xff", "x\xc3(y"}}, "{\n  \"bad\xef\xbf\xbd\" : \"x\xef\xbf\xbd(y\"\n}\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(settingsfile::write(c.value), c.text) << c.value.dump(-1, ' ', false, json::error_handler_t::replace);

    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        std::string failedKey;
        EXPECT_FALSE(settingsfile::write(json{{"a", 1}, {"frameColor", {{"red", bad}}}}, &failedKey));
        EXPECT_EQ(failedKey, "frameColor.red");
    }
}

TEST(SettingsFile, NestedFormsAndNumbers) {
    using settingsfile::colorFromDictionary;
    EXPECT_EQ(colorFromDictionary(json{{"red", 1}}), (Color{1, 0, 0, 1}));
    EXPECT_EQ(colorFromDictionary(json::object()), (Color{0, 0, 0, 1}));
    EXPECT_EQ(colorFromDictionary(json{{"red", 2.5}, {"alpha", -1}}), (Color{2.5, 0, 0, -1})) << "unclamped";
    EXPECT_FALSE(colorFromDictionary(json{{"red", 1}, {"label", "x"}}));
    EXPECT_FALSE(colorFromDictionary(json::array()));
    EXPECT_EQ(settingsfile::rectFromDictionary(json{{"x", 1}, {"y", 2}, {"width", 3}}), (RectD{1, 2, 3, 0}));
    EXPECT_EQ(settingsfile::pointFromDictionary(json{{"y", 2.5}}), (PointD{0, 2.5}));

    const std::pair<const char*, std::optional<DisplayID>> keys[] = {
        {"2", 2}, {"+7", 7}, {"-0", 0}, {"-000", 0}, {"4294967295", 4294967295u}, {"007", 7},
        {"main", std::nullopt}, {"-3", std::nullopt}, {"", std::nullopt}, {"+", std::nullopt}, {"++7", std::nullopt},
        {"+-0", std::nullopt}, {"4294967296", std::nullopt}, {"\xd9\xa3", std::nullopt}, {" 7", std::nullopt}, {"7 ", std::nullopt},
    };
    for (const auto& [key, display] : keys) EXPECT_EQ(settingsfile::displayNumberFromKey(key), display) << key;

    const auto number = [](const char* text) { return *settingsfile::parseDocument(std::string("{\"n\":") + text + "}"); };
    EXPECT_EQ(settingsfile::displayNumber(number("3")["n"]), 3u);
    EXPECT_EQ(settingsfile::displayNumber(number("3.0")["n"]), 3u);
    for (const char* bad : {"3.5", "-1", "5000000000", "1e20", "1e400", "\"3\"", "true"})
        EXPECT_FALSE(settingsfile::displayNumber(number(bad)["n"])) << bad;
    EXPECT_EQ(settingsfile::truncatedInt(number("60.9")["n"]), 60);
    EXPECT_EQ(settingsfile::truncatedInt(number("-1.5")["n"]), -1);
    for (const char* bad : {"1e19", "1e300", "-1e30", "2147483648", "18446744073709551615", "1e400"})
        EXPECT_FALSE(settingsfile::truncatedInt(number(bad)["n"])) << bad;
}

TEST(SettingsFile, Documents) {
    settingsfile::ParseFailure failure{};
    EXPECT_EQ(settingsfile::parseDocument("[1, 2]"), json::object()) << "an array reads as no keys";
    for (const char* notJSON : {"{\"a\": 1", "NaN", "", "{\"a\": 1e}"}) {
        EXPECT_FALSE(settingsfile::parseDocument(notJSON, &failure)) << notJSON;
        EXPECT_EQ(failure, settingsfile::ParseFailure::notJSON) << notJSON;
    }
    for (const char* fragment : {"\"settings\"", "3", "null"}) {
        EXPECT_FALSE(settingsfile::parseDocument(fragment, &failure));
        EXPECT_EQ(failure, settingsfile::ParseFailure::notAnObject) << fragment;
    }
    // Too large for a double: null, whatever its place; texts keep their characters.
    EXPECT_EQ(settingsfile::parseDocument(R"({"a": 1e400, "b": [-1E+999, 1e-400, 2], "c": "1e400", "d": 0.5})"),
              (json{{"a", nullptr}, {"b", {nullptr, 0.0, 2}}, {"c", "1e400"}, {"d", 0.5}}));

    EXPECT_EQ(settingsfile::decodeLockRatioByRatio(R"({"4:3":true,"16:9":false})"),
              (std::map<std::string, bool>{{"4:3", true}, {"16:9", false}}));
    for (const char* bad : {R"({"4:3":1})", "[]", "{", ""}) EXPECT_FALSE(settingsfile::decodeLockRatioByRatio(bad)) << bad;
    EXPECT_EQ(settingsfile::encodeLockRatioByRatio({{"4:3", true}}), R"({"4:3":true})");
}

TEST(SettingsFile, TheSuggestedNameIsGregorianWithLatinDigitsInEveryLocale) {
    const QDateTime time(QDate(2031, 3, 5), QTime(14, 7, 9));
    const QLocale before;
    for (const char* locale : {"ar_SA", "fa_IR", "th_TH", "en_US"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        EXPECT_EQ(settingsfile::suggestedExportFileName(time), "orvessa_settings_2031_03_05_14_07_09.json") << locale;
    }
    QLocale::setDefault(before);
}

TEST(SettingsExport, AFreshStateWritesTheDefaultsInTheFilesForm) {
    SettingsHarness h;
    h.start();
    TempDir out;
    EXPECT_EQ(h.exportFile(out / "settings.json"), std::nullopt);
    const std::string text = readText(out / "settings.json");
    EXPECT_EQ(validateSettingsFile(text), std::vector<std::string>{});
    struct stat info {};
    ASSERT_EQ(::stat((out / "settings.json").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    json letters = json::object();
    for (const char* id : AppState::hotkeyFunction) letters[id] = "";
    const json expected = {
        {"accentColor", "blue"}, {"autoFollowActiveWindow", false}, {"blurContent", false}, {"blurredAppsJSON", "[]"},
        {"blurSpecificApps", false}, {"cameraOutputQuality", "balanced"}, {"captureCursor", true}, {"captureFPS", 30},
        {"captureMouseClicks", false},
        {"customAccentColor", {{"alpha", 1}, {"blue", 1}, {"green", 122 / 255.0}, {"red", 0}}},
        {"customBlurRulesJSON", "[]"}, {"customExcludeRulesJSON", "[]"}, {"customHeight", "500"}, {"customWidth", "500"},
        {"darkModePreference", "system"}, {"displaySetupPreferences", json::object()},
        {"drawingColor", {{"alpha", 1}, {"blue", 48 / 255.0}, {"green", 59 / 255.0}, {"red", 1}}},
        {"excludeAppsFromMirroring", false}, {"excludedAppsJSON", "[]"},
        {"frameColor", {{"alpha", 1}, {"blue", 0}, {"green", 0}, {"red", 1}}}, {"frameOpacity", 1},
        {"frameRectByRatio", json::object()}, {"hidePreviewWindow", false}, {"hideTitleBar", false}, {"hotkeyLetters", letters},
        {"insetInPixels", 5}, {"isDimensionsSectionExpanded", true}, {"isDisplaysSectionExpanded", true},
        {"isOptionsSectionExpanded", true}, {"isRatiosSectionExpanded", true}, {"lastUsedTimerInterval", 60},
        {"launchAtLogin", false}, {"lockFrame", false}, {"lockRatioByRatioJSON", "{}"},
        {"overlayColor", {{"alpha", 0.4}, {"blue", 0}, {"green", 0}, {"red", 0}}}, {"pipWindowOriginByDisplay", json::object()},
        {"pipWindowWidth", 320}, {"previewWindowTitle", "Orvessa"}, {"savedRatiosJSON", "[]"}, {"selectedAspectRatioId", "21:9"},
        {"selectedDisplay", 1}, {"selectedLanguage", "en"}, {"showFrame", false}, {"showKeystrokes", false},
        {"showOverlay", false}, {"showPipWindow", false}, {"showToolbar", true}, {"strokeWidth", 1}, {"textFontSize", 2},
        {"toolbarPosition", "bottom"}, {"toolbarSize", "medium"}, {"useCommandKey", true}, {"useControlKey", false},
        {"useCustomSize", false}, {"useOptionKey", false}, {"usePreviewScale1x1", true}, {"useShiftKey", true},
        {"virtualCameraEnabled", false},
    };
    EXPECT_EQ(json::parse(text), expected);
    EXPECT_EQ(h.toastAtCompletion, "") << "the toast is queued after the answer";
    EXPECT_EQ(h.toast(), "Settings exported successfully");
    EXPECT_TRUE(h.alerts.alerts.empty());

    // The validator finds what a file must not be.
    EXPECT_FALSE(validateSettingsFile(R"({"accentColor": "blue"})").empty());
    std::string misplaced = text;
    misplaced.replace(misplaced.find("  \"autoFollowActiveWindow\""), 2, "   ");
    EXPECT_FALSE(validateSettingsFile(misplaced).empty());
    std::string resorted = text;
    resorted.replace(resorted.find("\"alpha\" : 1,\n    \"blue\" : 1"), 28, "\"blue\" : 1,\n    \"alpha\" : 1");
    EXPECT_FALSE(validateSettingsFile(resorted).empty());
}

namespace {
const char* kRatioID = "0F8C3D52-7A41-4C8B-9E0D-2B6A1F3C4D5E";

// Every exported setting off its default.
void changeEverything(SettingsHarness& h) {
    AppState& s = *h.state;
    const SavedRatio wide{kRatioID, "Wide \"cinema\" ★", 64, 27};
    s.savedRatios = std::vector<SavedRatio>{wide};
    s.selectSavedRatio(wide);
    s.selectedDisplay = 3;
    s.displaySetupPreferences = {{"1,3", 3}};
    s.customWidth = "640";
    s.customHeight = "48\"0";
    s.useCustomSize = true;
    s.lockRatioByRatio = std::map<std::string, bool>{{"4:3", true}, {"16:9", false}};
    s.showFrame = true;
    s.frameColor = Color{0.1, 0.2, 0.3, 0.4};
    s.frameOpacity = 0.7;
    s.frameRectByRatio = std::map<std::string, RectD>{{"16:9", {0.1, 0.2, 0.5, 0.25}}, {kRatioID, {0.3, 0.1, 0.4, 0.6}}};
    s.showOverlay = true;
    s.overlayColor = Color{0.5, 0.25, 0.125, 0.6};
    s.captureCursor = false;
    s.captureMouseClicks = true;
    s.captureFPS = CaptureFPS::fps60;
    s.cameraOutputQuality = CameraOutputQuality::max;
    s.showKeystrokes = true;
    s.blurContent = true;
    s.blurSpecificApps = true;
    s.blurredApps = std::vector<BlurredApp>{{"org.example.Chat", true}, {"org.example.Mail", false}};
    s.customBlurRules = std::vector<CustomBlurRule>{{*Uuid::parse("11111111-2222-4333-8444-555555555555"), "org.example.Chat",
                                                     "Quote \"x\" ünïcødé \\", true, false}};
    s.excludeAppsFromMirroring = true;
    s.excludedApps = std::vector<ExcludedApp>{{"org.example.Bank", true}};
    s.customExcludeRules = std::vector<CustomExcludeRule>{{*Uuid::parse("AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE"),
                                                           "org.example.Browser", "Kontoauszug", false, true}};
    s.insetInPixels = 2.5;
    s.hideTitleBar = true;
    s.hidePreviewWindow = true;
    s.autoFollowActiveWindow = true;
    s.previewWindowTitle = "Präsentation \"Q3\" — 日本\n";
    s.usePreviewScale1x1 = false;
    s.lockFrame = true;
    s.showPipWindow = true;
    s.pipWindowWidth = 480.5;
    s.pipWindowOriginByDisplay = {{1, {10.5, 20}}, {3, {1500, -40.25}}};
    s.virtualCameraEnabled = true;
    s.darkModePreference = DarkModePreference::dark;
    s.drawingColor = Color{0, 0.75, 0.1, 1};
    s.strokeWidth = 3;
    s.textFontSize = 4;
    s.showToolbar = false;
    h.accentColors->setAccentColor(AccentColorOption::custom);
    h.accentColors->setCustomColor(Color{0.9, 0.1, 0.45, 1});
    s.toolbarPosition = ToolbarPosition::left;
    s.toolbarSize = ToolbarSize::large;
    s.selectedLanguage = "fr";
    h.localization->setCurrentLanguage(SupportedLanguage::french);
    s.isDisplaysSectionExpanded = false;
    s.isRatiosSectionExpanded = false;
    s.isDimensionsSectionExpanded = false;
    s.isOptionsSectionExpanded = false;
    auto letters = s.hotkeyLetters.get();
    letters["mirroring_shortcut"] = "M";
    letters[std::string("ratio_") + kRatioID] = "K";
    letters["ratio_16:9"] = "9";
    s.hotkeyLetters = letters;
    s.useCommandKey = false;
    s.useOptionKey = true;
    s.useControlKey = true;
    s.useShiftKey = false;
    s.launchAtLogin = true;
    s.lastUsedTimerInterval = 1e308;
}
} // namespace

TEST(SettingsExport, EverySettingSurvivesTheFileButASelectedSavedRatio) {
    TempDir out;
    json exported;
    {
        SettingsHarness h;
        h.start();
        const json fresh = h.snapshot();
        changeEverything(h);
        exported = h.snapshot();
        for (const auto& [key, value] : fresh.items()) {
            if (key == "interfaceLanguage") continue;
            EXPECT_NE(exported[key], value) << key << " is still at its default";
        }
        ASSERT_EQ(h.exportFile(out / "a.json"), std::nullopt);
        ASSERT_EQ(h.exportFile(out / "b.json"), std::nullopt);
        EXPECT_EQ(validateSettingsFile(readText(out / "a.json")), std::vector<std::string>{});
        EXPECT_EQ(readText(out / "a.json"), readText(out / "b.json")) << "the same bytes every time";
    }
    SettingsHarness h;
    h.start();
    ASSERT_EQ(h.importFile(out / "a.json"), std::nullopt);
    json imported = h.snapshot();
    EXPECT_EQ(imported["selectedAspectRatioId"], "21:9") << "a saved ratio is not selected again";
    imported.erase("selectedAspectRatioId");
    exported.erase("selectedAspectRatioId");
    EXPECT_EQ(imported, exported);
    EXPECT_EQ(h.postedHotkeys, std::vector<SettingsHarness::Letters>{h.state->hotkeyLetters.get()});
    EXPECT_TRUE(std::filesystem::exists(h.dir / "autostart" / "orvessa.desktop")) << "launch at login registered";
}

TEST(SettingsExport, FailuresWriteNothingAndSayWhy) {
    SettingsHarness h;
    AppState& s = h.start();
    TempDir out;
    auto expectFailure = [&](const std::filesystem::path& path, const std::string& mentions) {
        h.alerts.alerts.clear();
        const auto failure = h.exportFile(path);
        ASSERT_TRUE(failure) << path;
        EXPECT_NE(failure->find(mentions), std::string::npos) << *failure;
        ASSERT_EQ(h.alerts.alerts.size(), 1u);
        EXPECT_EQ(h.alerts.alerts[0], (AlertContent{"Export Failed", *failure, {"OK"}}));
        EXPECT_EQ(h.toast(), "");
        // A script asking from the command line hears the same, and no dialog shows.
        h.alerts.alerts.clear();
        EXPECT_EQ(h.exportFile(path, SettingsHarness::Report::callerOnly), failure);
        EXPECT_TRUE(h.alerts.alerts.empty());
    };

    // A number that is not finite: nothing is written.
    s.pipWindowOriginByDisplay[3] = {std::nan(""), 0};
    expectFailure(out / "nan.json", "pipWindowOriginByDisplay.3.x");
    EXPECT_FALSE(std::filesystem::exists(out / "nan.json"));
    s.pipWindowOriginByDisplay.clear();

    // A folder that cannot be written to.
    writeText(out / "plain", "a file");
    expectFailure(out / "plain" / "settings.json", (out / "plain" / "settings.json").string());
    std::filesystem::create_directory(out / "locked");
    std::filesystem::permissions(out / "locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    {
        FilePermissionsApply asAUser;
        expectFailure(out / "locked" / "settings.json", "Permission denied");
    }
    EXPECT_TRUE(std::filesystem::is_empty(out / "locked"));

    // A failure just before the old file would be replaced: the old one stays whole, no leftovers.
    writeText(out / "kept.json", "the old settings");
    h.failBeforeRename = [] { return true; };
    h.settings = std::make_unique<SettingsManager>(SettingsManagerServices{h.accentColors.get(), nullptr, h.failBeforeRename});
    expectFailure(out / "kept.json", "kept.json");
    EXPECT_EQ(readText(out / "kept.json"), "the old settings");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(out.path())) ++files;
    EXPECT_EQ(files, 3u) << "plain, locked, kept.json and nothing else";
}

