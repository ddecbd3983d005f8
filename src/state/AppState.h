#pragma once
// The one application state: every user setting and every piece of run-time state that several
// windows, views and services share, with the stored key of each setting, its debounced saving,
// its loading and the one-time migrations of older stores. Main thread only.
#include "AppStateToolbar.h"
#include "models/AppRules.h"
#include "models/AspectRatio.h"
#include "models/Color.h"
#include "models/FrameAnnotations.h"
#include "models/HotkeyFunction.h"
#include "models/SettingEnums.h"
#include "models/ToolbarTypes.h"
#include "platform/display/DisplayList.h"
#include "platform/display/Rects.h"
#include "platform/foundation/Cancellable.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Published.h"
#include "platform/system/LoginItem.h"
#include "services/camera/VirtualCameraManager.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvessa {

class AlertPresenter;
class DefaultsStore;
class DesktopWindows;
class LocalizationManager;
class PartialScreenCaptureController;
class PermissionManager;
class SessionParts;
class SessionTimer;
class Theme;
class Timer;
class Toolbar;
class ToolbarTimer;
class WindowSnapManager;
struct CountdownAppState;

// What the state uses beyond its store, displays and notification centre. Empty fields take the
// application's own: PartialScreenCaptureController::create, no alerts (each counts as cancelled),
// parts that do nothing, the login item of the running program and the shared services. The
// pointers are not owned and outlive the state.
struct AppStateServices {
    std::function<std::shared_ptr<PartialScreenCaptureController>(DisplayList&)> makeCaptureController;
    AlertPresenter* alerts = nullptr;
    SessionParts* parts = nullptr;
    std::optional<LoginItem> loginItem;
    VirtualCameraManager* cameraManager = nullptr;
    LocalizationManager* localization = nullptr;
    PermissionManager* permissions = nullptr; // posts its notifications on the state's centre
    Theme* theme = nullptr;
    DesktopWindows* desktop = nullptr; // the windows the follower reads; none: it finds none
};

class AppState : public ObservableObject {
public:
    // The defaults that are not plain literals, computed once when the state is made and shared by
    // construction and restore. The lists and maps are empty.
    struct DefaultValues {
        DisplayID selectedDisplay = 0; // the main display when the state was made
        AspectRatio selectedAspectRatio; // the preset "21:9"
        Color frameColor{1, 0, 0, 1};
        Color overlayColor{0, 0, 0, 0.4};
        Color drawingColor = Color::fromRGB255(255, 59, 48); // the system red of a light appearance
    };

