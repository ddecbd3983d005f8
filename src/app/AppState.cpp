#include "AppState.h"
#include "AppStateCaptureLink.h"
#include "SessionParts.h"

#include "controllers/PartialScreenCaptureController.h"
#include "platform/foundation/DefaultsStore.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Scheduler.h"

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
    // The session timer, display-number badge, window snap manager and toolbar countdown are made
    // here once they exist.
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
}

AppState::~AppState() {
    // A write still scheduled does nothing once the state is gone, and a capture that still runs
    // (at quit) reports to nobody.
    if (saveSettingsTimer) saveSettingsTimer->invalidate();
    if (captureController) captureController->setAppState(nullptr);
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
