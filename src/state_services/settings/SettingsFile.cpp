#include "SettingsFile.h"

#include <QDateTime>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <vector>

namespace orvessa::settingsfile {
namespace {
using json = nlohmann::json;

constexpr char32_t kReplacement = 0xFFFD;

// The code points of UTF-8 text; each byte that starts no valid sequence is one U+FFFD.
std::u32string codePoints(std::string_view text) {
    std::u32string points;
    points.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int length = 0;
        char32_t point = 0;
        char32_t minimum = 0;
        if (lead < 0x80) {
            points.push_back(lead);
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, point = lead & 0x1F, minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, point = lead & 0x0F, minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, point = lead & 0x07, minimum = 0x10000;
        }
        bool valid = length > 0 && i + length <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            point = (point << 6) | (next & 0x3F);
        }
        valid = valid && point >= minimum && point <= 0x10FFFF && !(point >= 0xD800 && point <= 0xDFFF);
        points.push_back(valid ? point : kReplacement);
        i += valid ? length : 1;
    }
    return points;
}

void appendUtf8(std::string& out, char32_t point) {
    if (point < 0x80) {
        out.push_back(static_cast<char>(point));
    } else if (point < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (point >> 6)));
        out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else if (point < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (point >> 12)));
        out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (point >> 18)));
        out.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    }
}

bool isDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool isLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char32_t folded(char32_t c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// Punctuation and white space, digits, letters, everything outside ASCII.
int characterClass(char32_t c) {
    if (c >= 0x80) return 3;
    if (isLetter(c)) return 2;
    if (isDigit(c)) return 1;
    return 0;
}

// -1, 0 or 1: the keys compared without case and with digit runs by value.
int comparePrimary(const std::u32string& a, const std::u32string& b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            std::size_t endA = i, endB = j;
            while (endA < a.size() && isDigit(a[endA])) ++endA;
            while (endB < b.size() && isDigit(b[endB])) ++endB;
            std::size_t startA = i, startB = j;
            while (startA + 1 < endA && a[startA] == '0') ++startA;
            while (startB + 1 < endB && b[startB] == '0') ++startB;
            const std::size_t lengthA = endA - startA, lengthB = endB - startB;
            if (lengthA != lengthB) return lengthA < lengthB ? -1 : 1;
            for (std::size_t k = 0; k < lengthA; ++k)
                if (a[startA + k] != b[startB + k]) return a[startA + k] < b[startB + k] ? -1 : 1;
            i = endA;
            j = endB;
            continue;
        }
        const char32_t ca = folded(a[i]), cb = folded(b[j]);
        const int classA = characterClass(ca), classB = characterClass(cb);
        if (classA != classB) return classA < classB ? -1 : 1;
        if (ca != cb) return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

// Keys equal without case have the same letters: the first one in lower case where the other has
// upper case comes first.
int compareCase(const std::u32string& a, const std::u32string& b) {
    std::u32string lettersA, lettersB;
    for (char32_t c : a)
        if (isLetter(c)) lettersA.push_back(c);
    for (char32_t c : b)
        if (isLetter(c)) lettersB.push_back(c);
    for (std::size_t k = 0; k < std::min(lettersA.size(), lettersB.size()); ++k)
        if (lettersA[k] != lettersB[k]) return lettersA[k] > lettersB[k] ? -1 : 1; // 'a' > 'A'
    return 0;
}

void appendQuoted(std::string& out, const std::u32string& text) {
    out.push_back('"');
    for (char32_t c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                static const char hex[] = "0123456789abcdef";
                out += "\\u00";
                out.push_back(hex[c >> 4]);
                out.push_back(hex[c & 0xF]);
            } else {
                appendUtf8(out, c);
            }
        }
    }
    out.push_back('"');
}

std::string textOf(const std::u32string& points) {
    std::string text;
    for (char32_t c : points) appendUtf8(text, c);
    return text;
}

