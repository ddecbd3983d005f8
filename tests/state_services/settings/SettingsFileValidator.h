#pragma once
// What every exported settings file must be, checked from its text alone: a JSON object of exactly
// the 58 keys with their JSON types, integers where the settings are integers, the members of the
// colours, rectangles and points, the key order of every object, and the layout (two spaces per
// level, "key" : value, one member per line, commas between members, {} when empty).
#include "state_services/settings/SettingsFile.h"

#include <nlohmann/json.hpp>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace orvessa::test {

enum class SettingKind { flag, text, integer, number, color, rectMap, pointMap, displayMap, textMap };

inline const std::map<std::string, SettingKind>& settingsFileKinds() {
    using K = SettingKind;
    static const std::map<std::string, SettingKind> kinds = {
        {"accentColor", K::text}, {"autoFollowActiveWindow", K::flag}, {"blurContent", K::flag},
        {"blurredAppsJSON", K::text}, {"blurSpecificApps", K::flag}, {"cameraOutputQuality", K::text},
        {"captureCursor", K::flag}, {"captureFPS", K::integer}, {"captureMouseClicks", K::flag},
        {"customAccentColor", K::color}, {"customBlurRulesJSON", K::text}, {"customExcludeRulesJSON", K::text},
        {"customHeight", K::text}, {"customWidth", K::text}, {"darkModePreference", K::text},
        {"displaySetupPreferences", K::displayMap}, {"drawingColor", K::color}, {"excludeAppsFromMirroring", K::flag},
        {"excludedAppsJSON", K::text}, {"frameColor", K::color}, {"frameOpacity", K::number},
        {"frameRectByRatio", K::rectMap}, {"hidePreviewWindow", K::flag}, {"hideTitleBar", K::flag},
        {"hotkeyLetters", K::textMap}, {"insetInPixels", K::number}, {"isDimensionsSectionExpanded", K::flag},
        {"isDisplaysSectionExpanded", K::flag}, {"isOptionsSectionExpanded", K::flag}, {"isRatiosSectionExpanded", K::flag},
        {"lastUsedTimerInterval", K::number}, {"launchAtLogin", K::flag}, {"lockFrame", K::flag},
        {"lockRatioByRatioJSON", K::text}, {"overlayColor", K::color}, {"pipWindowOriginByDisplay", K::pointMap},
        {"pipWindowWidth", K::number}, {"previewWindowTitle", K::text}, {"savedRatiosJSON", K::text},
        {"selectedAspectRatioId", K::text}, {"selectedDisplay", K::integer}, {"selectedLanguage", K::text},
        {"showFrame", K::flag}, {"showKeystrokes", K::flag}, {"showOverlay", K::flag},
        {"showPipWindow", K::flag}, {"showToolbar", K::flag}, {"strokeWidth", K::integer},
        {"textFontSize", K::integer}, {"toolbarPosition", K::text}, {"toolbarSize", K::text},
        {"useCommandKey", K::flag}, {"useControlKey", K::flag}, {"useCustomSize", K::flag},
        {"useOptionKey", K::flag}, {"usePreviewScale1x1", K::flag}, {"useShiftKey", K::flag},
        {"virtualCameraEnabled", K::flag},
    };
    return kinds;
}

