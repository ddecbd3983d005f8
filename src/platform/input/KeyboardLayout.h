#pragma once
// What the keys show: an xkbcommon state over a keymap (the live one on X, or one made from names in
// tests), kept in step with the server's modifier and group state, and the label of a key as the
// keystroke display shows it. The display is watched by others, so it names the modifiers as PC
// keyboards print them (Ctrl, Alt, Super, Shift), not by the symbols of our own hotkey controls.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct xkb_keymap;
struct xkb_state;

namespace orvessa {

class KeyboardLayout {
public:
    // Takes a reference of `keymap`.
    explicit KeyboardLayout(xkb_keymap* keymap);
    ~KeyboardLayout();
    KeyboardLayout(const KeyboardLayout&) = delete;
    KeyboardLayout& operator=(const KeyboardLayout&) = delete;

    // The server's state as an XKB StateNotify reports it.
    void updateMask(std::uint32_t baseMods, std::uint32_t latchedMods, std::uint32_t lockedMods, std::int32_t baseGroup,
                    std::int32_t latchedGroup, std::int32_t lockedGroup);
    // Sets the named modifiers as held (tests; "Shift", "Control", "Mod1", "Mod5" ...).
    void setHeldModifiers(const std::vector<std::string>& names);

    // Whether the key is a modifier (its press is no key of its own).
    bool isModifierKey(std::uint32_t keycode) const;
    // The names of the held modifiers, in the order Ctrl, Alt, Super, Shift.
    std::vector<std::string> heldModifierNames() const;
    // The key's label in the current state: F-keys by name, the special keys' symbols or names, the typed
    // characters (without Alt or Super), the characters of the key with only Shift, the key's
    // first symbol, else "Key N" with the X key code.
    std::string label(std::uint32_t keycode) const;

private:
    std::string characters(xkb_state* state, std::uint32_t keycode) const;
    bool isActive(const char* name) const;

    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
};

} // namespace orvessa