    // Builds the state from `store` (DefaultsStore::shared() in the application): the wipe of old
    // stores, the migrations, the registered defaults, the displays of `displays` and the stored
    // settings; then it follows display changes, the frame rectangle and the toolbar's visibility,
    // binds the window tracker, hands the language to the localisation, applies the appearance and
    // mirrors the two permissions. `center` carries the hotkey, frame, session and permission
    // notifications.
    AppState(DefaultsStore& store, DisplayList& displays, NotificationCenter& center, AppStateServices services = {});
    virtual ~AppState();
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    // Published properties, in declaration order.
private:
    const DefaultValues defaultValues_; // first: the properties below start from it

public:
    Published<DisplayID> selectedDisplay{defaultValues_.selectedDisplay, this};
    Published<AspectRatio> selectedAspectRatio{defaultValues_.selectedAspectRatio, this};
    Published<std::string> customWidth{"500", this};
    Published<std::string> customHeight{"500", this};
    Published<bool> useCustomSize{false, this};
    Published<std::map<std::string, bool>> lockRatioByRatio{{}, this};
    Published<bool> showFrame{false, this};
    Published<Color> frameColor{defaultValues_.frameColor, this};
    Published<Color> overlayColor{defaultValues_.overlayColor, this};
    Published<bool> isMirroring{false, this};
    Published<std::vector<DisplayID>> availableDisplays{{}, this};
    Published<bool> showOverlay{false, this};
    Published<bool> launchAtLogin{false, this};
    Published<bool> isHoveringFrameBorder{false, this};
    // Points relative to the selected display's lower-left corner.
    Published<std::optional<RectL>> frameRect{std::nullopt, this};
    // Per ratio id, the last frame rectangle as fractions of the display's width and height.
    Published<std::map<std::string, RectD>> frameRectByRatio{{}, this};
    Published<bool> captureCursor{true, this};
    Published<bool> captureMouseClicks{false, this};
    Published<bool> showKeystrokes{false, this};
    // Hotkey id → recorded key text; the empty text means no hotkey.
    Published<std::map<std::string, std::string>> hotkeyLetters{{}, this};
    Published<bool> blurContent{false, this};
    Published<bool> blurSpecificApps{false, this};
    Published<std::vector<BlurredApp>> blurredApps{{}, this};
    Published<std::vector<CustomBlurRule>> customBlurRules{{}, this};
    Published<bool> excludeAppsFromMirroring{false, this};
    Published<std::vector<ExcludedApp>> excludedApps{{}, this};
    Published<std::vector<CustomExcludeRule>> customExcludeRules{{}, this};
    Published<double> insetInPixels{5.0, this};
    Published<double> frameOpacity{1.0, this};
    Published<std::string> selectedLanguage{"en", this};
    Published<bool> hideTitleBar{false, this};
    Published<bool> hidePreviewWindow{false, this};
    Published<bool> autoFollowActiveWindow{false, this};
    Published<std::string> previewWindowTitle{"Orvessa", this};
    Published<DarkModePreference> darkModePreference{DarkModePreference::system, this};
    Published<Color> drawingColor{defaultValues_.drawingColor, this};
    Published<int> strokeWidth{1, this};
    Published<int> textFontSize{2, this};
    Published<std::optional<int>> lastDrawModeIndex{std::nullopt, this};
    Published<bool> showToolbar{true, this};
    Published<bool> isDisplaysSectionExpanded{true, this};
    Published<bool> isRatiosSectionExpanded{true, this};
    Published<std::vector<SavedRatio>> savedRatios{{}, this};
    Published<std::optional<std::string>> pendingEditRatioID{std::nullopt, this};
    Published<bool> isDimensionsSectionExpanded{true, this};
    Published<bool> isOptionsSectionExpanded{true, this};
    Published<CaptureFPS> captureFPS{CaptureFPS::fps30, this};
    Published<CameraOutputQuality> cameraOutputQuality{CameraOutputQuality::balanced, this};
    // The elapsed-mirroring clock, made with the state and kept for its life.
    Published<std::shared_ptr<SessionTimer>> sessionTimer{nullptr, this};
    Published<bool> hasAccessibilityPermission{false, this};
    Published<bool> hasScreenCapturePermission{false, this};
    Published<bool> isSpotlightActive{false, this};
    Published<bool> isLaserPointerActive{false, this};
    Published<bool> isZoomPointerActive{false, this};
    Published<bool> isCountdownTimerActive{false, this};
    Published<double> countdownTimerInterval{60.0, this};
    Published<double> countdownTimerRemaining{0.0, this};
    Published<double> lastUsedTimerInterval{60.0, this};
    Published<bool> isMirroringPaused{false, this};
    Published<ToolbarPosition> toolbarPosition{ToolbarPosition::bottom, this};
    Published<ToolbarSize> toolbarSize{ToolbarSize::medium, this};
    Published<bool> usePreviewScale1x1{true, this};
    Published<bool> lockFrame{false, this};
    Published<bool> showPipWindow{false, this};
    Published<double> pipWindowWidth{320.0, this};
    Published<bool> virtualCameraEnabled{false, this};
    Published<bool> useCommandKey{true, this};
    Published<bool> useOptionKey{false, this};
    Published<bool> useControlKey{false, this};
    Published<bool> useShiftKey{true, this};

