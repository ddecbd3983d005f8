#include "KeyMapping.h"

#include <linux/input-event-codes.h>
#include <xcb/xproto.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <string_view>

namespace orvessa::KeyMapping {
namespace {

struct KeyPosition {
    int ansi;
    const char* name;
    int evdev;
    const char* text; // the hotkey text of the key
};

// The keys a hotkey can use: letters, the main row's digits and the keypad's digits.
constexpr KeyPosition kPositions[] = {
    {0, "AC01", KEY_A, "A"},          {11, "AB05", KEY_B, "B"},         {8, "AB03", KEY_C, "C"},
    {2, "AC03", KEY_D, "D"},          {14, "AD03", KEY_E, "E"},         {3, "AC04", KEY_F, "F"},
    {5, "AC05", KEY_G, "G"},          {4, "AC06", KEY_H, "H"},          {34, "AD08", KEY_I, "I"},
    {38, "AC07", KEY_J, "J"},         {40, "AC08", KEY_K, "K"},         {37, "AC09", KEY_L, "L"},
    {46, "AB07", KEY_M, "M"},         {45, "AB06", KEY_N, "N"},         {31, "AD09", KEY_O, "O"},
    {35, "AD10", KEY_P, "P"},         {12, "AD01", KEY_Q, "Q"},         {15, "AD04", KEY_R, "R"},
    {1, "AC02", KEY_S, "S"},          {17, "AD05", KEY_T, "T"},         {32, "AD07", KEY_U, "U"},
    {9, "AB04", KEY_V, "V"},          {13, "AD02", KEY_W, "W"},         {7, "AB02", KEY_X, "X"},
    {16, "AD06", KEY_Y, "Y"},         {6, "AB01", KEY_Z, "Z"},          {18, "AE01", KEY_1, "1"},
    {19, "AE02", KEY_2, "2"},         {20, "AE03", KEY_3, "3"},         {21, "AE04", KEY_4, "4"},
    {23, "AE05", KEY_5, "5"},         {22, "AE06", KEY_6, "6"},         {26, "AE07", KEY_7, "7"},
    {28, "AE08", KEY_8, "8"},         {25, "AE09", KEY_9, "9"},         {29, "AE10", KEY_0, "0"},
    {82, "KP0", KEY_KP0, "numpad0"},  {83, "KP1", KEY_KP1, "numpad1"},  {84, "KP2", KEY_KP2, "numpad2"},
    {85, "KP3", KEY_KP3, "numpad3"},  {86, "KP4", KEY_KP4, "numpad4"},  {87, "KP5", KEY_KP5, "numpad5"},
    {88, "KP6", KEY_KP6, "numpad6"},  {89, "KP7", KEY_KP7, "numpad7"},  {91, "KP8", KEY_KP8, "numpad8"},
    {92, "KP9", KEY_KP9, "numpad9"},
};

const KeyPosition* position(int ansiCode) {
    const auto* end = std::end(kPositions);
    const auto* found = std::find_if(std::begin(kPositions), end, [&](const KeyPosition& p) { return p.ansi == ansiCode; });
    return found == end ? nullptr : found;
}

// Whether any level of the key's first layout produces one of `symbols`.
bool produces(xkb_keymap* keymap, std::uint32_t keycode, std::initializer_list<xkb_keysym_t> symbols) {
    if (!keymap || keycode < xkb_keymap_min_keycode(keymap) || keycode > xkb_keymap_max_keycode(keymap)) return false;
    const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap, keycode, 0);
    for (xkb_level_index_t level = 0; level < levels; ++level) {
        const xkb_keysym_t* syms = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(keymap, keycode, 0, level, &syms);
        for (int i = 0; i < count; ++i)
            if (std::find(symbols.begin(), symbols.end(), syms[i]) != symbols.end()) return true;
    }
    return false;
}

} // namespace

const char* xkbKeyName(int ansiCode) {
    const KeyPosition* p = position(ansiCode);
    return p ? p->name : nullptr;
}

std::uint32_t keycode(xkb_keymap* keymap, int ansiCode) {
    const KeyPosition* p = position(ansiCode);
    if (!p) return 0;
    if (keymap) {
        const xkb_keycode_t code = xkb_keymap_key_by_name(keymap, p->name);
        if (code != XKB_KEYCODE_INVALID) return code;
    }
    return std::uint32_t(p->evdev + 8);
}

std::optional<std::string> hotkeyText(xkb_keymap* keymap, std::uint32_t keycode) {
    if (!keymap || keycode < xkb_keymap_min_keycode(keymap) || keycode > xkb_keymap_max_keycode(keymap)) return std::nullopt;
    const char* name = xkb_keymap_key_get_name(keymap, keycode);
    if (!name) return std::nullopt;
    const std::string_view keyName(name);
    for (const KeyPosition& p : kPositions)
        if (keyName == p.name) return std::string(p.text);
    return std::nullopt;
}

ModifierBits modifierBits(const ModifierKeycodes& modifiers, xkb_keymap* keymap) {
    ModifierBits bits;
    // Mod1 ... Mod5; the first that holds a key wins.
    for (int index = 3; index < 8; ++index) {
        const auto bit = std::uint16_t(1u << index);
        for (std::uint32_t code : modifiers[std::size_t(index)]) {
            if (!bits.alt && produces(keymap, code, {XKB_KEY_Alt_L, XKB_KEY_Alt_R})) bits.alt = bit;
            if (!bits.super && produces(keymap, code, {XKB_KEY_Super_L, XKB_KEY_Super_R})) bits.super = bit;
            if (!bits.numLock && produces(keymap, code, {XKB_KEY_Num_Lock})) bits.numLock = bit;
        }
    }
    return bits;
}

std::optional<std::uint16_t> x11Modifiers(std::uint32_t carbonMask, const ModifierBits& bits) {
    std::uint16_t mods = 0;
    if (carbonMask & kCommandKey) mods |= XCB_MOD_MASK_CONTROL;
    if (carbonMask & kShiftKey) mods |= XCB_MOD_MASK_SHIFT;
    if (carbonMask & kOptionKey) {
        if (!bits.alt) return std::nullopt;
        mods |= bits.alt;
    }
    if (carbonMask & kControlKey) {
        if (!bits.super) return std::nullopt;
        mods |= bits.super;
    }
    return mods;
}

std::vector<std::uint16_t> lockVariants(std::uint16_t modifiers, const ModifierBits& bits) {
    std::vector<std::uint16_t> variants;
    for (std::uint16_t extra : {std::uint16_t(0), std::uint16_t(XCB_MOD_MASK_LOCK), bits.numLock,
                                std::uint16_t(XCB_MOD_MASK_LOCK | bits.numLock)}) {
        const auto state = std::uint16_t(modifiers | extra);
        if (std::find(variants.begin(), variants.end(), state) == variants.end()) variants.push_back(state);
    }
    return variants;
}

std::uint16_t withoutLocks(std::uint16_t state, const ModifierBits& bits) {
    constexpr std::uint16_t kAllModifiers = 0xFF; // Shift, Lock, Control, Mod1 ... Mod5
    return std::uint16_t(state & kAllModifiers & ~(XCB_MOD_MASK_LOCK | bits.numLock));
}

} // namespace orvessa::KeyMapping
