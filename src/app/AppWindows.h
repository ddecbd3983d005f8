#pragma once
// The window factories of the window registry ("settings", "introduction"). Each returns a new
// top-level widget that its caller owns.
#include "ui/settings/SettingsServices.h"

#include <functional>

class QWidget;

namespace orvessa {

class AppState;
class DefaultsStore;
class NotificationCenter;
class PermissionManager;
class VirtualCameraManager;
class WindowManager;

// What the introduction works with beside the state.
struct IntroductionWindowServices {
    DefaultsStore& store;
    NotificationCenter& center;
    PermissionManager& permissions;
    VirtualCameraManager& camera;
    WindowManager& windows;
    std::function<bool()> systemTrayAvailable;
};

// The settings window over `services`, with the editing keys of its text fields.
QWidget* createSettingsWindow(AppState& appState, SettingsServices services);

// The first-run introduction, 600 x 700 so that it shows whole, titled "Welcome to Orvessa",
// closable, not resizable. Its last step's "Get Started" stores "IntroductionCompleted", posts it on
// the services' centre and then calls `onComplete`, in this order.
QWidget* createIntroductionWindow(AppState& appState, const IntroductionWindowServices& services,
                                  std::function<void()> onComplete);

} // namespace orvessa