bool writeValue(const json& value, int depth, std::string& out, std::string& path) {
    const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    switch (value.type()) {
    case json::value_t::object: {
        if (value.empty()) {
            out += "{}";
            return true;
        }
        struct Member {
            std::u32string key;
            const json* value;
        };
        std::vector<Member> members;
        for (const auto& [key, member] : value.items()) members.push_back({codePoints(key), &member});
        std::sort(members.begin(), members.end(), [](const Member& a, const Member& b) {
            if (int order = comparePrimary(a.key, b.key)) return order < 0;
            if (int order = compareCase(a.key, b.key)) return order < 0;
            return a.key < b.key;
        });
        out += "{\n";
        for (std::size_t k = 0; k < members.size(); ++k) {
            out += indent + "  ";
            appendQuoted(out, members[k].key);
            out += " : ";
            const std::size_t pathLength = path.size();
            if (!path.empty()) path += '.';
            path += textOf(members[k].key);
            if (!writeValue(*members[k].value, depth + 1, out, path)) return false;
            path.resize(pathLength);
            out += k + 1 < members.size() ? ",\n" : "\n";
        }
        out += indent + "}";
        return true;
    }
    case json::value_t::array: {
        if (value.empty()) {
            out += "[]";
            return true;
        }
        out += "[\n";
        for (std::size_t k = 0; k < value.size(); ++k) {
            out += indent + "  ";
            if (!writeValue(value[k], depth + 1, out, path)) return false;
            out += k + 1 < value.size() ? ",\n" : "\n";
        }
        out += indent + "]";
        return true;
    }
    case json::value_t::string: appendQuoted(out, codePoints(value.get_ref<const std::string&>())); return true;
    case json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; return true;
    case json::value_t::number_integer: out += std::to_string(value.get<std::int64_t>()); return true;
    case json::value_t::number_unsigned: out += std::to_string(value.get<std::uint64_t>()); return true;
    case json::value_t::number_float: {
        const double number = value.get<double>();
        if (!std::isfinite(number)) return false;
        char digits[64];
        // The shortest form that reads back exactly; never a fraction for integral values.
        const auto result = std::to_chars(digits, digits + sizeof digits, number);
        out.append(digits, result.ptr);
        return true;
    }
    default: out += "null"; return true;
    }
}

json colorJson(const ColorComponents& c) { return {{"red", c.red}, {"green", c.green}, {"blue", c.blue}, {"alpha", c.alpha}}; }
json rectJson(const RectComponents& r) { return {{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}}; }
json pointJson(const PointComponents& p) { return {{"x", p.x}, {"y", p.y}}; }

// The value of a number token read in the C locale; nothing when the token is not all number.
std::optional<double> tokenValue(const std::string& token) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    char* end = nullptr;
    const double value = strtod_l(token.c_str(), &end, cLocale);
    if (end != token.c_str() + token.size()) return std::nullopt;
    return value;
}

// The text with every number literal whose value overflows a double replaced by null; strings
// are left as they are. Malformed numbers stay for the parser to refuse.
std::string withOverflowingNumbersAsNull(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool inString = false, escaped = false;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            out.push_back(c);
            ++i;
        } else if (c == '"') {
            inString = true;
            out.push_back(c);
            ++i;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            std::size_t end = i + 1;
            while (end < text.size() && std::string_view("0123456789+-.eE").find(text[end]) != std::string_view::npos) ++end;
            const std::string token(text.substr(i, end - i));
            const auto value = tokenValue(token);
            out += value && std::isinf(*value) ? "null" : token;
            i = end;
        } else {
            out.push_back(c);
            ++i;
        }
    }
    return out;
}

// Every member of an object is a finite number.
bool isNumberObject(const json& value) {
    if (!value.is_object()) return false;
    return std::all_of(value.begin(), value.end(), [](const json& member) { return finiteNumber(member).has_value(); });
}

double memberOr(const json& object, const char* name, double fallback) {
    auto it = object.find(name);
    return it == object.end() ? fallback : *finiteNumber(*it);
}

} // namespace

bool keyLess(std::string_view a, std::string_view b) {
    const std::u32string pointsA = codePoints(a), pointsB = codePoints(b);
    if (int order = comparePrimary(pointsA, pointsB)) return order < 0;
    if (int order = compareCase(pointsA, pointsB)) return order < 0;
    return pointsA < pointsB;
}

