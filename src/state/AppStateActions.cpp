// What switches window tracking and observation during a run, and the actions of the settings and
// the hotkeys: frame rate, camera output, launch at login, hotkey modifiers, keystrokes and the
// frame view's toolbar actions.
#include "AppState.h"
#include "SessionParts.h"

#include "camera_link/VirtualCameraFrameWriter.h"
#include "models/Localization.h"
#include "platform/foundation/Log.h"
#include "services/capture/PartialScreenCaptureController.h"
#include "services/notifications/NotificationManager.h"

namespace orvessa {
namespace {
constexpr std::uint32_t kCommandKeyMask = 0x100;
constexpr std::uint32_t kShiftKeyMask = 0x200;
constexpr std::uint32_t kOptionKeyMask = 0x800;
constexpr std::uint32_t kControlKeyMask = 0x1000;
} // namespace

std::vector<std::string> AppState::enabledBlurredAppIdentifiers() const {
    std::vector<std::string> identifiers;
    for (const auto& app : blurredApps.get())
        if (app.enabled) identifiers.push_back(app.identifier);
    return identifiers;
}

void AppState::updateWindowTrackerState() {
    const std::vector<std::string> identifiers = enabledBlurredAppIdentifiers();
    if (isMirroring.get() && blurSpecificApps.get() && !identifiers.empty()) {
        if (frameRect.get()) parts_->setTrackerFrameRect(*frameRect.get());
        parts_->setTrackerDisplayID(selectedDisplay.get());
        parts_->startTracking();
    } else {
        parts_->stopTracking();
    }
}

void AppState::updateWindowObserverState() {
    std::vector<CustomExcludeRule> rules;
    for (const auto& rule : customExcludeRules.get())
        if (rule.enabled) rules.push_back(rule);
    if (excludeAppsFromMirroring.get() && !rules.empty() && isMirroring.get()) {
        // A running observer takes the rules as they are now.
        parts_->startObserving(rules);
    } else {
        parts_->stopObserving();
        if (isMirroring.get() && captureController) captureController->updateExcludedWindows({});
    }
}

void AppState::updateCaptureFPS(CaptureFPS fps) {
    captureFPS = fps;
    saveSettings();
    center_.post("CaptureFPSChanged");
}

VirtualCameraManager& AppState::cameraManager() const {
    return services_.cameraManager ? *services_.cameraManager : VirtualCameraManager::shared();
}

void AppState::setVirtualCameraEnabled(bool enabled) {
    virtualCameraEnabled = enabled;
    saveSettings();
    auto& manager = cameraManager();
    auto& writer = VirtualCameraFrameWriter::shared();
    if (enabled) {
        manager.status = VirtualCameraManager::Status::unknown();
        manager.startPolling(VirtualCameraManager::PollingOwner::session);
        manager.install();
        writer.beginFrameServing();
        if (captureController) captureController->hidePreviewWindowForVirtualCamera();
    } else {
        manager.stopPolling(VirtualCameraManager::PollingOwner::session);
        if (captureController) captureController->showPreviewWindowForVirtualCamera();
        writer.endFrameServing();
    }
}

void AppState::updateLaunchAtLogin() {
    const LoginItem item = services_.loginItem ? *services_.loginItem : LoginItem::mainApp();
    const bool wanted = launchAtLogin.get();
    const std::string error = wanted ? item.registerItem() : item.unregisterItem();
    if (error.empty()) return;
    printLine((wanted ? "Failed to register for launch at login: " : "Failed to unregister for launch at login: ") + error);
    // The switch shows what will happen at the next login.
    launchAtLogin = item.isRegistered();
    saveSettings();
    NotificationManager::shared().showErrorNotification(
        localizedString("launch_at_login_failed", "Orvessa could not be added to the programs started at login"));
}

std::uint32_t AppState::modifierMask() const {
    std::uint32_t mask = 0;
    if (useCommandKey.get()) mask |= kCommandKeyMask;
    if (useOptionKey.get()) mask |= kOptionKeyMask;
    if (useControlKey.get()) mask |= kControlKeyMask;
    if (useShiftKey.get()) mask |= kShiftKeyMask;
    return mask;
}

void AppState::updateModifierKeys(bool command, bool option, bool control, bool shift) {
    useCommandKey = command;
    useOptionKey = option;
    useControlKey = control;
    useShiftKey = shift;
}

HotkeyModifiers AppState::hotkeyModifiers() const {
    return {useCommandKey.get(), useOptionKey.get(), useControlKey.get(), useShiftKey.get()};
}

// The settings reactions save and redraw, once, whatever switched it.
void AppState::toggleKeystrokesAction() { showKeystrokes = !showKeystrokes.get(); }

void AppState::refreshKeystrokeOverlay() { parts_->setFrameViewNeedsDisplay(); }

void AppState::toggleLaserPointerAction() { parts_->handleToolbarAction(ToolbarAction::Kind::toggleLaserPointer); }
void AppState::toggleZoomPointerAction() { parts_->handleToolbarAction(ToolbarAction::Kind::toggleZoomPointer); }
void AppState::toggleTimerAction() { parts_->handleToolbarAction(ToolbarAction::Kind::toggleTimer); }
void AppState::togglePausePlayAction() { parts_->handleToolbarAction(ToolbarAction::Kind::togglePausePlay); }
void AppState::toggleToolbarAction() { parts_->handleToolbarAction(ToolbarAction::Kind::toggleToolbox); }
void AppState::rotatePositionAction() { parts_->handleToolbarAction(ToolbarAction::Kind::rotatePosition); }
void AppState::toggleSpotlightAction() { parts_->handleToolbarAction(ToolbarAction::Kind::toggleSpotlight); }

} // namespace orvessa