    // Plain fields.
    // The functions that can carry a hotkey, by id, in their fixed order.
    static constexpr std::array<const char*, 23> hotkeyFunction = hotkeyFunctionIDs;
    // Last origin of the picture-in-picture window per display, in global points (y up).
    std::map<DisplayID, PointD> pipWindowOriginByDisplay;
    std::optional<DisplayID> lastSelectedDisplayID;
    // Preferred display per set of connected displays, keyed by setupKey().
    std::map<std::string, DisplayID> displaySetupPreferences;
    Cancellable frameRectCancellable;
    Cancellable showToolbarCancellable;
    // The capture of the running mirroring run; none while idle.
    std::shared_ptr<PartialScreenCaptureController> captureController;
    // The frame overlay's toolbar model: made by the first createFrameOverlay() and kept.
    std::shared_ptr<Toolbar> toolbar;
    // The presenter's countdown, made with the state; the frame view draws its badge.
    std::shared_ptr<ToolbarTimer> toolbarTimer;
    std::shared_ptr<Timer> saveSettingsTimer;
    bool hasPendingSave = false;
    // Fits the frame to the active window (AppStateFollow.cpp).
    std::unique_ptr<WindowSnapManager> windowSnapManager;

    // The stored keys ("frameRect" is written as a literal).
    static constexpr const char* kSelectedDisplayKey = "selectedDisplay";
    static constexpr const char* kSelectedAspectRatioNameKey = "selectedAspectRatioName";
    static constexpr const char* kCustomWidthKey = "customWidth";
    static constexpr const char* kCustomHeightKey = "customHeight";
    static constexpr const char* kUseCustomSizeKey = "useCustomSize";
    static constexpr const char* kLockRatioByRatioKey = "lockRatioByRatio";
    static constexpr const char* kShowFrameKey = "showFrame";
    static constexpr const char* kFrameColorKey = "frameColor";
    static constexpr const char* kOverlayColorKey = "overlayColor";
    static constexpr const char* kShowOverlayKey = "showOverlay";
    static constexpr const char* kLaunchAtLoginKey = "launchAtLogin";
    static constexpr const char* kFrameRectByRatioKey = "frameRectByRatio";
    static constexpr const char* kCaptureCursorKey = "captureCursor";
    static constexpr const char* kCaptureMouseClicksKey = "captureMouseClicks";
    static constexpr const char* kShowKeystrokesKey = "showKeystrokes";
    static constexpr const char* kHotkeyLetterKey = "hotkeyLetter";
    static constexpr const char* kBlurContentKey = "blurContent";
    static constexpr const char* kBlurSpecificAppsKey = "blurSpecificApps";
    static constexpr const char* kBlurredAppsKey = "blurredApps";
    static constexpr const char* kCustomBlurRulesKey = "customBlurRules";
    static constexpr const char* kExcludeAppsFromMirroringKey = "excludeAppsFromMirroring";
    static constexpr const char* kExcludedAppsKey = "excludedApps";
    static constexpr const char* kCustomExcludeRulesKey = "customExcludeRules";
    static constexpr const char* kInsetInPixelsKey = "insetInPixels";
    static constexpr const char* kFrameOpacityKey = "frameOpacity";
    static constexpr const char* kSelectedLanguageKey = "selectedLanguage";
    static constexpr const char* kHideTitleBarKey = "hideTitleBar";
    static constexpr const char* kHidePreviewWindowKey = "hidePreviewWindow";
    static constexpr const char* kAutoFollowActiveWindowKey = "autoFollowActiveWindow";
    static constexpr const char* kPreviewWindowTitleKey = "previewWindowTitle";
    static constexpr const char* kDarkModePreferenceKey = "darkModePreference";
    static constexpr const char* kDrawingColorKey = "drawingColor";
    static constexpr const char* kStrokeWidthKey = "strokeWidth";
    static constexpr const char* kTextFontSizeKey = "textFontSize";
    static constexpr const char* kLastDrawModeIndexKey = "lastDrawModeIndex";
    static constexpr const char* kShowToolbarKey = "showToolbar";
    static constexpr const char* kIsDisplaysSectionExpandedKey = "isDisplaysSectionExpanded";
    static constexpr const char* kIsRatiosSectionExpandedKey = "isRatiosSectionExpanded";
    static constexpr const char* kSavedRatiosKey = "savedRatios";
    static constexpr const char* kIsDimensionsSectionExpandedKey = "isDimensionsSectionExpanded";
    static constexpr const char* kIsOptionsSectionExpandedKey = "isOptionsSectionExpanded";
    static constexpr const char* kCaptureFPSKey = "captureFPS";
    static constexpr const char* kCameraOutputQualityKey = "cameraOutputQuality";
    static constexpr const char* kLastUsedTimerIntervalKey = "lastUsedTimerInterval";
    static constexpr const char* kToolbarPositionKey = "toolbarPosition";
    static constexpr const char* kToolbarSizeKey = "toolbarSize";
    static constexpr const char* kUsePreviewScale1x1Key = "usePreviewScale1x1";
    static constexpr const char* kLockFrameKey = "lockFrame";
    static constexpr const char* kShowPipWindowKey = "showPipWindow";
    static constexpr const char* kPipWindowWidthKey = "pipWindowWidth";
    static constexpr const char* kVirtualCameraEnabledKey = "virtualCameraEnabled";
    static constexpr const char* kUseCommandKeyKey = "useCommandKey";
    static constexpr const char* kUseOptionKeyKey = "useOptionKey";
    static constexpr const char* kUseControlKeyKey = "useControlKey";
    static constexpr const char* kUseShiftKeyKey = "useShiftKey";
    static constexpr const char* kPipWindowOriginKey = "pipWindowOriginByDisplay";
    static constexpr const char* kLastSelectedDisplayKey = "lastSelectedDisplay";
    static constexpr const char* kDisplaySetupPreferencesKey = "displaySetupPreferences";

