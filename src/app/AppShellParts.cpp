#include "AppShellParts.h"

#include "AppDelegate.h"
#include "state/AppState.h"

#include "services/hotkeys/HotkeyManager.h"

namespace orvessa {

AppShellParts::AppShellParts(NotificationCenter& center) : center_(center) {}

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

std::optional<bool> AppShellParts::isHotkeyRegistered(const std::string& id) const {
    if (!hotkeyManager_) return std::nullopt;
    return hotkeyManager_->registeredHotkeys().contains(id);
}

} // namespace orvessa
