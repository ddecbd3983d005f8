// Saving every setting (debounced, or at once at quit) and the single load at start, key by key
// with its check and fallback.
#include "AppState.h"
#include "AppStateCoding.h"

#include "models/RecordCoding.h"
#include "platform/foundation/DefaultsStore.h"
#include "platform/foundation/Scheduler.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace orvessa {
namespace {
using json = nlohmann::json;

constexpr double kSaveDelay = 0.5;

std::string_view textOf(const DefaultsData& data) {
    return {reinterpret_cast<const char*>(data.data()), data.size()};
}

DefaultsData dataOf(const std::string& text) { return DefaultsData(text.begin(), text.end()); }

// A stored JSON list: every element that decodes; the empty list when there is none.
template <class T>
std::vector<T> loadList(const DefaultsStore& store, const char* key) {
    auto data = store.dataForKey(key);
    if (!data) return {};
    auto list = coding::decodeListDroppingBad<T>(textOf(*data));
    return list ? std::move(*list) : std::vector<T>{};
}

template <class T>
void saveList(DefaultsStore& store, const char* key, const std::vector<T>& records) {
    store.set(key, dataOf(coding::encodeList(records)));
}

// A stored JSON object, or nothing.
std::optional<json> loadObject(const DefaultsStore& store, const char* key) {
    auto data = store.dataForKey(key);
    if (!data) return std::nullopt;
    json object = json::parse(textOf(*data), nullptr, false);
    if (object.is_discarded() || !object.is_object()) return std::nullopt;
    return object;
}

template <class E>
E loadRaw(const DefaultsStore& store, const char* key, E fallback) {
    auto text = store.stringForKey(key);
    if (!text) return fallback;
    return fromRawValue<E>(*text).value_or(fallback);
}

// Doubles are written only while finite; a non-finite value leaves the stored one.
void saveDouble(DefaultsStore& store, const char* key, double value) {
    if (std::isfinite(value)) store.setDouble(key, value);
}

void saveColor(DefaultsStore& store, const char* key, const Color& color) {
    if (std::isfinite(color.red) && std::isfinite(color.green) && std::isfinite(color.blue) &&
        std::isfinite(color.alpha))
        store.set(key, color.archived());
}

std::optional<Color> loadColor(const DefaultsStore& store, const char* key) {
    auto archived = store.colorForKey(key);
    if (!archived) return std::nullopt;
    return Color::fromArchived(*archived);
}

// An integer setting: its value when the key exists and reads as an integer of the type.
template <class T>
std::optional<T> loadInteger(const DefaultsStore& store, const char* key) {
    auto value = store.integerValue(key);
    if (!value) return std::nullopt;
    return exactInteger<T>(DefaultsValue(*value));
}

// A number object as a display id.
std::optional<DisplayID> loadDisplayID(const DefaultsStore& store, const char* key) {
    auto value = store.object(key);
    if (!value) return std::nullopt;
    return exactInteger<DisplayID>(*value);
}

// A whole decimal number that fits a display id ("12"; not "+12", " 12" or "12a").
std::optional<DisplayID> parseDisplayID(const std::string& text) {
    DisplayID id = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, id);
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return id;
}

// A point as "{x, y}", with the shortest digits that read back exactly.
std::string pointText(PointD point) {
    auto number = [](double value) {
        char buffer[32];
        auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
        return ec == std::errc() ? std::string(buffer, ptr) : std::string("0");
    };
    // Appended piece by piece: chained + on strings trips a false -Wrestrict in release builds.
    std::string text(1, '{');
    text.append(number(point.x)).append(", ").append(number(point.y)).push_back('}');
    return text;
}

