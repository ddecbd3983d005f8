#pragma once
// The keyboard's keymap, read from the X server when made (without an X connection, the XKB
// defaults'), for telling the application's key presses apart: the place of a press on the
// keyboard, as the global hotkeys take it, and the letter it stands for in a shortcut. Made again
// where the keyboard may have changed (each recording, each start of the drawing keys). Main
// thread.
#include <optional>
#include <string>

class QKeyEvent;
struct xkb_keymap;

namespace orvessa {

class LiveKeymap {
public:
    // The server's keymap as it is now.
    LiveKeymap();
    // Over `keymap`, of which it takes a reference (none: no press is told by its place).
    explicit LiveKeymap(xkb_keymap* keymap);
    ~LiveKeymap();
    LiveKeymap(const LiveKeymap&) = delete;
    LiveKeymap& operator=(const LiveKeymap&) = delete;

    // The hotkey text of the pressed key by its place (KeyMapping::hotkeyText): "Z" for the key at
    // Z's place on a US keyboard whatever it prints; none for other keys and for a press that does
    // not carry its X key code (one sent by a program).
    std::optional<std::string> hotkeyText(const QKeyEvent& event) const;

    // The letter, lower case, that the press stands for in a shortcut such as Ctrl+Z: the Latin
    // letter the key types (the key labelled Z on a German keyboard gives 'z'); on a layout whose
    // letter keys type another script (Russian, Greek), the letter at the key's place, as the
    // hotkeys take it (the Russian Я gives 'z'). None for every other key.
    std::optional<char> shortcutLetter(const QKeyEvent& event) const;

private:
    xkb_keymap* keymap_ = nullptr;
};

} // namespace orvessa
