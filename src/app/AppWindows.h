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

// The settings window over `services`, with the editing keys of its text fields.
QWidget* createSettingsWindow(AppState& appState, SettingsServices services);

// The first-run introduction, 600 x 700 so that it shows whole, titled "Welcome to Orvessa",
// closable, not resizable. Its "Get Started" button stores "IntroductionCompleted", posts it on
// `center` and then calls `onComplete`, in this order.
QWidget* createIntroductionWindow(AppState& appState, DefaultsStore& store, NotificationCenter& center,
                                  std::function<void()> onComplete);

} // namespace orvessa