    const DefaultValues& defaultValues() const { return defaultValues_; }
    Theme& theme() const;
    LocalizationManager& localization() const;
    // Where the state's, the frame's and the session's notifications are posted, and its alerts
    // (none: alerts are not shown).
    NotificationCenter& notificationCenter() const { return center_; }
    // The store the settings live in.
    DefaultsStore& defaults() const { return store_; }
    AlertPresenter* alertPresenter() const { return services_.alerts; }
    // The state as the toolbar model reads it.
    ToolbarAppState& toolbarAppState() { return toolbarAdapter_; }

    // Wipes the stored settings, keeping "IntroductionCompleted", "ReleaseNotesDialogShownVersion"
    // and the build marker (then 18).
    void clearUserDefaultsBecauseOfBreakingChanges();
    void clearUserDefaults();
    // Moves hotkey tables keyed by the old English titles to the function ids, once each.
    void runMigrations();

    // Writes every setting 0.5 s after the last call.
    void saveSettings();
    // Cancels a pending write and writes every setting now (at quit).
    void saveSettingsImmediately();
    void loadSettings();
    // Every setting back to its default (except the camera quality, the 1:1 preview scale, the
    // frame lock and the last timer interval), applied, announced ("UpdateHotkeys",
    // "ResetLanguage", "ResetAccentColor") and saved. A mirroring run goes on.
    void restoreDefaultSettings();
    // The application's appearance from darkModePreference.
    void applyDarkModePreference();
    // Copy the permission service's value into the state.
    void updateAccessibilityPermission();
    void updateScreenCapturePermission();
    // The toolbar window follows showToolbar.
    void setupShowToolbarObserver();

    // Adds the empty text for every hotkey function without an entry.
    void initializeHotkeyLetters();
    // The key text of a hotkey id; empty when it has none.
    std::string getHotkeyLetter(const std::string& id) const;
    // Sets (or with "" clears) a hotkey, saves, and posts "UpdateHotkey" with the id as user info
    // "object" (our notification objects are senders, not values).
    void updateHotkeyLetter(const std::string& id, const std::string& letter);

