#pragma once
// Applications chosen for blurring or exclusion, and the window-title rules that narrow either to
// the matching windows. Each pair is two distinct types of the same shape.
#include "Uuid.h"

#include <string>

namespace orvessa {

// An application by its id; equal (and hashed) by identifier alone, whatever `enabled` says.
template <class Kind>
struct AppEntry {
    std::string id;
    std::string identifier;
    bool enabled = true;

    AppEntry(std::string identifier, bool enabled) : id(identifier), identifier(std::move(identifier)), enabled(enabled) {}
    bool operator==(const AppEntry& other) const { return identifier == other.identifier; }
};

// Whether `title` contains `pattern`, both lower-cased unless case matters. An empty pattern
// matches every title.
bool titleMatches(const std::string& title, const std::string& pattern, bool isCaseSensitive);

template <class Kind>
struct TitleRule {
    Uuid id;
    std::string appBundleIdentifier;
    std::string titlePattern;
    bool isCaseSensitive = false;
    bool enabled = true;

    bool operator==(const TitleRule&) const = default;
    bool matches(const std::string& windowTitle) const { return titleMatches(windowTitle, titlePattern, isCaseSensitive); }
};

struct BlurKind {};
struct ExcludeKind {};

using BlurredApp = AppEntry<BlurKind>;
using ExcludedApp = AppEntry<ExcludeKind>;
using CustomBlurRule = TitleRule<BlurKind>;
using CustomExcludeRule = TitleRule<ExcludeKind>;

} // namespace orvessa

template <class Kind>
struct std::hash<orvessa::AppEntry<Kind>> {
    std::size_t operator()(const orvessa::AppEntry<Kind>& app) const { return std::hash<std::string>()(app.identifier); }
};
