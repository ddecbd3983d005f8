#pragma once
// The delegate's parts as the application wires them: the global hotkeys, and following the active
// window through the state; the release notes are not shown yet.
#include "ShellParts.h"

#include <memory>

namespace orvessa {

class HotkeyManager;
class NotificationCenter;

class AppShellParts : public ShellParts {
public:
    // The hotkey manager hears its notifications on `center`.
    explicit AppShellParts(NotificationCenter& center);
    ~AppShellParts() override;

    // The "open_menu" hotkey toggles the shared delegate's popup.
    void createHotkeyManager(AppState& appState) override;
    std::optional<bool> isHotkeyRegistered(const std::string& id) const override;

    HotkeyManager* hotkeyManager() const { return hotkeyManager_.get(); }

private:
    NotificationCenter& center_;
    std::unique_ptr<HotkeyManager> hotkeyManager_;
};

} // namespace orvessa
