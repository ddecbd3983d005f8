#include "KeyboardLayout.h"

#include <xkbcommon/xkbcommon.h>

#include <cstring>
#include <utility>

namespace orvessa {
namespace {

// Keys with a symbol of their own, by keysym.
std::optional<std::string> specialLabel(xkb_keysym_t sym) {
    switch (sym) {
    case XKB_KEY_Return:
    case XKB_KEY_KP_Enter: return "⏎";
    case XKB_KEY_Tab:
    case XKB_KEY_ISO_Left_Tab: return "⇥";
    case XKB_KEY_space: return "␣";
    case XKB_KEY_BackSpace: return "⌫";
    case XKB_KEY_Escape: return "⎋";
    case XKB_KEY_Home: return "↖";
    case XKB_KEY_Prior: return "⇞";
    case XKB_KEY_Delete: return "⌦";
    case XKB_KEY_End: return "↘";
    case XKB_KEY_Next: return "⇟";
    case XKB_KEY_Left: return "←";
    case XKB_KEY_Right: return "→";
    case XKB_KEY_Down: return "↓";
    case XKB_KEY_Up: return "↑";
    default: return std::nullopt;
    }
}

// A dead key's spacing character.
std::optional<std::string> deadKeyLabel(xkb_keysym_t sym) {
    switch (sym) {
    case XKB_KEY_dead_grave: return "`";
    case XKB_KEY_dead_acute: return "´";
    case XKB_KEY_dead_circumflex: return "^";
    case XKB_KEY_dead_tilde: return "~";
    case XKB_KEY_dead_macron: return "¯";
    case XKB_KEY_dead_breve: return "˘";
    case XKB_KEY_dead_abovedot: return "˙";
    case XKB_KEY_dead_diaeresis: return "¨";
    case XKB_KEY_dead_abovering: return "°";
    case XKB_KEY_dead_doubleacute: return "˝";
    case XKB_KEY_dead_caron: return "ˇ";
    case XKB_KEY_dead_cedilla: return "¸";
    case XKB_KEY_dead_ogonek: return "˛";
    default: return std::nullopt;
    }
}

bool isControlText(const std::string& text) {
    if (text.empty()) return true;
    if (text.size() == 1) {
        const auto c = static_cast<unsigned char>(text[0]);
        return c < 0x20 || c == 0x7f;
    }
    return false;
}

std::string utf8(xkb_keysym_t sym) {
    char buffer[16] = {};
    if (xkb_keysym_to_utf8(sym, buffer, sizeof buffer) <= 0) return {};
    std::string text(buffer);
    return isControlText(text) ? std::string() : text;
}

} // namespace

KeyboardLayout::KeyboardLayout(xkb_keymap* keymap) : keymap_(xkb_keymap_ref(keymap)), state_(xkb_state_new(keymap)) {}

KeyboardLayout::~KeyboardLayout() {
    xkb_state_unref(state_);
    xkb_keymap_unref(keymap_);
}

void KeyboardLayout::updateMask(std::uint32_t baseMods, std::uint32_t latchedMods, std::uint32_t lockedMods,
                                std::int32_t baseGroup, std::int32_t latchedGroup, std::int32_t lockedGroup) {
    xkb_state_update_mask(state_, baseMods, latchedMods, lockedMods, static_cast<xkb_layout_index_t>(baseGroup),
                          static_cast<xkb_layout_index_t>(latchedGroup), static_cast<xkb_layout_index_t>(lockedGroup));
}

void KeyboardLayout::setHeldModifiers(const std::vector<std::string>& names) {
    xkb_mod_mask_t mask = 0;
    for (const auto& name : names)
        if (const xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap_, name.c_str()); index != XKB_MOD_INVALID)
            mask |= 1u << index;
    const auto locked = xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_LOCKED);
    xkb_state_update_mask(state_, mask, 0, 0, 0, 0, locked);
}

bool KeyboardLayout::isModifierKey(std::uint32_t keycode) const {
    const xkb_keysym_t* syms = nullptr;
    const int count = xkb_keymap_key_get_syms_by_level(keymap_, keycode, xkb_state_key_get_layout(state_, keycode), 0, &syms);
    for (int i = 0; i < count; ++i) {
        const xkb_keysym_t sym = syms[i];
        if ((sym >= XKB_KEY_Shift_L && sym <= XKB_KEY_Hyper_R) || (sym >= XKB_KEY_ISO_Lock && sym <= XKB_KEY_ISO_Last_Group_Lock) ||
            sym == XKB_KEY_Mode_switch || sym == XKB_KEY_Num_Lock)
            return true;
    }
    return false;
}

bool KeyboardLayout::isActive(const char* name) const {
    return xkb_state_mod_name_is_active(state_, name, XKB_STATE_MODS_EFFECTIVE) > 0;
}

std::vector<std::string> KeyboardLayout::heldModifierSymbols() const {
    std::vector<std::string> symbols;
    if (isActive(XKB_MOD_NAME_CTRL)) symbols.push_back("⌘");
    if (isActive(XKB_MOD_NAME_ALT)) symbols.push_back("⌥");
    if (isActive(XKB_MOD_NAME_LOGO)) symbols.push_back("⌃");
    if (isActive(XKB_MOD_NAME_SHIFT)) symbols.push_back("⇧");
    return symbols;
}

std::string KeyboardLayout::characters(xkb_state* state, std::uint32_t keycode) const {
    char buffer[64] = {};
    if (xkb_state_key_get_utf8(state, keycode, buffer, sizeof buffer) <= 0) return {};
    std::string text(buffer);
    return isControlText(text) ? std::string() : text;
}

std::string KeyboardLayout::label(std::uint32_t keycode) const {
    const xkb_keysym_t live = xkb_state_key_get_one_sym(state_, keycode);
    const xkb_layout_index_t group = xkb_state_key_get_layout(state_, keycode);
    const xkb_keysym_t* baseSyms = nullptr;
    const xkb_keysym_t base =
        xkb_keymap_key_get_syms_by_level(keymap_, keycode, group, 0, &baseSyms) > 0 ? baseSyms[0] : XKB_KEY_NoSymbol;
    for (xkb_keysym_t sym : {live, base})
        if (sym >= XKB_KEY_F1 && sym <= XKB_KEY_F20) {
            std::string name = "F";
            name += std::to_string(sym - XKB_KEY_F1 + 1);
            return name;
        }
    for (xkb_keysym_t sym : {live, base})
        if (auto special = specialLabel(sym)) return *special;

    // The characters of the key with only Shift (and the locked group) held.
    xkb_state* plain = xkb_state_new(keymap_);
    xkb_mod_mask_t shift = 0;
    if (const xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap_, XKB_MOD_NAME_SHIFT);
        index != XKB_MOD_INVALID && isActive(XKB_MOD_NAME_SHIFT))
        shift = 1u << index;
    xkb_state_update_mask(plain, shift, 0, 0, 0, 0, xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE));
    const std::string ignoringModifiers = characters(plain, keycode);
    xkb_state_unref(plain);
    if (!ignoringModifiers.empty()) {
        const std::string typed = characters(state_, keycode);
        const bool optionOrControl = isActive(XKB_MOD_NAME_ALT) || isActive(XKB_MOD_NAME_LOGO);
        return !optionOrControl && !typed.empty() ? typed : ignoringModifiers;
    }
    for (xkb_keysym_t sym : {live, base})
        if (auto dead = deadKeyLabel(sym)) return *dead;
    if (std::string first = utf8(base); !first.empty()) return first;
    return "Key " + std::to_string(keycode);
}

} // namespace orvessa