// The first two numbers of a point text; a missing one is 0.
PointD pointFromText(const std::string& text) {
    double numbers[2] = {0, 0};
    int found = 0;
    const char* p = text.c_str();
    const char* end = p + text.size();
    while (p < end && found < 2) {
        if (std::isdigit(static_cast<unsigned char>(*p)) || *p == '-' || *p == '.' || *p == '+') {
            const char* start = *p == '+' ? p + 1 : p;
            double value = 0;
            auto [ptr, ec] = std::from_chars(start, end, value);
            if (ec == std::errc() && ptr != start) {
                if (std::isfinite(value)) numbers[found] = value;
                ++found;
                p = ptr;
                continue;
            }
        }
        ++p;
    }
    return {numbers[0], numbers[1]};
}
} // namespace

void AppState::saveSettings() {
    if (saveSettingsTimer) saveSettingsTimer->invalidate();
    hasPendingSave = true;
    saveSettingsTimer = Timer::scheduled(kSaveDelay, false, [this](Timer&) { performSaveSettings(); });
}

void AppState::saveSettingsImmediately() {
    if (saveSettingsTimer) saveSettingsTimer->invalidate();
    hasPendingSave = true;
    performSaveSettings();
}

void AppState::performSaveSettings() {
    if (!hasPendingSave) return;
    hasPendingSave = false;

    DefaultsStore& s = store_;
    DefaultsStore::Batch batch(s); // one file write for all keys
    s.set(kSelectedDisplayKey, std::int64_t{selectedDisplay.get()});
    s.setString(kSelectedAspectRatioNameKey, selectedAspectRatio.get().id);
    s.setString(kCustomWidthKey, customWidth.get());
    s.setString(kCustomHeightKey, customHeight.get());
    s.setBool(kUseCustomSizeKey, useCustomSize.get());
    json locks = json::object();
    for (const auto& [id, locked] : lockRatioByRatio.get()) locks[id] = locked;
    s.set(kLockRatioByRatioKey, dataOf(locks.dump(-1, ' ', false, json::error_handler_t::replace)));
    s.setBool(kShowFrameKey, showFrame.get());
    saveColor(s, kFrameColorKey, frameColor.get());
    saveColor(s, kOverlayColorKey, overlayColor.get());
    s.setBool(kShowOverlayKey, showOverlay.get());
    s.setBool(kLaunchAtLoginKey, launchAtLogin.get());
    s.setBool(kCaptureCursorKey, captureCursor.get());
    s.setBool(kCaptureMouseClicksKey, captureMouseClicks.get());
    s.setBool(kShowKeystrokesKey, showKeystrokes.get());
    DefaultsDictionary letters;
    for (const auto& [id, letter] : hotkeyLetters.get()) letters.emplace(id, letter);
    s.set(kHotkeyLetterKey, std::move(letters));
    s.setBool(kBlurContentKey, blurContent.get());
    s.setBool(kBlurSpecificAppsKey, blurSpecificApps.get());
    saveList(s, kBlurredAppsKey, blurredApps.get());
    saveList(s, kCustomBlurRulesKey, customBlurRules.get());
    s.setBool(kExcludeAppsFromMirroringKey, excludeAppsFromMirroring.get());
    saveList(s, kExcludedAppsKey, excludedApps.get());
    saveList(s, kCustomExcludeRulesKey, customExcludeRules.get());
    saveDouble(s, kInsetInPixelsKey, insetInPixels.get());
    saveDouble(s, kFrameOpacityKey, frameOpacity.get());
    s.setString(kSelectedLanguageKey, selectedLanguage.get());
    s.setBool(kHideTitleBarKey, hideTitleBar.get());
    s.setBool(kHidePreviewWindowKey, hidePreviewWindow.get());
    s.setBool(kAutoFollowActiveWindowKey, autoFollowActiveWindow.get());
    s.setString(kPreviewWindowTitleKey, previewWindowTitle.get());
    s.setString(kDarkModePreferenceKey, std::string(rawValue(darkModePreference.get())));
    saveColor(s, kDrawingColorKey, drawingColor.get());
    s.setInteger(kStrokeWidthKey, strokeWidth.get());
    s.setInteger(kTextFontSizeKey, textFontSize.get());
    if (lastDrawModeIndex.get()) s.setInteger(kLastDrawModeIndexKey, *lastDrawModeIndex.get());
    else s.removeObject(kLastDrawModeIndexKey);
    s.setBool(kShowToolbarKey, showToolbar.get());
    s.setBool(kIsDisplaysSectionExpandedKey, isDisplaysSectionExpanded.get());
    s.setBool(kIsRatiosSectionExpandedKey, isRatiosSectionExpanded.get());
    saveList(s, kSavedRatiosKey, savedRatios.get());
    s.setBool(kIsDimensionsSectionExpandedKey, isDimensionsSectionExpanded.get());
    s.setBool(kIsOptionsSectionExpandedKey, isOptionsSectionExpanded.get());
    s.setInteger(kCaptureFPSKey, rawValue(captureFPS.get()));
    s.setString(kCameraOutputQualityKey, std::string(rawValue(cameraOutputQuality.get())));
    saveDouble(s, kLastUsedTimerIntervalKey, lastUsedTimerInterval.get());
    s.setString(kToolbarPositionKey, std::string(rawValue(toolbarPosition.get())));
    s.setString(kToolbarSizeKey, std::string(rawValue(toolbarSize.get())));
    s.setBool(kUsePreviewScale1x1Key, usePreviewScale1x1.get());
    s.setBool(kLockFrameKey, lockFrame.get());
    s.setBool(kShowPipWindowKey, showPipWindow.get());
    saveDouble(s, kPipWindowWidthKey, pipWindowWidth.get());
    s.setBool(kVirtualCameraEnabledKey, virtualCameraEnabled.get());
    s.setBool(kUseCommandKeyKey, useCommandKey.get());
    s.setBool(kUseOptionKeyKey, useOptionKey.get());
    s.setBool(kUseControlKeyKey, useControlKey.get());
    s.setBool(kUseShiftKeyKey, useShiftKey.get());
    writeFrameRects();

    if (lastSelectedDisplayID) s.set(kLastSelectedDisplayKey, std::int64_t{*lastSelectedDisplayID});
    if (pipWindowOriginByDisplay.empty()) {
        s.removeObject(kPipWindowOriginKey);
    } else {
        json origins = json::object();
        for (const auto& [display, origin] : pipWindowOriginByDisplay)
            if (std::isfinite(origin.x) && std::isfinite(origin.y)) origins[std::to_string(display)] = pointText(origin);
        s.set(kPipWindowOriginKey, dataOf(origins.dump()));
    }
    DefaultsDictionary preferences;
    for (const auto& [setup, display] : displaySetupPreferences) preferences.emplace(setup, std::int64_t{display});
    s.set(kDisplaySetupPreferencesKey, std::move(preferences));
}

