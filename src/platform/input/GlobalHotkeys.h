#pragma once
// System-wide hotkeys: a key (an ANSI code of the settings) with Carbon modifiers, grabbed so that
// pressing it anywhere reaches us. Each registration has an id, its index in the registry (never
// reused during a run). A chord that another program holds, or that is registered already, is
// refused. A held key runs its hotkey once. Main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace orvessa {

class GlobalHotkeys {
public:
    using HotkeyID = std::uint32_t;
    using Handler = std::function<void(HotkeyID)>;

    // On the running Qt application's X connection (key grabs on the root window); none, with
    // `error` set, when the application does not run on X11.
    static std::unique_ptr<GlobalHotkeys> x11(std::string* error);

    virtual ~GlobalHotkeys() = default;

    // The id of the new hotkey, or none with the reason in `error`.
    virtual std::optional<HotkeyID> registerHotkey(int keyCode, std::uint32_t carbonModifiers, std::string* error) = 0;
    // Releases it; an unknown id is ignored.
    virtual void unregisterHotkey(HotkeyID id) = 0;

    // Runs for every press of a registered chord.
    void setPressedHandler(Handler handler) { pressed_ = std::move(handler); }
    // Runs for a hotkey that a keyboard change made unavailable (its new chord is held by another
    // program, or its modifier is gone); the id is unregistered by then.
    void setLostHandler(Handler handler) { lost_ = std::move(handler); }

protected:
    Handler pressed_;
    Handler lost_;
};

} // namespace orvessa
