#include "RecordCoding.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace orvessa::coding {
namespace {
using json = nlohmann::json;

const json* member(const json& object, const char* name) {
    auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> text(const json& object, const char* name) {
    const json* value = member(object, name);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::optional<bool> flag(const json& object, const char* name) {
    const json* value = member(object, name);
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

// A JSON number with an integral value (16 and 16.0 read as 16; 16.5 and "16" fail).
std::optional<std::int64_t> integer(const json& object, const char* name) {
    const json* value = member(object, name);
    if (!value) return std::nullopt;
    if (value->is_number_integer()) return value->get<std::int64_t>();
    if (value->is_number_unsigned()) {
        const auto u = value->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (value->is_number_float()) {
        const double d = value->get<double>();
        if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) >= 9.2e18) return std::nullopt;
        return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

template <class Kind>
json appJson(const AppEntry<Kind>& app) {
    return json{{"identifier", app.identifier}, {"enabled", app.enabled}};
}

template <class Kind>
std::optional<AppEntry<Kind>> appFromJson(const json& object) {
    if (!object.is_object()) return std::nullopt;
    auto identifier = text(object, "identifier");
    auto enabled = flag(object, "enabled");
    if (!identifier || !enabled) return std::nullopt;
    return AppEntry<Kind>(*identifier, *enabled);
}

template <class Kind>
json ruleJson(const TitleRule<Kind>& rule) {
    return json{{"id", rule.id.text()},
                {"appBundleIdentifier", rule.appBundleIdentifier},
                {"titlePattern", rule.titlePattern},
                {"isCaseSensitive", rule.isCaseSensitive},
                {"enabled", rule.enabled}};
}

template <class Kind>
std::optional<TitleRule<Kind>> ruleFromJson(const json& object) {
    if (!object.is_object()) return std::nullopt;
    auto idText = text(object, "id");
    auto id = idText ? Uuid::parse(*idText) : std::nullopt;
    auto app = text(object, "appBundleIdentifier");
    auto pattern = text(object, "titlePattern");
    auto caseSensitive = flag(object, "isCaseSensitive");
    auto enabled = flag(object, "enabled");
    if (!id || !app || !pattern || !caseSensitive || !enabled) return std::nullopt;
    return TitleRule<Kind>{*id, *app, *pattern, *caseSensitive, *enabled};
}
} // namespace

template <>
json toJson(const SavedRatio& ratio) {
    return json{{"id", ratio.id}, {"name", ratio.name}, {"width", ratio.width}, {"height", ratio.height}};
}
template <>
std::optional<SavedRatio> fromJson(const json& object) {
    if (!object.is_object()) return std::nullopt;
    auto id = text(object, "id");
    auto name = text(object, "name");
    auto width = integer(object, "width");
    auto height = integer(object, "height");
    if (!id || !name || !width || !height) return std::nullopt;
    return SavedRatio{*id, *name, *width, *height};
}

template <> json toJson(const BlurredApp& app) { return appJson(app); }
template <> json toJson(const ExcludedApp& app) { return appJson(app); }
template <> json toJson(const CustomBlurRule& rule) { return ruleJson(rule); }
template <> json toJson(const CustomExcludeRule& rule) { return ruleJson(rule); }
template <> std::optional<BlurredApp> fromJson(const json& object) { return appFromJson<BlurKind>(object); }
template <> std::optional<ExcludedApp> fromJson(const json& object) { return appFromJson<ExcludeKind>(object); }
template <> std::optional<CustomBlurRule> fromJson(const json& object) { return ruleFromJson<BlurKind>(object); }
template <> std::optional<CustomExcludeRule> fromJson(const json& object) { return ruleFromJson<ExcludeKind>(object); }

template <> json toJson(const ToolbarPosition& position) { return json(std::string(rawValue(position))); }
template <>
std::optional<ToolbarPosition> fromJson(const json& value) {
    if (!value.is_string()) return std::nullopt;
    return fromRawValue<ToolbarPosition>(value.get_ref<const std::string&>());
}

template <class T>
std::string encodeList(const std::vector<T>& records) {
    json array = json::array();
    for (const auto& record : records) array.push_back(toJson(record));
    return array.dump(-1, ' ', false, json::error_handler_t::replace);
}

template <class T>
std::optional<std::vector<T>> decodeList(std::string_view text) {
    const json array = json::parse(text, nullptr, false);
    if (array.is_discarded() || !array.is_array()) return std::nullopt;
    std::vector<T> records;
    for (const auto& element : array) {
        auto record = fromJson<T>(element);
        if (!record) return std::nullopt;
        records.push_back(std::move(*record));
    }
    return records;
}

template <class T>
std::optional<std::vector<T>> decodeListDroppingBad(std::string_view text) {
    const json array = json::parse(text, nullptr, false);
    if (array.is_discarded() || !array.is_array()) return std::nullopt;
    std::vector<T> records;
    for (const auto& element : array)
        if (auto record = fromJson<T>(element)) records.push_back(std::move(*record));
    return records;
}

#define ORVESSA_RECORD_LISTS(T)                                                                          \
    template std::string encodeList<T>(const std::vector<T>&);                                           \
    template std::optional<std::vector<T>> decodeList<T>(std::string_view);                               \
    template std::optional<std::vector<T>> decodeListDroppingBad<T>(std::string_view);
ORVESSA_RECORD_LISTS(SavedRatio)
ORVESSA_RECORD_LISTS(BlurredApp)
ORVESSA_RECORD_LISTS(ExcludedApp)
ORVESSA_RECORD_LISTS(CustomBlurRule)
ORVESSA_RECORD_LISTS(CustomExcludeRule)
#undef ORVESSA_RECORD_LISTS

} // namespace orvessa::coding
