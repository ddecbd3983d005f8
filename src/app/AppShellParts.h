#pragma once
// The delegate's parts as the application wires them: the global hotkeys, the daily update check of
// the delegate's update manager, and following the active window through the state; the release
// notes are not shown yet.
#include "ShellParts.h"

#include <memory>

namespace orvessa {

class AutoUpdateManager;
class HotkeyManager;
class NotificationCenter;

class AppShellParts : public ShellParts {
public:
    // The hotkey manager hears its notifications on `center`.
    AppShellParts(NotificationCenter& center, AutoUpdateManager& updates);
    ~AppShellParts() override;

    // The "open_menu" hotkey toggles the shared delegate's popup.
    void createHotkeyManager(AppState& appState) override;
    void startPeriodicChecks() override;
    void stopPeriodicChecks() override;
    std::optional<bool> isHotkeyRegistered(const std::string& id) const override;

    HotkeyManager* hotkeyManager() const { return hotkeyManager_.get(); }

private:
    NotificationCenter& center_;
    AutoUpdateManager& updates_;
    std::unique_ptr<HotkeyManager> hotkeyManager_;
};

} // namespace orvessa