// While there is a frame: its fractions of the selected display under the selected ratio, the
// whole map, and the rectangle itself in points. Without one, both stored keys stay as they are.
void AppState::writeFrameRects() {
    if (!frameRect.get()) return;
    const RectL rect = *frameRect.get();
    storeFrameRectForSelectedRatio();
    store_.set(kFrameRectByRatioKey, appstate::archived(frameRectByRatio.get()));
    if (appstate::isFinite(rect)) store_.set("frameRect", appstate::archived(rect));
}

void AppState::loadSettings() {
    const DefaultsStore& s = store_;
    launchAtLogin = s.boolForKey(kLaunchAtLoginKey);
    captureCursor = s.boolForKey(kCaptureCursorKey);
    blurContent = s.boolForKey(kBlurContentKey);
    blurSpecificApps = s.boolForKey(kBlurSpecificAppsKey);
    blurredApps = loadList<BlurredApp>(s, kBlurredAppsKey);
    customBlurRules = loadList<CustomBlurRule>(s, kCustomBlurRulesKey);
    excludeAppsFromMirroring = s.boolForKey(kExcludeAppsFromMirroringKey);
    excludedApps = loadList<ExcludedApp>(s, kExcludedAppsKey);
    customExcludeRules = loadList<CustomExcludeRule>(s, kCustomExcludeRulesKey);
    captureMouseClicks = s.boolForKey(kCaptureMouseClicksKey);
    showKeystrokes = s.boolForKey(kShowKeystrokesKey);
    // A negative inset would widen the capture beyond the frame.
    insetInPixels = std::max(0.0, s.doubleForKey(kInsetInPixelsKey));
    hideTitleBar = s.boolForKey(kHideTitleBarKey);
    hidePreviewWindow = s.boolForKey(kHidePreviewWindowKey);
    autoFollowActiveWindow = s.boolForKey(kAutoFollowActiveWindowKey);
    lockFrame = s.boolForKey(kLockFrameKey);
    showPipWindow = s.boolForKey(kShowPipWindowKey);
    const double pipWidth = s.doubleForKey(kPipWindowWidthKey);
    pipWindowWidth = pipWidth == 0 ? 320.0 : pipWidth;
    virtualCameraEnabled = s.boolForKey(kVirtualCameraEnabledKey);
    if (auto origins = loadObject(s, kPipWindowOriginKey)) {
        std::map<DisplayID, PointD> loaded;
        for (const auto& [name, value] : origins->items()) {
            auto display = parseDisplayID(name);
            if (display && value.is_string()) loaded[*display] = pointFromText(value.get<std::string>());
        }
        pipWindowOriginByDisplay = std::move(loaded);
    }
    previewWindowTitle = s.stringForKey(kPreviewWindowTitleKey).value_or("Orvessa");
    darkModePreference = loadRaw(s, kDarkModePreferenceKey, DarkModePreference::system);
    // The stored number itself: a text "60" is no frame rate.
    std::optional<CaptureFPS> fps;
    if (auto value = s.object(kCaptureFPSKey))
        if (auto rate = exactInteger<int>(*value)) fps = fromRawValue<CaptureFPS>(*rate);
    captureFPS = fps.value_or(CaptureFPS::fps30);
    cameraOutputQuality = loadRaw(s, kCameraOutputQualityKey, CameraOutputQuality::balanced);
    if (auto color = loadColor(s, kDrawingColorKey)) drawingColor = *color;
    strokeWidth = loadInteger<int>(s, kStrokeWidthKey).value_or(1);
    textFontSize = loadInteger<int>(s, kTextFontSizeKey).value_or(2);
    auto drawMode = s.object(kLastDrawModeIndexKey);
    lastDrawModeIndex = drawMode ? exactInteger<int>(*drawMode) : std::nullopt;
    if (auto table = s.dictionaryForKey(kHotkeyLetterKey)) {
        // An entry that is not a text drops only itself.
        std::map<std::string, std::string> letters;
        for (const auto& [id, value] : *table)
            if (const auto* letter = value.get<std::string>()) letters.emplace(id, *letter);
        hotkeyLetters = std::move(letters);
    }
    loadSelectedDisplay();
    savedRatios = loadList<SavedRatio>(s, kSavedRatiosKey);
    loadSelectedRatio();
    showOverlay = s.boolForKey(kShowOverlayKey);
    showFrame = s.boolForKey(kShowFrameKey);
    if (auto color = loadColor(s, kFrameColorKey)) frameColor = *color;
    if (auto color = loadColor(s, kOverlayColorKey)) overlayColor = *color;
    loadFrameRects();
    const double opacity = s.doubleForKey(kFrameOpacityKey);
    frameOpacity = opacity == 0 ? 1.0 : opacity;
    toolbarSize = loadRaw(s, kToolbarSizeKey, ToolbarSize::medium);
    if (showFrame.get()) createFrameOverlay();
    useCommandKey = s.boolForKey(kUseCommandKeyKey);
    useOptionKey = s.boolForKey(kUseOptionKeyKey);
    useControlKey = s.boolForKey(kUseControlKeyKey);
    useShiftKey = s.boolForKey(kUseShiftKeyKey);
    std::map<std::string, bool> locks;
    if (auto stored = loadObject(s, kLockRatioByRatioKey))
        for (const auto& [id, value] : stored->items())
            if (value.is_boolean()) locks.emplace(id, value.get<bool>());
    lockRatioByRatio = std::move(locks);
    selectedLanguage = s.stringForKey(kSelectedLanguageKey).value_or("en");
    showToolbar = s.boolForKey(kShowToolbarKey);
    isDisplaysSectionExpanded = s.boolForKey(kIsDisplaysSectionExpandedKey);
    isRatiosSectionExpanded = s.boolForKey(kIsRatiosSectionExpandedKey);
    isDimensionsSectionExpanded = s.boolForKey(kIsDimensionsSectionExpandedKey);
    isOptionsSectionExpanded = s.boolForKey(kIsOptionsSectionExpandedKey);
    const double timerInterval = s.doubleForKey(kLastUsedTimerIntervalKey);
    lastUsedTimerInterval = timerInterval > 0 ? timerInterval : 60.0;
    toolbarPosition = loadRaw(s, kToolbarPositionKey, ToolbarPosition::bottom);
    usePreviewScale1x1 = s.boolForKey(kUsePreviewScale1x1Key);
}

