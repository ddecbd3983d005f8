#include "KeyboardLayout.h"

#include <xkbcommon/xkbcommon.h>

#include <cstring>
#include <utility>

namespace orvessa {
namespace {

// Keys with a label of their own, by keysym: the symbols PC keyboards print, and the names they
// print where a symbol would be read as another system's (the keypad's navigation keys as their
// counterparts).
std::optional<std::string> specialLabel(xkb_keysym_t sym) {
    switch (sym) {
    case XKB_KEY_Return:
    case XKB_KEY_KP_Enter: return "⏎";
    case XKB_KEY_Tab:
    case XKB_KEY_ISO_Left_Tab: return "⇥";
    case XKB_KEY_space: return "␣";
    case XKB_KEY_BackSpace: return "⌫";
    case XKB_KEY_Escape: return "Esc";
    case XKB_KEY_Home:
    case XKB_KEY_KP_Home: return "Home";
    case XKB_KEY_Prior:
    case XKB_KEY_KP_Prior: return "PgUp";
    case XKB_KEY_Delete:
    case XKB_KEY_KP_Delete: return "Del";
    case XKB_KEY_End:
    case XKB_KEY_KP_End: return "End";
    case XKB_KEY_Next:
    case XKB_KEY_KP_Next: return "PgDn";
    case XKB_KEY_Left:
    case XKB_KEY_KP_Left: return "←";
    case XKB_KEY_Right:
    case XKB_KEY_KP_Right: return "→";
    case XKB_KEY_Down:
    case XKB_KEY_KP_Down: return "↓";
    case XKB_KEY_Up:
    case XKB_KEY_KP_Up: return "↑";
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

std::vector<std::string> KeyboardLayout::heldModifierNames() const {
    std::vector<std::string> names;
    if (isActive(XKB_MOD_NAME_CTRL)) names.push_back("Ctrl");
    if (isActive(XKB_MOD_NAME_ALT)) names.push_back("Alt");
    if (isActive(XKB_MOD_NAME_LOGO)) names.push_back("Super");
    if (isActive(XKB_MOD_NAME_SHIFT)) names.push_back("Shift");
    return names;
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
    if (auto special = specialLabel(live)) return *special;
    // A keypad key's first symbol is the navigation key that Num Lock turns into a digit.
    const bool keypad = base >= XKB_KEY_KP_Space && base <= XKB_KEY_KP_9;
    if (!keypad)
        if (auto special = specialLabel(base)) return *special;

    // The characters of the key with only Shift (and the locked group) held; Num Lock stays as it
    // is, since it decides what a keypad key is (a digit or the key printed beneath it).
    xkb_state* plain = xkb_state_new(keymap_);
    xkb_mod_mask_t kept = 0, locked = 0;
    if (const xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap_, XKB_MOD_NAME_SHIFT);
        index != XKB_MOD_INVALID && isActive(XKB_MOD_NAME_SHIFT))
        kept = 1u << index;
    if (const xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap_, XKB_MOD_NAME_NUM);
        index != XKB_MOD_INVALID && isActive(XKB_MOD_NAME_NUM))
        locked = 1u << index;
    xkb_state_update_mask(plain, kept, 0, locked, 0, 0, xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE));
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
