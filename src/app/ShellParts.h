#pragma once
// The application delegate's parts that other subsystems own: the global hotkeys, the release
// notes, the daily update check and following the active window. Each call is named as its owner
// names it; the defaults do nothing, except the update checks', which go to the update manager, and
// the follower's, which calls the state. Main thread.
#include "services/updates/AutoUpdateManager.h"

#include <optional>
#include <string>

namespace orvessa {

class AppState;

class ShellParts {
public:
    virtual ~ShellParts() = default;

    // HotkeyManager(appState): registers every stored hotkey; kept by the delegate.
    virtual void createHotkeyManager(AppState&) {}
    // Whether the hotkey manager holds a registration for a storage key now (its
    // registeredHotkeys()); none while there is no manager.
    virtual std::optional<bool> isHotkeyRegistered(const std::string&) const { return std::nullopt; }
    // ReleaseNotesDialog::showIfNeeded(appState).
    virtual void showReleaseNotesIfNeeded(AppState&) {}
    // AutoUpdateManager::shared(): the daily check's timer.
    virtual void startPeriodicChecks() { AutoUpdateManager::shared().startPeriodicChecks(); }
    virtual void stopPeriodicChecks() { AutoUpdateManager::shared().stopPeriodicChecks(); }
    // AppState::toggleAutoFollowActiveWindow(): stops following, switches the setting off, saves.
    virtual void toggleAutoFollowActiveWindow(AppState& state);
};

} // namespace orvessa
