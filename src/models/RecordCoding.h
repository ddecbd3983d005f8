#pragma once
// JSON forms of the stored records (saved ratios, app entries, title rules), strict on reading:
// a required member that is missing, null or of another type fails the record.
#include "AppRules.h"
#include "AspectRatio.h"
#include "ToolbarTypes.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvessa::coding {

// One record. T is SavedRatio, BlurredApp, ExcludedApp, CustomBlurRule or CustomExcludeRule, or
// ToolbarPosition (a JSON string holding its raw value).
template <class T>
nlohmann::json toJson(const T& record);
template <class T>
std::optional<T> fromJson(const nlohmann::json& object);

// A list as compact JSON array text.
template <class T>
std::string encodeList(const std::vector<T>& records);
// The whole list, or nothing when the text is no array or any element fails.
template <class T>
std::optional<std::vector<T>> decodeList(std::string_view text);
// Every element that decodes; nothing only when the text is no JSON array at all.
template <class T>
std::optional<std::vector<T>> decodeListDroppingBad(std::string_view text);

} // namespace orvessa::coding
