#pragma once
// The application's SessionActions: the state's own methods, the running capture controller, the
// permission service, the parts of a run, the delegate's parts and the display badge; what the
// delegate itself does (hiding the popup, the settings window, finding a display's screen, ending
// the application) comes in as functions. Main thread.
#include "controllers/SessionActions.h"

#include <QRect>

#include <functional>
#include <optional>

namespace orvessa {

class AppState;
class AutoUpdateManager;
class DisplayIDIndicator;
class PermissionManager;
class SessionParts;
class ShellParts;

class AppSessionActions final : public SessionActions {
public:
    struct Environment {
        AppState& appState;
        PermissionManager& permissions;
        SessionParts& parts;
        ShellParts& shellParts;
        DisplayIDIndicator& badge;
        std::function<void()> hideMenuWindow;
        std::function<void()> showSettingsWindow;
        std::function<std::optional<QRect>(DisplayID)> screenFor;
        std::function<void()> terminate;
        AutoUpdateManager* updates = nullptr; // AutoUpdateManager::shared() when none
    };

    explicit AppSessionActions(Environment environment) : env_(std::move(environment)) {}

    void saveSettings() override;
    void startCapture() override;
    void stopCapture() override;
    void toggleFrame() override;
    void createFrameOverlay() override;
    void removeFrameOverlay() override;
    void disableDrawingAndPointers() override;
    void updateCaptureRect() override;
    void updateCaptureSettings() override;
    void updateCustomFrameIfNeeded() override;
    void refreshKeystrokeOverlay() override;
    void updateExcludedAppsFilter() override;
    void updateWindowObserverState() override;
    void updatePreviewWindowPosition() override;
    void updatePipWindowVisibility() override;
    void updateDisplayWhileMirroring(DisplayID previousDisplay) override;
    void savePreferredDisplayForCurrentSetup(DisplayID display) override;
    void applyRatioHotkey(const std::string& id) override;
    void addSavedRatio() override;
    void updateSavedRatio(const SavedRatio& ratio) override;
    void deleteSavedRatio(const std::string& id) override;
    void snapFrameToActiveWindow() override;
    void toggleAutoFollowActiveWindow() override;
    bool hasCaptureController() const override;
    void updateInsets(double inset) override;
    void updateBlurEffect(bool blur) override;
    bool hasFrameOverlay() const override;
    void updateFrameOverlay() override;
    void requestAccessibilityPermission(const std::string& description) override;
    void requestScreenCapturePermission() override;
    void showNoAppsSelectedDialog() override;
    void resizeActiveWindow(const RectL& frame) override;
    void stopWindowTracking() override;
    void stopPeriodicUpdateChecks() override;
    void checkForUpdates() override;
    void showDisplayBadge(DisplayID display) override;
    void hideMenuWindow() override;
    void showSettingsWindow() override;
    void terminateSoon() override;

private:
    Environment env_;
};

} // namespace orvessa