    // Displays and frame rectangles.
    void loadAvailableDisplays();
    // The display ids sorted ascending, in decimal, joined by ",".
    static std::string setupKey(const std::vector<DisplayID>& displays);
    std::optional<DisplayID> preferredDisplayForCurrentSetup() const;
    // (0, 0, W, H) of the display's current mode in points; all 0 when it has none.
    RectL getDisplayBounds(DisplayID display) const;
    // The rectangle as fractions of the display; nothing on a display of size 0 x 0 or when a
    // fraction would not be finite.
    std::optional<RectD> absoluteToRelativeRect(const RectL& rect, DisplayID display) const;
    RectL relativeToAbsoluteRect(const RectD& rect, DisplayID display) const;
    // Converts entries still in points to fractions of the selected display and, when anything
    // changed, writes the map back at once.
    std::map<std::string, RectD> migrateFrameRectsToRelativeCoordinates(const std::map<std::string, RectD>& rects);
    // The frame overlay (AppStateOverlay.cpp). The build restores the frame kept for the ratio,
    // rebuilds an existing overlay in place (its annotations and their history kept) or makes one
    // (the toolbar model and the toolbar's window too, once), fills in frameRect, schedules the
    // frame hint, moves the capture and starts following the active window when asked.
    virtual void createFrameOverlay();
    // Closes the overlay and orders the toolbar's window out; the next build starts without
    // annotations.
    virtual void removeFrameOverlay();
    // The same, but the next build takes over the annotations and their history (a display change).
    void removeFrameOverlayKeepingDrawings();
    // The presenter pointers off, the toolbar's menus closed and the annotations discarded.
    virtual void disableDrawingAndPointers();
    // Applies showFrame (already flipped by the caller; a run keeps its frame) and saves.
    void toggleFrame();
    // Applies showPipWindow to a running capture and saves.
    void updatePipWindowVisibility();

    // Mirroring runs (AppStateSession.cpp). Callers start only while not mirroring; stopping is
    // always safe.
    void startCapture();
    void stopCapture();
    // The modal refusal to mirror to a camera that is not ready.
    void showVirtualCameraUnavailableDialog(const VirtualCameraManager::Status& status);
    // The one-time rating request, on the main queue.
    static void showStoreReviewDialog();
    // Observers of "CaptureFPSChanged" and "WindowObserverMatchingWindowsDidChange" during a run.
    void handleFrameRateChange(const Notification& notification);
    void handleExcludedWindowsChange(const Notification& notification);
    // The capture of `controller` failed.
    void captureDidFail(const PartialScreenCaptureController& controller, const std::string& error);

    // The frame and the capture rectangle (AppStateGeometry.cpp), in the selected display's points.
    RectL calculateCaptureRect();
    // The frame view's rectangle into frameRect and the capture; nothing without a frame view.
    void updateCaptureRect();
    // Observer of "FramePositionChanged" during a run: the capture follows, and the frame is kept
    // for the selected ratio.
    void handleFramePositionChange(const Notification& notification);
    // The window tracker follows every frame rectangle.
    void setupFrameRectObserver();
    // Applies a typed custom size while the frame is shown or mirroring runs.
    void updateCustomFrameIfNeeded();

    // Aspect ratios (AppStateRatios.cpp).
    AspectRatio getEffectiveAspectRatio() const;
    bool isUserCreatedRatioSelected() const;
    bool isRatioLocked() const;
    void addSavedRatio();
    void selectSavedRatio(const SavedRatio& ratio);
    void updateSavedRatio(const SavedRatio& ratio);
    // The preset or, else, the saved ratio with this id; none when there is no such ratio.
    std::optional<AspectRatio> ratioWithID(const std::string& id) const;
    // The hotkey of a preset or saved ratio (its id, without "ratio_").
    void applyRatioHotkey(const std::string& id);
    void deleteSavedRatio(const std::string& id);

    // Display changes (AppStateDisplays.cpp).
    void savePreferredDisplayForCurrentSetup(DisplayID display);
    void handleDisplayChange();
    // After the user picked another display during a run.
    void updateDisplayWhileMirroring(DisplayID previousDisplay);