// The stored display when it is connected; then the preference of the current set of displays,
// which wins.
void AppState::loadSelectedDisplay() {
    const auto& available = availableDisplays.get();
    auto isAvailable = [&](DisplayID id) { return std::find(available.begin(), available.end(), id) != available.end(); };
    if (auto stored = loadDisplayID(store_, kSelectedDisplayKey); stored && isAvailable(*stored)) selectedDisplay = *stored;
    lastSelectedDisplayID = loadDisplayID(store_, kLastSelectedDisplayKey);
    if (auto table = store_.dictionaryForKey(kDisplaySetupPreferencesKey)) {
        // An entry whose value is no display id drops only itself.
        std::map<std::string, DisplayID> preferences;
        for (const auto& [setup, value] : *table)
            if (auto display = exactInteger<DisplayID>(value)) preferences.emplace(setup, *display);
        displaySetupPreferences = std::move(preferences);
    }
    if (auto preferred = preferredDisplayForCurrentSetup(); preferred && *preferred != selectedDisplay.get())
        selectedDisplay = *preferred;
}

void AppState::loadSelectedRatio() {
    if (auto id = store_.stringForKey(kSelectedAspectRatioNameKey)) {
        const auto& saved = savedRatios.get();
        const AspectRatio* preset = AspectRatio::preset(*id);
        auto own = std::find_if(saved.begin(), saved.end(), [&](const SavedRatio& r) { return r.id == *id; });
        if (preset) {
            selectedAspectRatio = *preset;
            useCustomSize = preset->id == "Custom";
        } else if (own != saved.end()) {
            selectedAspectRatio = own->toAspectRatio();
            useCustomSize = false;
        }
    }
    if (auto width = store_.stringForKey(kCustomWidthKey)) customWidth = *width;
    if (auto height = store_.stringForKey(kCustomHeightKey)) customHeight = *height;
    if (selectedAspectRatio.get().id != "Custom") useCustomSize = store_.boolForKey(kUseCustomSizeKey);
}

// The selected ratio's stored fractions, else the old single rectangle in points (which then
// gives the ratio its first entry).
void AppState::loadFrameRects() {
    const std::string ratio = selectedAspectRatio.get().id;
    if (auto stored = store_.rectMapForKey(kFrameRectByRatioKey)) {
        frameRectByRatio = migrateFrameRectsToRelativeCoordinates(appstate::fromArchived(*stored));
        auto entry = frameRectByRatio.get().find(ratio);
        if (entry != frameRectByRatio.get().end()) {
            frameRect = relativeToAbsoluteRect(entry->second, selectedDisplay.get());
            return;
        }
    }
    auto stored = store_.rectForKey("frameRect");
    if (!stored) return;
    const RectL rect(appstate::fromArchived(*stored));
    if (auto relative = absoluteToRelativeRect(rect, selectedDisplay.get())) {
        auto rects = frameRectByRatio.get();
        rects.insert_or_assign(ratio, *relative);
        frameRectByRatio = std::move(rects);
    }
    frameRect = rect;
}

} // namespace orvessa
