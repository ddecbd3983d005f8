#pragma once
// The settings file: the portable form of the user's settings, one JSON object of 58 keys sorted in
// every object. Its record, the value records of its colours, rectangles and points, the text form
// of the ratio-lock table, the writer, the reading rules of the nested forms and the suggested file
// name. Pure conversions: nothing here touches the application state or a file.
#include "models/Color.h"
#include "platform/display/DisplayList.h"
#include "platform/display/Rects.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

class QDateTime;

namespace orvessa {

// Written as {"red", "green", "blue", "alpha"}, sRGB components.
struct ColorComponents {
    double red = 0, green = 0, blue = 0, alpha = 1;
    ColorComponents() = default;
    explicit ColorComponents(const Color& color) : red(color.red), green(color.green), blue(color.blue), alpha(color.alpha) {}
    bool operator==(const ColorComponents&) const = default;
};

// Written as {"x", "y", "width", "height"}.
struct RectComponents {
    double x = 0, y = 0, width = 0, height = 0;
    RectComponents() = default;
    explicit RectComponents(const RectD& rect) : x(rect.x), y(rect.y), width(rect.width), height(rect.height) {}
    bool operator==(const RectComponents&) const = default;
};

// Written as {"x", "y"}.
struct PointComponents {
    double x = 0, y = 0;
    PointComponents() = default;
    explicit PointComponents(const PointD& point) : x(point.x), y(point.y) {}
    bool operator==(const PointComponents&) const = default;
};

// Every field is written under its own name; none is optional. Only ever written: a file is read
// key by key, so a file that lacks keys still imports.
struct ExportableSettings {
    DisplayID selectedDisplay = 0;
    std::string selectedAspectRatioId;
    std::map<std::string, DisplayID> displaySetupPreferences;
    std::string customWidth;
    std::string customHeight;
    bool useCustomSize = false;
    std::string lockRatioByRatioJSON;
    bool showFrame = false;
    ColorComponents frameColor;
    double frameOpacity = 0;
    std::map<std::string, RectComponents> frameRectByRatio;
    bool showOverlay = false;
    ColorComponents overlayColor;
    bool captureCursor = false;
    bool captureMouseClicks = false;
    std::int64_t captureFPS = 0;
    std::string cameraOutputQuality;
    bool showKeystrokes = false;
    bool blurContent = false;
    bool blurSpecificApps = false;
    std::string blurredAppsJSON;
    std::string customBlurRulesJSON;
    bool excludeAppsFromMirroring = false;
    std::string excludedAppsJSON;
    std::string customExcludeRulesJSON;
    double insetInPixels = 0;
    bool hideTitleBar = false;
    bool hidePreviewWindow = false;
    bool autoFollowActiveWindow = false;
    std::string previewWindowTitle;
    bool usePreviewScale1x1 = false;
    bool lockFrame = false;
    bool showPipWindow = false;
    double pipWindowWidth = 0;
    // Keyed by the display number in decimal.
    std::map<std::string, PointComponents> pipWindowOriginByDisplay;
    bool virtualCameraEnabled = false;
    std::string darkModePreference;
    ColorComponents drawingColor;
    std::int64_t strokeWidth = 0;
    std::int64_t textFontSize = 0;
    bool showToolbar = false;
    std::string accentColor;
    ColorComponents customAccentColor;
    std::string toolbarPosition;
    std::string toolbarSize;
    std::string selectedLanguage;
    bool isDisplaysSectionExpanded = false;
    bool isRatiosSectionExpanded = false;
    bool isDimensionsSectionExpanded = false;
    bool isOptionsSectionExpanded = false;
    std::map<std::string, std::string> hotkeyLetters;
    std::string savedRatiosJSON;
    bool useCommandKey = false;
    bool useOptionKey = false;
    bool useControlKey = false;
    bool useShiftKey = false;
    bool launchAtLogin = false;
    double lastUsedTimerInterval = 0;
};

namespace settingsfile {

// The order of the keys in every object of the file: letters compared without case, runs of digits
// by their value, white space and punctuation before digits before letters before characters
// outside ASCII (those by code point); keys equal so far put lower case first, then compare their
// raw characters. "ratio_4:3" < "ratio_16:9"; "foo" < "Foo" < "FOO" < "foo1" < "Foo2" < "Foo11".
bool keyLess(std::string_view a, std::string_view b);

// Any JSON value as text: objects with their keys in keyLess order, one member per line, two spaces
// of indent per level, "key" : value, empty objects and arrays as {} and []; integers as integers,
// other numbers with the shortest digits that read back exactly (integral ones without a fraction);
// invalid UTF-8 in texts and keys becomes U+FFFD. Nothing when a number is not finite, with the
// path of its key ("frameColor.red") in `failedKey`.
std::optional<std::string> write(const nlohmann::json& value, std::string* failedKey = nullptr);

// The record as the file's JSON object, and as the file's text.
nlohmann::json toJson(const ExportableSettings& settings);
std::optional<std::string> encode(const ExportableSettings& settings, std::string* failedKey = nullptr);

// The ratio-lock table as compact JSON text, and back: nothing unless the text is an object whose
// every value is a boolean.
std::string encodeLockRatioByRatio(const std::map<std::string, bool>& locks);
std::optional<std::map<std::string, bool>> decodeLockRatioByRatio(std::string_view text);

enum class ParseFailure { notJSON, notAnObject };
// A file's text as the loose map of its keys: its top-level object, or an empty object for a
// top-level array. Nothing (and why in `failure`) for text that is not JSON or holds another
// top-level value. A number literal too large for a double reads as null, so the key or the object
// holding it is ignored like any value of the wrong type.
std::optional<nlohmann::json> parseDocument(std::string_view text, ParseFailure* failure = nullptr);

// A JSON number as a finite double; nothing for anything else.
std::optional<double> finiteNumber(const nlohmann::json& value);
// A JSON number that is a whole number within a display number's range.
std::optional<DisplayID> displayNumber(const nlohmann::json& value);
// A JSON number with its fraction dropped, when the result fits an int.
std::optional<int> truncatedInt(const nlohmann::json& value);

// The nested forms, each taken only when it is an object whose every member is a finite number.
// Colour: "red", "green", "blue" 0 and "alpha" 1 when missing, unclamped; rectangle and point: each
// member 0 when missing; other members are ignored.
std::optional<Color> colorFromDictionary(const nlohmann::json& value);
std::optional<RectD> rectFromDictionary(const nlohmann::json& value);
std::optional<PointD> pointFromDictionary(const nlohmann::json& value);
// A picture-in-picture key: decimal ASCII digits, optionally after one "+", within 32 unsigned
// bits; "-" only before a zero value ("-0").
std::optional<DisplayID> displayNumberFromKey(std::string_view key);

// The suggested name of an export made at `time`: "orvessa_settings_" + yyyy_MM_dd_HH_mm_ss of
// `time` as given + ".json", Gregorian with ASCII digits whatever the locale.
std::string suggestedExportFileName(const QDateTime& time);

} // namespace settingsfile
} // namespace orvessa
