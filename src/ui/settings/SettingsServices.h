#pragma once
// What the settings window works through besides the application state. Nothing here is owned;
// everything outlives the window.
#include <functional>
#include <string>

class QWidget;

namespace orvessa {

class AccentColorManager;
class AlertPresenter;
class AppState;
class AutoUpdateManager;
class FileDialogs;
class LocalizationManager;
class SettingsManager;
class Theme;
class VirtualCameraManager;

// Makes the selector of applications that a General tab row hosts, for the state; the row owns it.
using AppSelectorFactory = std::function<QWidget*(AppState&)>;

struct SettingsServices {
    Theme& theme;
    AccentColorManager& accentColors;
    LocalizationManager& localization;
    VirtualCameraManager& camera;
    AutoUpdateManager& updates;
    SettingsManager& settingsFile;
    FileDialogs& fileDialogs;
    // The restore question and the camera's setup page; none: the question counts as cancelled.
    AlertPresenter* alerts = nullptr;
    // The applications to blur and to leave out; none: the row's place stays empty.
    AppSelectorFactory blurredAppsSelector = {};
    AppSelectorFactory excludedAppsSelector = {};
    // Whether the hotkey manager holds a registration for a storage key now; none: no key is shown
    // as taken by another program.
    std::function<bool(const std::string&)> isHotkeyRegistered = {};
    // Opens a web or mail address of the About tab; none: the desktop's (Workspace::open).
    std::function<void(const std::string&)> openURL = {};
};

} // namespace orvessa
