#include "SettingsManager.h"

#include "models/Localization.h"
#include "services/appearance/AccentColorManager.h"
#include "services/notifications/NotificationManager.h"
#include "services/toolbar/Toolbar.h"

#include "models/RecordCoding.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Scheduler.h"
#include "platform/foundation/SmallFile.h"
#include "state/AlertPresenter.h"
#include "state/AppState.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>

namespace orvessa {
namespace {
using json = nlohmann::json;

// The member `key` of the document, when present.
const json* member(const json& document, const char* key) {
    auto it = document.find(key);
    return it == document.end() ? nullptr : &*it;
}

std::optional<bool> flagOf(const json& document, const char* key) {
    const json* value = member(document, key);
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

std::optional<std::string> textOf(const json& document, const char* key) {
    const json* value = member(document, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::optional<double> numberOf(const json& document, const char* key) {
    const json* value = member(document, key);
    return value ? settingsfile::finiteNumber(*value) : std::nullopt;
}

void applyFlag(Published<bool>& property, const json& document, const char* key) {
    if (auto value = flagOf(document, key)) property = *value;
}

template <class T>
void applyRaw(Published<T>& property, const json& document, const char* key) {
    if (auto text = textOf(document, key))
        if (auto value = fromRawValue<T>(*text)) property = *value;
}

void applyColor(Published<Color>& property, const json& document, const char* key) {
    if (const json* value = member(document, key))
        if (auto color = settingsfile::colorFromDictionary(*value)) property = *color;
}

// A list text that decodes as a whole replaces the list.
template <class T>
void applyList(Published<std::vector<T>>& property, const json& document, const char* key) {
    if (auto text = textOf(document, key))
        if (auto list = coding::decodeList<T>(*text)) property = std::move(*list);
}

// Each entry through `convert`; one that fails makes the whole map nothing.
template <class Value, class Convert>
std::optional<std::map<std::string, Value>> mapOf(const json& document, const char* key, Convert convert) {
    const json* object = member(document, key);
    if (!object || !object->is_object()) return std::nullopt;
    std::map<std::string, Value> result;
    for (const auto& [name, value] : object->items()) {
        auto converted = convert(value);
        if (!converted) return std::nullopt;
        result.emplace(name, std::move(*converted));
    }
    return result;
}

std::string text(const AppState& state, const char* key, const char* english) {
    return state.localization().localizedString(key, english);
}

std::string text(const AppState& state, const char* key, const char* english, const std::vector<std::string>& arguments) {
    return fillPlaceholders(text(state, key, english), arguments);
}

// The whole file, or nothing with the description of why not. Only a regular file is opened: a
// device or FIFO behind the chosen name is refused without being opened.
std::optional<std::string> readSettingsFile(const AppState& state, const std::string& path, std::string* problem) {
    SmallFile file = SmallFile::read(path, SettingsManager::kMaxImportSize);
    switch (file.status) {
    case SmallFile::Status::read: return std::move(file.bytes);
    case SmallFile::Status::notRegular:
        *problem = text(state, "settings_file_not_regular", "\"%@\" is not a regular file.", {path});
        break;
    case SmallFile::Status::tooLarge:
        *problem = text(state, "settings_file_too_large", "The file \"%@\" is larger than 4 MiB.", {path});
        break;
    case SmallFile::Status::cannotOpen:
    case SmallFile::Status::readFailed:
        *problem = text(state, "settings_file_unreadable", "The file \"%@\" could not be read: %@", {path, std::strerror(file.error)});
        break;
    }
    return std::nullopt;
}

} // namespace

SettingsManager& SettingsManager::shared() {
    static SettingsManager manager;
    return manager;
}

SettingsManager::SettingsManager(SettingsManagerServices services) : services_(std::move(services)) {}

AccentColorManager& SettingsManager::accentColors() const {
    return services_.accentColors ? *services_.accentColors : AccentColorManager::shared();
}

NotificationManager& SettingsManager::notifications() const {
    return services_.notifications ? *services_.notifications : NotificationManager::shared();
}

void SettingsManager::showFailure(AppState& state, const char* titleKey, const char* titleDefault,
                                  const std::string& description) {
    AlertContent alert{text(state, titleKey, titleDefault), description, {text(state, "ok", "OK")}};
    AlertPresenter* presenter = state.alertPresenter();
    MainQueue::async([presenter, alert] {
        if (presenter) presenter->show(alert);
        else printLine(alert.messageText + ": " + alert.informativeText);
    });
}

ExportableSettings SettingsManager::createExportableSettings(const AppState& state) const {
    ExportableSettings s;
    s.selectedDisplay = state.selectedDisplay.get();
    s.selectedAspectRatioId = state.selectedAspectRatio.get().id;
    s.displaySetupPreferences = state.displaySetupPreferences;
    s.customWidth = state.customWidth.get();
    s.customHeight = state.customHeight.get();
    s.useCustomSize = state.useCustomSize.get();
    s.lockRatioByRatioJSON = settingsfile::encodeLockRatioByRatio(state.lockRatioByRatio.get());
    s.showFrame = state.showFrame.get();
    s.frameColor = ColorComponents(state.frameColor.get());
    s.frameOpacity = state.frameOpacity.get();
    for (const auto& [id, rect] : state.frameRectByRatio.get()) s.frameRectByRatio.emplace(id, RectComponents(rect));
    s.showOverlay = state.showOverlay.get();
    s.overlayColor = ColorComponents(state.overlayColor.get());
    s.captureCursor = state.captureCursor.get();
    s.captureMouseClicks = state.captureMouseClicks.get();
    s.captureFPS = rawValue(state.captureFPS.get());
    s.cameraOutputQuality = std::string(rawValue(state.cameraOutputQuality.get()));
    s.showKeystrokes = state.showKeystrokes.get();
    s.blurContent = state.blurContent.get();
    s.blurSpecificApps = state.blurSpecificApps.get();
    s.blurredAppsJSON = coding::encodeList(state.blurredApps.get());
    s.customBlurRulesJSON = coding::encodeList(state.customBlurRules.get());
    s.excludeAppsFromMirroring = state.excludeAppsFromMirroring.get();
    s.excludedAppsJSON = coding::encodeList(state.excludedApps.get());
    s.customExcludeRulesJSON = coding::encodeList(state.customExcludeRules.get());
    s.insetInPixels = state.insetInPixels.get();
    s.hideTitleBar = state.hideTitleBar.get();
    s.hidePreviewWindow = state.hidePreviewWindow.get();
    s.autoFollowActiveWindow = state.autoFollowActiveWindow.get();
    s.previewWindowTitle = state.previewWindowTitle.get();
    s.usePreviewScale1x1 = state.usePreviewScale1x1.get();
    s.lockFrame = state.lockFrame.get();
    s.showPipWindow = state.showPipWindow.get();
    s.pipWindowWidth = state.pipWindowWidth.get();
    for (const auto& [display, origin] : state.pipWindowOriginByDisplay)
        s.pipWindowOriginByDisplay.emplace(std::to_string(display), PointComponents(origin));
    s.virtualCameraEnabled = state.virtualCameraEnabled.get();
    s.darkModePreference = std::string(rawValue(state.darkModePreference.get()));
    s.drawingColor = ColorComponents(state.drawingColor.get());
    s.strokeWidth = state.strokeWidth.get();
    s.textFontSize = state.textFontSize.get();
    s.showToolbar = state.showToolbar.get();
    s.accentColor = std::string(rawValue(accentColors().selectedAccentColor.get()));
    s.customAccentColor = ColorComponents(accentColors().customNSColor());
    s.toolbarPosition = std::string(rawValue(state.toolbarPosition.get()));
    s.toolbarSize = std::string(rawValue(state.toolbarSize.get()));
    s.selectedLanguage = state.selectedLanguage.get();
    s.isDisplaysSectionExpanded = state.isDisplaysSectionExpanded.get();
    s.isRatiosSectionExpanded = state.isRatiosSectionExpanded.get();
    s.isDimensionsSectionExpanded = state.isDimensionsSectionExpanded.get();
    s.isOptionsSectionExpanded = state.isOptionsSectionExpanded.get();
    s.hotkeyLetters = state.hotkeyLetters.get();
    s.savedRatiosJSON = coding::encodeList(state.savedRatios.get());
    s.useCommandKey = state.useCommandKey.get();
    s.useOptionKey = state.useOptionKey.get();
    s.useControlKey = state.useControlKey.get();
    s.useShiftKey = state.useShiftKey.get();
    s.launchAtLogin = state.launchAtLogin.get();
    s.lastUsedTimerInterval = state.lastUsedTimerInterval.get();
    return s;
}

void SettingsManager::exportSettings(AppState& state, const std::string& path, Completion done, FailureReport report) {
    std::string failedKey;
    std::optional<std::string> failure;
    if (auto bytes = settingsfile::encode(createExportableSettings(state), &failedKey)) {
        // The file holds application lists and title rules: 0600, like the defaults store.
        const std::string error = AtomicFile::write(path, *bytes, 0600, services_.failBeforeRename);
        // The system's reason, without the step of the write that met it.
        const auto reason = error.find(": ") == std::string::npos ? error : error.substr(error.find(": ") + 2);
        if (!error.empty())
            failure = text(state, "settings_file_not_saved", "The file \"%@\" could not be saved: %@", {path, reason});
    } else {
        failure = text(state, "settings_not_finite", "The setting \"%@\" holds a number that cannot be written.", {failedKey});
    }
    if (failure) {
        if (report == FailureReport::alert) showFailure(state, "export_failed", "Export Failed", *failure);
    } else {
        const std::string message = text(state, "settings_exported", "Settings exported successfully");
        NotificationManager* toasts = &notifications();
        MainQueue::async([toasts, message] { toasts->showSuccessNotification(message); });
    }
    if (done) done(failure);
}

void SettingsManager::importSettings(AppState& state, const std::string& path, Completion done, FailureReport report) {
    std::string problem;
    std::optional<json> document;
    if (auto bytes = readSettingsFile(state, path, &problem)) {
        settingsfile::ParseFailure failure = settingsfile::ParseFailure::notJSON;
        document = settingsfile::parseDocument(*bytes, &failure);
        if (!document && failure == settingsfile::ParseFailure::notJSON)
            problem = text(state, "settings_file_not_json", "The file \"%@\" is not valid JSON.", {path});
        else if (!document)
            problem = text(state, "settings_file_not_object",
                           "The file \"%@\" holds no settings: it is neither a JSON object nor an array.", {path});
    }
    if (!document) {
        if (report == FailureReport::alert) showFailure(state, "import_failed", "Import Failed", problem);
        if (done) done(problem);
        return;
    }
    MainQueue::async([this, &state, document = std::move(*document), done = std::move(done)] {
        applyImportedSettingsFromDictionary(document, state);
        if (done) done(std::nullopt);
    });
}

void SettingsManager::applyImportedSettingsFromDictionary(const json& d, AppState& state) {
    // 1-2: displays.
    if (const json* value = member(d, "selectedDisplay")) {
        const auto& available = state.availableDisplays.get();
        if (auto display = settingsfile::displayNumber(*value);
            display && std::find(available.begin(), available.end(), *display) != available.end())
            state.selectedDisplay = *display;
    }
    if (auto preferences = mapOf<DisplayID>(d, "displaySetupPreferences", settingsfile::displayNumber))
        state.displaySetupPreferences = std::move(*preferences);
    // 3-7: ratio, custom size and ratio locks. Only presets are selected.
    if (auto id = textOf(d, "selectedAspectRatioId"))
        if (const AspectRatio* preset = AspectRatio::preset(*id)) state.selectedAspectRatio = *preset;
    if (auto width = textOf(d, "customWidth")) state.customWidth = *width;
    if (auto height = textOf(d, "customHeight")) state.customHeight = *height;
    applyFlag(state.useCustomSize, d, "useCustomSize");
    std::optional<std::map<std::string, bool>> locks;
    if (auto encoded = textOf(d, "lockRatioByRatioJSON")) locks = settingsfile::decodeLockRatioByRatio(*encoded);
    if (locks) {
        state.lockRatioByRatio = std::move(*locks);
    } else if (auto locked = flagOf(d, "lockRatio")) {
        auto current = state.lockRatioByRatio.get();
        current[state.selectedAspectRatio.get().id] = *locked;
        state.lockRatioByRatio = std::move(current);
    }
    // 8-13: frame and overlay.
    applyFlag(state.showFrame, d, "showFrame");
    applyColor(state.frameColor, d, "frameColor");
    if (auto opacity = numberOf(d, "frameOpacity")) state.frameOpacity = *opacity;
    if (auto rects = mapOf<RectD>(d, "frameRectByRatio", settingsfile::rectFromDictionary)) state.frameRectByRatio = std::move(*rects);
    applyFlag(state.showOverlay, d, "showOverlay");
    applyColor(state.overlayColor, d, "overlayColor");
    // 14-21: capture, blur and exclusion.
    applyFlag(state.captureCursor, d, "captureCursor");
    applyFlag(state.captureMouseClicks, d, "captureMouseClicks");
    if (const json* value = member(d, "captureFPS"))
        if (auto rate = settingsfile::truncatedInt(*value))
            if (auto fps = fromRawValue<CaptureFPS>(*rate)) state.captureFPS = *fps;
    applyRaw(state.cameraOutputQuality, d, "cameraOutputQuality");
    applyFlag(state.showKeystrokes, d, "showKeystrokes");
    applyFlag(state.blurContent, d, "blurContent");
    applyFlag(state.blurSpecificApps, d, "blurSpecificApps");
    applyList(state.blurredApps, d, "blurredAppsJSON");
    applyList(state.customBlurRules, d, "customBlurRulesJSON");
    applyFlag(state.excludeAppsFromMirroring, d, "excludeAppsFromMirroring");
    applyList(state.excludedApps, d, "excludedAppsJSON");
    applyList(state.customExcludeRules, d, "customExcludeRulesJSON");
    // A negative inset would widen the capture beyond the frame.
    if (auto inset = numberOf(d, "insetInPixels")) state.insetInPixels = std::max(0.0, *inset);
    // 22-26: preview and picture in picture.
    applyFlag(state.hideTitleBar, d, "hideTitleBar");
    applyFlag(state.hidePreviewWindow, d, "hidePreviewWindow");
    applyFlag(state.autoFollowActiveWindow, d, "autoFollowActiveWindow");
    if (auto title = textOf(d, "previewWindowTitle")) state.previewWindowTitle = *title;
    applyFlag(state.usePreviewScale1x1, d, "usePreviewScale1x1");
    applyFlag(state.lockFrame, d, "lockFrame");
    applyFlag(state.showPipWindow, d, "showPipWindow");
    if (auto width = numberOf(d, "pipWindowWidth"); width && *width > 0) state.pipWindowWidth = *width;
    if (auto points = mapOf<PointD>(d, "pipWindowOriginByDisplay", settingsfile::pointFromDictionary)) {
        std::map<DisplayID, PointD> origins;
        for (const auto& [key, point] : *points)
            if (auto display = settingsfile::displayNumberFromKey(key)) origins[*display] = point;
        state.pipWindowOriginByDisplay = std::move(origins);
    }
    // 27-34: camera, appearance, drawing and toolbar.
    if (auto enabled = flagOf(d, "virtualCameraEnabled")) state.setVirtualCameraEnabled(*enabled);
    applyRaw(state.darkModePreference, d, "darkModePreference");
    applyColor(state.drawingColor, d, "drawingColor");
    if (const json* value = member(d, "strokeWidth"))
        if (auto index = settingsfile::truncatedInt(*value)) state.strokeWidth = *index;
    if (const json* value = member(d, "textFontSize"))
        if (auto index = settingsfile::truncatedInt(*value)) state.textFontSize = *index;
    applyFlag(state.showToolbar, d, "showToolbar");
    state.applyDarkModePreference();
    applyRaw(state.toolbarPosition, d, "toolbarPosition");
    if (auto raw = textOf(d, "toolbarSize"))
        if (auto toolbarSize = fromRawValue<ToolbarSize>(*raw)) {
            state.toolbarSize = *toolbarSize;
            if (state.toolbar) state.toolbar->toolbarSize = size(*toolbarSize);
        }
    // 35-37: accent colours and language, stored by their services at once.
    if (auto raw = textOf(d, "accentColor"))
        if (auto option = fromRawValue<AccentColorOption>(*raw)) accentColors().setAccentColor(*option);
    if (const json* value = member(d, "customAccentColor"))
        if (auto color = settingsfile::colorFromDictionary(*value)) accentColors().setCustomColor(*color);
    if (auto language = textOf(d, "selectedLanguage")) {
        state.selectedLanguage = *language;
        // Only the twelve codes reach the localisation.
        if (auto supported = fromRawValue<SupportedLanguage>(*language)) state.localization().setCurrentLanguage(*supported);
    }
    // 38-43: popup sections, hotkeys, login item, timer and saved ratios.
    applyFlag(state.isDisplaysSectionExpanded, d, "isDisplaysSectionExpanded");
    applyFlag(state.isRatiosSectionExpanded, d, "isRatiosSectionExpanded");
    applyFlag(state.isDimensionsSectionExpanded, d, "isDimensionsSectionExpanded");
    applyFlag(state.isOptionsSectionExpanded, d, "isOptionsSectionExpanded");
    auto letterOf = [](const json& value) -> std::optional<std::string> {
        if (!value.is_string()) return std::nullopt;
        return value.get<std::string>();
    };
    if (auto letters = mapOf<std::string>(d, "hotkeyLetters", letterOf)) state.hotkeyLetters = std::move(*letters);
    applyFlag(state.useCommandKey, d, "useCommandKey");
    applyFlag(state.useOptionKey, d, "useOptionKey");
    applyFlag(state.useControlKey, d, "useControlKey");
    applyFlag(state.useShiftKey, d, "useShiftKey");
    if (auto launch = flagOf(d, "launchAtLogin")) {
        state.launchAtLogin = *launch;
        state.updateLaunchAtLogin();
    }
    if (auto interval = numberOf(d, "lastUsedTimerInterval")) state.lastUsedTimerInterval = *interval;
    applyList(state.savedRatios, d, "savedRatiosJSON");

    state.saveSettings();
    state.objectWillChange.send();
    if (state.showFrame.get()) state.createFrameOverlay();
    notifications().showSuccessNotification(text(state, "settings_imported", "Settings imported successfully"));
    state.notificationCenter().post("UpdateHotkeys", nullptr, {{"object", state.hotkeyLetters.get()}});
}

} // namespace orvessa
