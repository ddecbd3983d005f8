#include "AppState.h"
#include "AppStateCaptureLink.h"
#include "SessionParts.h"

#include "models/Localization.h"
#include "platform/foundation/DefaultsStore.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Scheduler.h"
#include "services/appearance/Theme.h"
#include "services/capture/PartialScreenCaptureController.h"
#include "services/permissions/PermissionManager.h"
#include "services/session/SessionTimer.h"
#include "services/toolbar/ToolbarTimer.h"
#include "services/windows/WindowSnapManager.h"

namespace orvessa {
namespace {
// Stores with a marker up to kLastOldBuild were written by builds whose settings no longer apply.
constexpr std::int64_t kLastOldBuild = 17;
constexpr std::int64_t kCurrentBuildMarker = 18;
constexpr const char* kLastRunBuildNumberKey = "lastRunBuildNumber";
constexpr const char* kIntroductionCompletedKey = "IntroductionCompleted";
constexpr const char* kReleaseNotesDialogShownVersionKey = "ReleaseNotesDialogShownVersion";
} // namespace

AppState::DefaultValues AppState::computeDefaultValues(const DisplayList& displays) {
    DefaultValues values;
    const DisplaySnapshot snapshot = displays.snapshot();
    const Display* main = snapshot.main();
    values.selectedDisplay = main ? main->id : snapshot.mainDisplayID;
    values.selectedAspectRatio = AspectRatio::presets()[4];
    return values;
}

AppState::AppState(DefaultsStore& store, DisplayList& displays, NotificationCenter& center, AppStateServices services)
    : defaultValues_(computeDefaultValues(displays)), store_(store), displays_(displays), center_(center),
      services_(std::move(services)), captureLink_(std::make_unique<CaptureLink>(*this)) {
    if (!services_.makeCaptureController) services_.makeCaptureController = PartialScreenCaptureController::create;
    if (!services_.parts) ownParts_ = std::make_unique<SessionParts>();
    parts_ = services_.parts ? services_.parts : ownParts_.get();
    windowSnapManager = std::make_unique<WindowSnapManager>(services_.desktop, displays_);
    sessionTimer = std::make_shared<SessionTimer>();
    countdownAppState_ = std::make_unique<CountdownAppState>(CountdownAppState{
        isCountdownTimerActive, countdownTimerInterval, countdownTimerRemaining, lastUsedTimerInterval, [this] { saveSettings(); }});
    toolbarTimer = ToolbarTimer::create();
    toolbarTimer->setAppState(countdownAppState_.get());
    clearUserDefaultsBecauseOfBreakingChanges();
    runMigrations();
    registerDefaults();
    if (auto rect = store_.rectForKey("frameRect")) frameRect = RectL(rect->x, rect->y, rect->width, rect->height);
    loadAvailableDisplays();
    loadSettings();
    initializeHotkeyLetters();
    displayChangeCancellable_ = displays_.onChanged([this] { handleDisplayChange(); });
    setupFrameRectObserver();
    parts_->bindWindowTracker(*this);
    setupShowToolbarObserver();
    if (auto language = fromRawValue<SupportedLanguage>(selectedLanguage.get()))
        localization().setCurrentLanguage(*language);
    applyDarkModePreference();
    accessibilityObserver_ = center_.addObserver(PermissionManager::accessibilityPermissionChangedNotification, nullptr,
                                                 [this](const Notification&) { updateAccessibilityPermission(); });
    updateAccessibilityPermission();
    screenCaptureObserver_ = center_.addObserver(PermissionManager::screenCapturePermissionChangedNotification, nullptr,
                                                 [this](const Notification&) { updateScreenCapturePermission(); });
    updateScreenCapturePermission();
}

AppState::~AppState() {
    *alive_ = false;
    // The overlay's windows read the state: they go first.
    if (parts_->hasFrameOverlay()) parts_->closeFrameOverlay();
    // A write still scheduled does nothing once the state is gone, and a capture that still runs
    // (at quit) reports to nobody.
    if (saveSettingsTimer) saveSettingsTimer->invalidate();
    // The countdown stops without a last redraw.
    toolbarTimer->setOnTimerTick(nullptr);
    toolbarTimer->setAppState(nullptr);
    toolbarTimer->stopTimer();
    if (captureController) captureController->setAppState(nullptr);
}

LocalizationManager& AppState::localization() const {
    return services_.localization ? *services_.localization : LocalizationManager::shared();
}

PermissionManager& AppState::permissions() const {
    return services_.permissions ? *services_.permissions : PermissionManager::shared();
}

Theme& AppState::theme() const { return services_.theme ? *services_.theme : Theme::shared(); }

void AppState::setupShowToolbarObserver() {
    showToolbarCancellable = showToolbar.subscribe([this](bool show) { parts_->showToolbarWindow(show); });
}

void AppState::applyDarkModePreference() { theme().apply(darkModePreference.get()); }

void AppState::updateAccessibilityPermission() {
    hasAccessibilityPermission = permissions().hasAccessibilityPermission.get();
}

void AppState::updateScreenCapturePermission() {
    hasScreenCapturePermission = permissions().hasScreenCapturePermission.get();
}

void AppState::restoreDefaultSettings() {
    selectedDisplay = defaultValues_.selectedDisplay;
    selectedAspectRatio = defaultValues_.selectedAspectRatio;
    customWidth = "500";
    customHeight = "500";
    useCustomSize = false;
    lockRatioByRatio.set({});
    showFrame = false;
    frameColor = defaultValues_.frameColor;
    overlayColor = defaultValues_.overlayColor;
    frameRect = std::nullopt;
    frameRectByRatio.set({});
    showOverlay = false;
    launchAtLogin = false;
    captureCursor = true;
    captureMouseClicks = false;
    showKeystrokes = false;
    blurContent = false;
    blurSpecificApps = false;
    blurredApps.set({});
    customBlurRules.set({});
    excludeAppsFromMirroring = false;
    excludedApps.set({});
    customExcludeRules.set({});
    hotkeyLetters.set({}); // the function ids come back at the next start
    insetInPixels = 5.0;
    frameOpacity = 1.0;
    useCommandKey = true;
    useOptionKey = false;
    useControlKey = false;
    useShiftKey = true;
    selectedLanguage = "en";
    hideTitleBar = false;
    hidePreviewWindow = false;
    autoFollowActiveWindow = false;
    previewWindowTitle = "Orvessa";
    darkModePreference = DarkModePreference::system;
    drawingColor = defaultValues_.drawingColor;
    showToolbar = true;
    isDisplaysSectionExpanded = true;
    isRatiosSectionExpanded = true;
    isDimensionsSectionExpanded = true;
    isOptionsSectionExpanded = true;
    savedRatios.set({});
    pendingEditRatioID = std::nullopt;
    captureFPS = CaptureFPS::fps30;
    toolbarPosition = ToolbarPosition::bottom;
    toolbarSize = ToolbarSize::medium;
    strokeWidth = 1;
    textFontSize = 2;
    lastDrawModeIndex = std::nullopt;
    displaySetupPreferences.clear();
    lastSelectedDisplayID.reset();
    showPipWindow = false;
    pipWindowWidth = 320.0;
    pipWindowOriginByDisplay.clear();
    // A frame on the screen takes the restored ratio's default place at once (its windows rebuilt,
    // not made or removed), so that the outline, the toolbar, the capture and the popup's fields
    // agree with the rectangle, which must not be none while the frame shows.
    if (parts_->hasFrameOverlay()) createFrameOverlay();

    setVirtualCameraEnabled(false);
    updatePipWindowVisibility();
    applyDarkModePreference();
    center_.post("UpdateHotkeys", nullptr, {{"object", hotkeyLetters.get()}});
    center_.post("ResetLanguage");
    center_.post("ResetAccentColor");
    updateLaunchAtLogin();
    loadAvailableDisplays();
    objectWillChange.send();
    saveSettings();
}

void AppState::clearUserDefaultsBecauseOfBreakingChanges() {
    const auto marker = store_.integerValue(kLastRunBuildNumberKey).value_or(0);
    if (marker > kLastOldBuild) return;
    clearUserDefaults();
}

void AppState::clearUserDefaults() {
    const bool introductionCompleted = store_.boolForKey(kIntroductionCompletedKey);
    const auto releaseNotesVersion = store_.stringForKey(kReleaseNotesDialogShownVersionKey);
    DefaultsStore::Batch batch(store_);
    store_.clearAll();
    store_.setBool(kIntroductionCompletedKey, introductionCompleted);
    if (releaseNotesVersion) store_.setString(kReleaseNotesDialogShownVersionKey, *releaseNotesVersion);
    store_.setInteger(kLastRunBuildNumberKey, kCurrentBuildMarker);
}

void AppState::registerDefaults() {
    DefaultsDictionary hotkeys;
    for (const auto& [id, letter] : hotkeyLetters.get()) hotkeys.emplace(id, letter);
    // In the order of the settings they answer for.
    const std::pair<const char*, DefaultsValue> registered[] = {
        {kSelectedDisplayKey, std::int64_t{selectedDisplay.get()}},
        {kSelectedAspectRatioNameKey, defaultValues_.selectedAspectRatio.id},
        {kCustomWidthKey, "500"},
        {kCustomHeightKey, "500"},
        {kUseCustomSizeKey, false},
        {kShowFrameKey, false},
        {kShowOverlayKey, false},
        {kLaunchAtLoginKey, false},
        {kFrameRectByRatioKey, DefaultsDictionary{}},
        {kCaptureCursorKey, true},
        {kCaptureMouseClicksKey, false},
        {kShowKeystrokesKey, false},
        {kHotkeyLetterKey, std::move(hotkeys)},
        {kBlurContentKey, false},
        {kBlurSpecificAppsKey, false},
        {kInsetInPixelsKey, 5.0},
        {kUseCommandKeyKey, true},
        {kUseOptionKeyKey, false},
        {kUseControlKeyKey, false},
        {kUseShiftKeyKey, true},
        {kSelectedLanguageKey, "en"},
        {kHideTitleBarKey, false},
        {kHidePreviewWindowKey, false},
        {kPreviewWindowTitleKey, "Orvessa"},
        {kDarkModePreferenceKey, "system"},
        {kShowToolbarKey, true},
        {kIsDisplaysSectionExpandedKey, true},
        {kIsRatiosSectionExpandedKey, true},
        {kIsDimensionsSectionExpandedKey, true},
        {kIsOptionsSectionExpandedKey, true},
        {kCaptureFPSKey, 30},
        {kCameraOutputQualityKey, "balanced"},
        {kLastUsedTimerIntervalKey, 60.0},
        {kToolbarPositionKey, "bottom"},
        {kToolbarSizeKey, "medium"},
        {kUsePreviewScale1x1Key, true},
        {kLockFrameKey, false},
        {kShowPipWindowKey, false},
        {kPipWindowWidthKey, 320.0},
        {kVirtualCameraEnabledKey, false},
        {kStrokeWidthKey, 1},
        {kTextFontSizeKey, 2},
    };
    DefaultsDictionary defaults;
    for (const auto& [key, value] : registered) defaults.emplace(key, value);
    store_.registerDefaults(defaults);
}

void AppState::initializeHotkeyLetters() {
    for (const char* id : hotkeyFunction) {
        if (hotkeyLetters.get().count(id)) continue;
        auto letters = hotkeyLetters.get();
        letters.emplace(id, std::string());
        hotkeyLetters = std::move(letters);
    }
}

std::string AppState::getHotkeyLetter(const std::string& id) const {
    const auto& letters = hotkeyLetters.get();
    auto it = letters.find(id);
    return it == letters.end() ? std::string() : it->second;
}

void AppState::updateHotkeyLetter(const std::string& id, const std::string& letter) {
    auto letters = hotkeyLetters.get();
    letters[id] = letter;
    hotkeyLetters = std::move(letters);
    saveSettings();
    center_.post("UpdateHotkey", nullptr, {{"object", id}});
}

} // namespace orvessa
