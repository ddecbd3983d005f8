#include "AppShellParts.h"

#include "AppDelegate.h"
#include "state/AppState.h"

#include "state_services/hotkeys/HotkeyManager.h"

namespace orvessa {

AppShellParts::AppShellParts(NotificationCenter& center, AutoUpdateManager& updates) : center_(center), updates_(updates) {}

AppShellParts::~AppShellParts() = default;

void AppShellParts::createHotkeyManager(AppState& appState) {
    if (hotkeyManager_) return;
    HotkeyManagerEnvironment environment;
    environment.center = &center_;
    environment.toggleMenuWindow = [] {
        if (AppDelegate* delegate = AppDelegate::shared()) delegate->toggleMenuWindow();
    };
    hotkeyManager_ = std::make_unique<HotkeyManager>(appState, std::move(environment));
}

void AppShellParts::startPeriodicChecks() { updates_.startPeriodicChecks(); }
void AppShellParts::stopPeriodicChecks() { updates_.stopPeriodicChecks(); }

void AppShellParts::showReleaseNotesIfNeeded(AppState& appState) {
    ReleaseNotesDialog::showIfNeeded(appState, releaseNotesServices_ ? releaseNotesServices_() : ReleaseNotesDialog::Services::shared());
}

std::optional<bool> AppShellParts::isHotkeyRegistered(const std::string& id) const {
    if (!hotkeyManager_) return std::nullopt;
    return hotkeyManager_->registeredHotkeys().contains(id);
}

} // namespace orvessa
