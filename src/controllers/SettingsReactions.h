#pragma once
// What a change of a quick setting does, wherever it came from (the popup's switches, a hotkey, a
// settings import, restoring the defaults): the overlay is rebuilt, the running capture follows,
// a permission is asked for, a one-time notice shown, and the settings are saved. Made once after
// start-up and kept for the whole run, whether the popup is shown or not. A reaction runs on the
// main queue once the property holds its new value, never for the value it had when the
// reactions were made nor for a write of the same value. Main thread.
#include "platform/foundation/Cancellable.h"

#include <memory>
#include <vector>

namespace orvessa {

class AppState;
class DefaultsStore;
class SessionActions;

class SettingsReactions {
public:
    static constexpr const char* kNoAppsSelectedDialogShownKey = "NoAppsSelectedDialogShown";

    // `store` holds the one-time notice's flag.
    SettingsReactions(AppState& appState, SessionActions& actions, DefaultsStore& store);
    ~SettingsReactions();
    SettingsReactions(const SettingsReactions&) = delete;
    SettingsReactions& operator=(const SettingsReactions&) = delete;

private:
    template <class T, class React>
    void react(T& property, React reaction);
    void showNoAppsNoticeOnce();

    AppState& appState_;
    SessionActions& actions_;
    DefaultsStore& store_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::vector<Cancellable> cancellables_;
};

} // namespace orvessa