std::optional<std::string> write(const json& value, std::string* failedKey) {
    std::string out;
    std::string path;
    if (!writeValue(value, 0, out, path)) {
        if (failedKey) *failedKey = path;
        return std::nullopt;
    }
    out.push_back('\n');
    return out;
}

json toJson(const ExportableSettings& s) {
    json preferences = json::object();
    for (const auto& [setup, display] : s.displaySetupPreferences) preferences[setup] = display;
    json rects = json::object();
    for (const auto& [id, rect] : s.frameRectByRatio) rects[id] = rectJson(rect);
    json origins = json::object();
    for (const auto& [display, origin] : s.pipWindowOriginByDisplay) origins[display] = pointJson(origin);
    json letters = json::object();
    for (const auto& [id, letter] : s.hotkeyLetters) letters[id] = letter;
    return {
        {"selectedDisplay", s.selectedDisplay},
        {"selectedAspectRatioId", s.selectedAspectRatioId},
        {"displaySetupPreferences", std::move(preferences)},
        {"customWidth", s.customWidth},
        {"customHeight", s.customHeight},
        {"useCustomSize", s.useCustomSize},
        {"lockRatioByRatioJSON", s.lockRatioByRatioJSON},
        {"showFrame", s.showFrame},
        {"frameColor", colorJson(s.frameColor)},
        {"frameOpacity", s.frameOpacity},
        {"frameRectByRatio", std::move(rects)},
        {"showOverlay", s.showOverlay},
        {"overlayColor", colorJson(s.overlayColor)},
        {"captureCursor", s.captureCursor},
        {"captureMouseClicks", s.captureMouseClicks},
        {"captureFPS", s.captureFPS},
        {"cameraOutputQuality", s.cameraOutputQuality},
        {"showKeystrokes", s.showKeystrokes},
        {"blurContent", s.blurContent},
        {"blurSpecificApps", s.blurSpecificApps},
        {"blurredAppsJSON", s.blurredAppsJSON},
        {"customBlurRulesJSON", s.customBlurRulesJSON},
        {"excludeAppsFromMirroring", s.excludeAppsFromMirroring},
        {"excludedAppsJSON", s.excludedAppsJSON},
        {"customExcludeRulesJSON", s.customExcludeRulesJSON},
        {"insetInPixels", s.insetInPixels},
        {"hideTitleBar", s.hideTitleBar},
        {"hidePreviewWindow", s.hidePreviewWindow},
        {"autoFollowActiveWindow", s.autoFollowActiveWindow},
        {"previewWindowTitle", s.previewWindowTitle},
        {"usePreviewScale1x1", s.usePreviewScale1x1},
        {"lockFrame", s.lockFrame},
        {"showPipWindow", s.showPipWindow},
        {"pipWindowWidth", s.pipWindowWidth},
        {"pipWindowOriginByDisplay", std::move(origins)},
        {"virtualCameraEnabled", s.virtualCameraEnabled},
        {"darkModePreference", s.darkModePreference},
        {"drawingColor", colorJson(s.drawingColor)},
        {"strokeWidth", s.strokeWidth},
        {"textFontSize", s.textFontSize},
        {"showToolbar", s.showToolbar},
        {"accentColor", s.accentColor},
        {"customAccentColor", colorJson(s.customAccentColor)},
        {"toolbarPosition", s.toolbarPosition},
        {"toolbarSize", s.toolbarSize},
        {"selectedLanguage", s.selectedLanguage},
        {"isDisplaysSectionExpanded", s.isDisplaysSectionExpanded},
        {"isRatiosSectionExpanded", s.isRatiosSectionExpanded},
        {"isDimensionsSectionExpanded", s.isDimensionsSectionExpanded},
        {"isOptionsSectionExpanded", s.isOptionsSectionExpanded},
        {"hotkeyLetters", std::move(letters)},
        {"savedRatiosJSON", s.savedRatiosJSON},
        {"useCommandKey", s.useCommandKey},
        {"useOptionKey", s.useOptionKey},
        {"useControlKey", s.useControlKey},
        {"useShiftKey", s.useShiftKey},
        {"launchAtLogin", s.launchAtLogin},
        {"lastUsedTimerInterval", s.lastUsedTimerInterval},
    };
}

