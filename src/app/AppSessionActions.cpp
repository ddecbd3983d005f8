#include "AppSessionActions.h"

#include "state/AppState.h"
#include "state/SessionParts.h"
#include "ShellParts.h"

#include "platform/foundation/Scheduler.h"
#include "services/capture/PartialScreenCaptureController.h"
#include "services/permissions/PermissionManager.h"
#include "services/updates/AutoUpdateManager.h"
#include "ui/dialogs/NoAppsSelectedDialog.h"
#include "ui/windows/DisplayIDIndicator.h"

namespace orvessa {

void AppSessionActions::saveSettings() { env_.appState.saveSettings(); }
void AppSessionActions::startCapture() { env_.appState.startCapture(); }
void AppSessionActions::stopCapture() { env_.appState.stopCapture(); }

void AppSessionActions::toggleFrame() { env_.appState.toggleFrame(); }

void AppSessionActions::createFrameOverlay() { env_.appState.createFrameOverlay(); }
void AppSessionActions::removeFrameOverlay() { env_.appState.removeFrameOverlay(); }
void AppSessionActions::disableDrawingAndPointers() { env_.appState.disableDrawingAndPointers(); }
void AppSessionActions::updateCaptureRect() { env_.appState.updateCaptureRect(); }

void AppSessionActions::updateCaptureSettings() {
    AppState& s = env_.appState;
    if (s.captureController) s.captureController->updateCaptureSettings(s.captureCursor.get(), s.captureMouseClicks.get());
}

void AppSessionActions::updateCustomFrameIfNeeded() { env_.appState.updateCustomFrameIfNeeded(); }
void AppSessionActions::refreshKeystrokeOverlay() { env_.appState.refreshKeystrokeOverlay(); }

void AppSessionActions::updateExcludedAppsFilter() { env_.appState.updateExcludedAppsFilter(); }

void AppSessionActions::updateWindowObserverState() { env_.appState.updateWindowObserverState(); }

void AppSessionActions::updatePreviewWindowPosition() {
    AppState& s = env_.appState;
    if (s.isMirroring.get() && s.captureController) s.captureController->updatePreviewWindowPosition();
}

void AppSessionActions::updatePipWindowVisibility() { env_.appState.updatePipWindowVisibility(); }

void AppSessionActions::updateDisplayWhileMirroring(DisplayID previous) { env_.appState.updateDisplayWhileMirroring(previous); }
void AppSessionActions::savePreferredDisplayForCurrentSetup(DisplayID d) { env_.appState.savePreferredDisplayForCurrentSetup(d); }
void AppSessionActions::applyRatioHotkey(const std::string& id) { env_.appState.applyRatioHotkey(id); }
void AppSessionActions::addSavedRatio() { env_.appState.addSavedRatio(); }
void AppSessionActions::updateSavedRatio(const SavedRatio& ratio) { env_.appState.updateSavedRatio(ratio); }
void AppSessionActions::deleteSavedRatio(const std::string& id) { env_.appState.deleteSavedRatio(id); }

void AppSessionActions::snapFrameToActiveWindow() { env_.appState.snapFrameToActiveWindow(); }

void AppSessionActions::toggleAutoFollowActiveWindow() { env_.shellParts.toggleAutoFollowActiveWindow(env_.appState); }

bool AppSessionActions::hasCaptureController() const { return env_.appState.captureController != nullptr; }

void AppSessionActions::updateInsets(double inset) {
    if (auto& controller = env_.appState.captureController) controller->updateInsets(inset);
}

void AppSessionActions::updateBlurEffect(bool blur) {
    if (auto& controller = env_.appState.captureController) controller->updateBlurEffect(blur);
}

bool AppSessionActions::hasFrameOverlay() const { return env_.parts.hasFrameOverlay(); }
// Building the overlay while one exists updates it for the current settings.
void AppSessionActions::updateFrameOverlay() { env_.appState.createFrameOverlay(); }

void AppSessionActions::requestAccessibilityPermission(const std::string& description) {
    env_.permissions.requestAccessibilityPermission(description);
}

void AppSessionActions::requestScreenCapturePermission() { env_.permissions.requestScreenCapturePermission(); }
void AppSessionActions::showNoAppsSelectedDialog() { NoAppsSelectedDialog::showIfNeeded(env_.appState.defaults()); }

void AppSessionActions::resizeActiveWindow(const RectL& frame) {
    env_.appState.resizeActiveWindow({frame.width, frame.height}, {frame.x, frame.y});
}

void AppSessionActions::stopWindowTracking() { env_.parts.stopTracking(); }
void AppSessionActions::stopPeriodicUpdateChecks() { env_.shellParts.stopPeriodicChecks(); }

void AppSessionActions::checkForUpdates() {
    (env_.updates ? *env_.updates : AutoUpdateManager::shared()).checkForUpdates(true, false, false);
}

void AppSessionActions::showDisplayBadge(DisplayID display) {
    if (!env_.screenFor) return;
    if (const std::optional<QRect> screen = env_.screenFor(display)) env_.badge.show(display, *screen);
}

void AppSessionActions::hideMenuWindow() {
    if (env_.hideMenuWindow) env_.hideMenuWindow();
}

void AppSessionActions::showSettingsWindow() {
    if (env_.showSettingsWindow) env_.showSettingsWindow();
}

void AppSessionActions::terminateSoon() {
    auto terminate = env_.terminate;
    MainQueue::after(0.1, [terminate] {
        if (terminate) terminate();
    });
}

} // namespace orvessa
