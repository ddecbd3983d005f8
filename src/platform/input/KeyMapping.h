#pragma once
// The stored hotkey keys and modifiers in X11 terms. Settings keep the ANSI virtual key codes (by
// position on a US keyboard) and the Carbon modifier masks; here they become the key at the same
// position on the live keymap and the modifier bits of the server's modifier map:
// Command = Control, Shift = Shift, Option = the ModN holding Alt, Control = the ModN holding Super.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct xkb_keymap;

namespace orvessa {

// The modifier bits that are not fixed by the core protocol, as the modifier map assigns them
// (0 when no ModN holds the key).
struct ModifierBits {
    std::uint16_t alt = 0;
    std::uint16_t super = 0;
    std::uint16_t numLock = 0;
};

namespace KeyMapping {

constexpr std::uint32_t kCommandKey = 0x100;
constexpr std::uint32_t kShiftKey = 0x200;
constexpr std::uint32_t kOptionKey = 0x800;
constexpr std::uint32_t kControlKey = 0x1000;

// The positional XKB key name ("AC01" for the A key) of an ANSI code; none for a code that no
// hotkey text produces.
const char* xkbKeyName(int ansiCode);

// The X key code at the ANSI code's position on `keymap`; where the keymap has no key of that name,
// the evdev code + 8. 0 for an unknown ANSI code.
std::uint32_t keycode(xkb_keymap* keymap, int ansiCode);

// The hotkey text of the key with X key code `keycode` on `keymap`, by the key's position as the
// grabs take it: "A"–"Z" and "0"–"9" for the keys at those places on a US keyboard (the key
// labelled Z on a German keyboard gives "Y"), "numpad0"–"numpad9" for the keypad's digits whatever
// Num Lock says; none for every other key.
std::optional<std::string> hotkeyText(xkb_keymap* keymap, std::uint32_t keycode);

// The key codes of the server's modifier map, one list per modifier in X's order (Shift, Lock,
// Control, Mod1 ... Mod5).
using ModifierKeycodes = std::array<std::vector<std::uint32_t>, 8>;

// Which ModN holds Alt_L/Alt_R, Super_L/Super_R and Num_Lock, the keys' symbols read on `keymap`.
ModifierBits modifierBits(const ModifierKeycodes& modifiers, xkb_keymap* keymap);

// The X modifiers of a Carbon mask; none when it needs a modifier that no ModN holds.
std::optional<std::uint16_t> x11Modifiers(std::uint32_t carbonMask, const ModifierBits& bits);

// The modifier states a grab must cover so that Caps Lock and Num Lock do not matter: the modifiers
// alone, with Lock, with Num Lock, with both (fewer when Num Lock has no bit).
std::vector<std::uint16_t> lockVariants(std::uint16_t modifiers, const ModifierBits& bits);

// A key event's state without the lock modifiers (and without the pointer buttons).
std::uint16_t withoutLocks(std::uint16_t state, const ModifierBits& bits);

} // namespace KeyMapping
} // namespace orvessa