std::optional<std::string> encode(const ExportableSettings& settings, std::string* failedKey) {
    return write(toJson(settings), failedKey);
}

std::string encodeLockRatioByRatio(const std::map<std::string, bool>& locks) {
    json object = json::object();
    for (const auto& [id, locked] : locks) object[id] = locked;
    return object.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<std::map<std::string, bool>> decodeLockRatioByRatio(std::string_view text) {
    const json object = json::parse(text, nullptr, false);
    if (object.is_discarded() || !object.is_object()) return std::nullopt;
    std::map<std::string, bool> locks;
    for (const auto& [id, value] : object.items()) {
        if (!value.is_boolean()) return std::nullopt;
        locks.emplace(id, value.get<bool>());
    }
    return locks;
}

std::optional<json> parseDocument(std::string_view text, ParseFailure* failure) {
    json document = json::parse(withOverflowingNumbersAsNull(text), nullptr, false);
    if (document.is_discarded()) {
        if (failure) *failure = ParseFailure::notJSON;
        return std::nullopt;
    }
    if (document.is_array()) return json::object();
    if (!document.is_object()) {
        if (failure) *failure = ParseFailure::notAnObject;
        return std::nullopt;
    }
    return document;
}

std::optional<double> finiteNumber(const json& value) {
    if (!value.is_number()) return std::nullopt;
    const double number = value.get<double>();
    if (!std::isfinite(number)) return std::nullopt;
    return number;
}

std::optional<DisplayID> displayNumber(const json& value) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > std::numeric_limits<DisplayID>::max()) return std::nullopt;
        return static_cast<DisplayID>(number);
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number < 0 || number > std::int64_t{std::numeric_limits<DisplayID>::max()}) return std::nullopt;
        return static_cast<DisplayID>(number);
    }
    const auto number = finiteNumber(value);
    if (!number || std::trunc(*number) != *number || *number < 0 || *number > std::numeric_limits<DisplayID>::max())
        return std::nullopt;
    return static_cast<DisplayID>(*number);
}

std::optional<int> truncatedInt(const json& value) {
    if (value.is_number_integer() || value.is_number_unsigned()) {
        // Compared as integers: a 64-bit value is not exact as a double.
        if (value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t{std::numeric_limits<int>::max()})
            return std::nullopt;
        const auto number = value.get<std::int64_t>();
        if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) return std::nullopt;
        return static_cast<int>(number);
    }
    const auto number = finiteNumber(value);
    if (!number) return std::nullopt;
    const double whole = std::trunc(*number);
    if (whole < std::numeric_limits<int>::min() || whole > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(whole);
}

std::optional<Color> colorFromDictionary(const json& value) {
    if (!isNumberObject(value)) return std::nullopt;
    return Color{memberOr(value, "red", 0), memberOr(value, "green", 0), memberOr(value, "blue", 0), memberOr(value, "alpha", 1)};
}

std::optional<RectD> rectFromDictionary(const json& value) {
    if (!isNumberObject(value)) return std::nullopt;
    return RectD{memberOr(value, "x", 0), memberOr(value, "y", 0), memberOr(value, "width", 0), memberOr(value, "height", 0)};
}

std::optional<PointD> pointFromDictionary(const json& value) {
    if (!isNumberObject(value)) return std::nullopt;
    return PointD{memberOr(value, "x", 0), memberOr(value, "y", 0)};
}

std::optional<DisplayID> displayNumberFromKey(std::string_view key) {
    bool negative = false;
    if (!key.empty() && (key.front() == '+' || key.front() == '-')) {
        negative = key.front() == '-';
        key.remove_prefix(1);
    }
    if (key.empty() || !std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    DisplayID number = 0;
    const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), number);
    if (error != std::errc() || end != key.data() + key.size()) return std::nullopt;
    if (negative && number != 0) return std::nullopt;
    return number;
}

std::string suggestedExportFileName(const QDateTime& time) {
    // QDateTime's own formatting: the C locale's digits and the Gregorian calendar.
    return "orvessa_settings_" + time.toString(QStringLiteral("yyyy_MM_dd_HH_mm_ss")).toStdString() + ".json";
}

} // namespace orvessa::settingsfile
