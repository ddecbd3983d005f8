#pragma once
// The keys typed anywhere, for the keystroke display: raw key presses and releases and the
// keyboard's modifier state (XKB StateNotify) on the input monitor's connection, turned into labels
// by the live keyboard layout, and the MIT screen saver's state. Keys are selected while this object
// exists and not a moment longer. Nothing is logged. Main thread.
#include "platform/foundation/Cancellable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace orvessa {

class InputMonitor;
class KeyboardLayout;

class KeystrokeSource {
public:
    struct Handlers {
        // A key other than a modifier went down; `isRepeat` when it was down already.
        std::function<void(const std::string& label, bool isRepeat)> keyDown;
        // The held modifiers changed (their names: Ctrl, Alt, Super, Shift).
        std::function<void(const std::vector<std::string>& modifiers)> flagsChanged;
        // Whether a key other than a modifier is held down now.
        std::function<void(bool held)> keyHeld;
        // The screen saver came on (true) or went off.
        std::function<void(bool on)> screenSaver;
    };

    // Without XKB on the connection, keys are still reported with the core keymap's labels unknown
    // ("Key N").
    KeystrokeSource(InputMonitor& monitor, Handlers handlers);
    ~KeystrokeSource();
    KeystrokeSource(const KeystrokeSource&) = delete;
    KeystrokeSource& operator=(const KeystrokeSource&) = delete;

    bool isScreenSaverOn() const { return screenSaverOn_; }

private:
    void loadKeymap();
    void handleKey(std::uint32_t keycode, bool pressed);
    void handleOther(const void* event);

    InputMonitor& monitor_;
    Handlers handlers_;
    std::unique_ptr<KeyboardLayout> layout_;
    std::int32_t keyboardDevice_ = -1;
    std::uint8_t xkbEvent_ = 0, screenSaverEvent_ = 0;
    bool hasXkb_ = false, hasScreenSaver_ = false, screenSaverOn_ = false;
    std::set<std::uint32_t> down_; // keys other than modifiers that are down
    std::vector<std::string> lastModifiers_;
    Cancellable keys_, others_;
};

} // namespace orvessa
