#pragma once
// The delegate's parts as the application wires them: the global hotkeys, the daily update check of
// the delegate's update manager, the release notes, and following the active window through the state.
#include "ShellParts.h"

#include "ui/dialogs/ReleaseNotesDialog.h"

#include <functional>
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
    void showReleaseNotesIfNeeded(AppState& appState) override;
    // What the release notes open with: the shared services unless given.
    void setReleaseNotesServices(std::function<ReleaseNotesDialog::Services()> services) {
        releaseNotesServices_ = std::move(services);
    }
    std::optional<bool> isHotkeyRegistered(const std::string& id) const override;

    HotkeyManager* hotkeyManager() const { return hotkeyManager_.get(); }

private:
    NotificationCenter& center_;
    AutoUpdateManager& updates_;
    std::unique_ptr<HotkeyManager> hotkeyManager_;
    std::function<ReleaseNotesDialog::Services()> releaseNotesServices_;
};

} // namespace orvessa