    // Session observers and settings actions (AppStateActions.cpp).
    void updateWindowTrackerState();
    void updateWindowObserverState();
    // The exclusion refresh after the excluded applications or their rules changed: the running
    // capture rebuilds its content filter at once, and the title observer follows.
    void updateExcludedAppsFilter();
    void updateCaptureFPS(CaptureFPS fps);
    void setVirtualCameraEnabled(bool enabled);
    void updateLaunchAtLogin();
    // The modifiers of every global hotkey as Carbon's masks: Command 0x100, Shift 0x200,
    // Option 0x800, Control 0x1000.
    std::uint32_t modifierMask() const;
    // Writes the four modifier flags (the caller saves and announces them).
    void updateModifierKeys(bool command, bool option, bool control, bool shift);
    HotkeyModifiers hotkeyModifiers() const;
    void toggleKeystrokesAction();
    void refreshKeystrokeOverlay();
    void toggleLaserPointerAction();
    void toggleZoomPointerAction();
    void toggleTimerAction();
    void togglePausePlayAction();
    // The frame view's toolbar actions of the hotkeys: drawing tools opened or closed, the toolbar
    // moved to its next side, the spotlight switched. Nothing while there is no frame view.
    void toggleToolbarAction();
    void rotatePositionAction();
    void toggleSpotlightAction();
    // Following the active window (AppStateFollow.cpp): once, or on and off (saved); following
    // runs while the setting is on and the frame shows or a run goes.
    virtual void snapFrameToActiveWindow();
    virtual void toggleAutoFollowActiveWindow();
    // The active window moved and resized to `size` at `position` (the selected display's points)
    // by the window resizer.
    virtual void resizeActiveWindow(SizeD size, PointD position);
    void startAutoFollowIfConditionsMet();
    void stopAutoFollowActiveWindow();

private:
    class CaptureLink;
    static DefaultValues computeDefaultValues(const DisplayList& displays);
    void registerDefaults();
    void performSaveSettings();
    void writeFrameRects();
    void loadSelectedDisplay();
    void loadSelectedRatio();
    void loadFrameRects();

    // A new controller for the run with `captureRect` (else calculateCaptureRect()), set up and
    // showing its preview.
    void startCaptureController(std::optional<RectL> captureRect);
    void stopCapture(bool announce);
    // The run captures the selected display: its controller moves there, or a new one starts there.
    void moveCaptureToSelectedDisplay();
    // Remembers the frame for the selected ratio and switches to `ratio`.
    void switchAspectRatio(const AspectRatio& ratio, bool useCustomSize);
    // The frame of the selected ratio on the selected display, from its stored fractions.
    std::optional<RectL> storedFrameRectForSelectedRatio() const;
    // After a ratio switch: the overlay (or its removal) and the capture follow the new frame.
    void layOutFrameForRatio();
    void storeFrameRectForSelectedRatio();
    void startAutoFollowActiveWindow();
    // The frame becomes `rect`, kept for a saved ratio or as the custom size otherwise.
    void applyActiveWindowRect(const RectL& rect);
    // The identifiers of the enabled blurred applications, in list order.
    std::vector<std::string> enabledBlurredAppIdentifiers() const;

    DefaultsStore& store_;
    DisplayList& displays_;
    NotificationCenter& center_;
    VirtualCameraManager& cameraManager() const;
    PermissionManager& permissions() const;

    AppStateServices services_;
    std::unique_ptr<SessionParts> ownParts_;
    SessionParts* parts_ = nullptr;
    std::unique_ptr<CaptureLink> captureLink_;
    Cancellable displayChangeCancellable_;
    // The observers of one mirroring run.
    ObserverToken framePositionObserver_;
    ObserverToken captureFPSObserver_;
    ObserverToken excludedWindowsObserver_;
    ObserverToken accessibilityObserver_;
    ObserverToken screenCaptureObserver_;
    AppStateToolbarAdapter toolbarAdapter_{*this};
    std::unique_ptr<CountdownAppState> countdownAppState_;
    // The annotations handed from a removed overlay to the next one.
    std::optional<FrameAnnotations::DrawingState> carriedDrawings_;
    // Whether the state still exists, for blocks it leaves on the main queue.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace orvessa
