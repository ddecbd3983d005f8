#pragma once
// The global hotkeys of the stored bindings: registered with the modifier keys of the settings,
// kept in step with "UpdateHotkeys" and "UpdateHotkey", and each press turned back into its
// function id, whose action runs on the main queue. Made by the application delegate with the menu
// bar and kept for the whole run. Main thread.
#include "platform/foundation/NotificationCenter.h"
#include "platform/input/GlobalHotkeys.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace orvessa {

class AppState;

// What the manager uses besides the state. Empty fields take the application's own: the default
// notification centre and the X11 hotkeys; with no menu toggle the "open_menu" hotkey does nothing.
struct HotkeyManagerEnvironment {
    NotificationCenter* center = nullptr;
    std::unique_ptr<GlobalHotkeys> hotkeys;
    std::function<void()> toggleMenuWindow; // the delegate's popup
};

class HotkeyManager {
public:
    // What an aspect ratio's id follows in its hotkey id.
    static constexpr std::string_view kRatioPrefix = "ratio_";

    explicit HotkeyManager(AppState& appState, HotkeyManagerEnvironment environment = {});
    ~HotkeyManager();
    HotkeyManager(const HotkeyManager&) = delete;
    HotkeyManager& operator=(const HotkeyManager&) = delete;

    // "UpdateHotkeys": everything again from the map in user info "object" (id → key text).
    void updateHotkeys(const Notification& notification);
    // "UpdateHotkey": the id in user info "object" again from the state's bindings.
    void updateHotkey(const Notification& notification);

    // The non-empty bindings: the functions in their declaration order, then the other ids (the
    // aspect ratios') in key order, so that of two bindings of one chord the later one fails. An id
    // that is no function and no existing ratio is not registered (its binding stays stored).
    void registerAllHotkeys(const std::map<std::string, std::string>& bindings);
    void registerHotkey(const std::string& id, const std::string& letter);
    void unregisterHotkey(const std::string& id);
    void unregisterAllHotkeys();

    void hotkeyPressed(GlobalHotkeys::HotkeyID hotkeyID);
    // The bound id (a key of the state's hotkey letters) registered as `hotkeyID`.
    std::optional<std::string> findFunctionForHotkeyID(GlobalHotkeys::HotkeyID hotkeyID) const;
    // Runs what the function id (or "ratio_" + a ratio id) stands for (HotkeyActions.cpp).
    void executeFunction(const std::string& id);

    // The ANSI key code of a key text ("M", "5", "numpad5"), or -1.
    static int getKeyCode(const std::string& text);

    // The registered ids with their hotkey ids.
    std::map<std::string, GlobalHotkeys::HotkeyID> registeredHotkeys() const;

private:
    struct Registration {
        GlobalHotkeys::HotkeyID hotkeyID;
        std::string letter;
    };

    void hotkeyLost(GlobalHotkeys::HotkeyID hotkeyID);
    // Whether the id is a function's or an existing ratio's ("ratio_" + its id).
    bool isKnownID(const std::string& id) const;

    AppState& appState_;
    HotkeyManagerEnvironment env_;
    std::map<std::string, Registration> hotKeyRefs_;
    bool sessionChecked_ = false;
    ObserverToken updateHotkeysObserver_;
    ObserverToken updateHotkeyObserver_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace orvessa