namespace validation {

inline bool isInteger(const nlohmann::json& value) { return value.is_number_integer() || value.is_number_unsigned(); }

// The keys of an object in the order the text lists them.
inline std::vector<std::string> keysInTextOrder(const nlohmann::ordered_json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
}

inline void checkOrder(const nlohmann::ordered_json& value, const std::string& where, std::vector<std::string>& problems) {
    if (value.is_object()) {
        const auto keys = keysInTextOrder(value);
        for (std::size_t i = 1; i < keys.size(); ++i)
            if (!settingsfile::keyLess(keys[i - 1], keys[i]))
                problems.push_back(where + ": \"" + keys[i - 1] + "\" before \"" + keys[i] + "\"");
        for (const auto& [key, member] : value.items()) checkOrder(member, where + "." + key, problems);
    }
}

inline void checkMembers(const nlohmann::ordered_json& object, const std::vector<std::string>& expected,
                         const std::string& where, std::vector<std::string>& problems) {
    if (!object.is_object() || keysInTextOrder(object) != expected) {
        problems.push_back(where + ": members " + object.dump());
        return;
    }
    for (const auto& [key, member] : object.items())
        if (!member.is_number()) problems.push_back(where + "." + key + ": not a number");
}

inline void checkLayout(const std::string& text, std::vector<std::string>& problems) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    if (text.empty() || text.back() != '\n' || lines.empty() || lines.front() != "{" || lines.back() != "}") {
        problems.push_back("layout: not one object from the first line to the last");
        return;
    }
    int depth = 1;
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::string next = lines[i + 1];
        const auto indent = line.find_first_not_of(' ');
        std::string content = indent == std::string::npos ? "" : line.substr(indent);
        const bool closes = !content.empty() && content.front() == '}';
        const int expectedDepth = closes ? depth - 1 : depth;
        if (indent != static_cast<std::size_t>(expectedDepth) * 2) problems.push_back("layout: indent of line " + std::to_string(i + 1));
        const auto nextIndent = next.find_first_not_of(' ');
        const bool nextCloses = nextIndent != std::string::npos && next[nextIndent] == '}';
        if (closes) {
            depth = expectedDepth;
        } else {
            // "key" : value, the key a JSON string.
            const auto separator = content.find("\" : ");
            if (content.front() != '"' || separator == std::string::npos ||
                nlohmann::json::parse(content.substr(0, separator + 1), nullptr, false).is_discarded())
                problems.push_back("layout: line " + std::to_string(i + 1) + " is no \"key\" : value");
            if (content.size() > 0 && content.back() == '{') {
                ++depth;
                continue;
            }
        }
        const bool comma = !content.empty() && content.back() == ',';
        if (comma == nextCloses) problems.push_back("layout: comma at the end of line " + std::to_string(i + 1));
    }
    if (depth != 1) problems.push_back("layout: unbalanced braces");
}

} // namespace validation

// Every way the text differs from a settings file; empty when it is one.
inline std::vector<std::string> validateSettingsFile(const std::string& text) {
    using json = nlohmann::ordered_json;
    std::vector<std::string> problems;
    const json document = json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) return {"not a JSON object"};
    const auto& kinds = settingsFileKinds();
    if (document.size() != kinds.size()) problems.push_back(std::to_string(document.size()) + " keys");
    for (const auto& [key, kind] : kinds) {
        if (!document.contains(key)) {
            problems.push_back(key + ": missing");
            continue;
        }
        const json& value = document[key];
        bool typed = true;
        switch (kind) {
        case SettingKind::flag: typed = value.is_boolean(); break;
        case SettingKind::text: typed = value.is_string(); break;
        case SettingKind::integer: typed = validation::isInteger(value); break;
        case SettingKind::number: typed = value.is_number(); break;
        case SettingKind::color: validation::checkMembers(value, {"alpha", "blue", "green", "red"}, key, problems); break;
        case SettingKind::rectMap:
        case SettingKind::pointMap:
        case SettingKind::displayMap:
        case SettingKind::textMap:
            typed = value.is_object();
            for (const auto& [name, member] : value.items()) {
                if (kind == SettingKind::rectMap) validation::checkMembers(member, {"height", "width", "x", "y"}, key + "." + name, problems);
                if (kind == SettingKind::pointMap) validation::checkMembers(member, {"x", "y"}, key + "." + name, problems);
                if (kind == SettingKind::displayMap && !validation::isInteger(member)) problems.push_back(key + "." + name + ": not an integer");
                if (kind == SettingKind::textMap && !member.is_string()) problems.push_back(key + "." + name + ": not a text");
            }
            break;
        }
        if (!typed) problems.push_back(key + ": " + value.type_name());
    }
    for (const auto& [key, value] : document.items())
        if (!kinds.count(key)) problems.push_back(key + ": not a key of the file");
    validation::checkOrder(document, "top level", problems);
    validation::checkLayout(text, problems);
    return problems;
}

} // namespace orvessa::test
