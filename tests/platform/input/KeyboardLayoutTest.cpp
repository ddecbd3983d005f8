// Key labels on keymaps made from names, as the keystroke display shows them.
#include "platform/input/KeyboardLayout.h"

#include <gtest/gtest.h>

#include <xkbcommon/xkbcommon.h>

#include <memory>

using namespace orvessa;

namespace {

// X key codes (evdev + 8).
constexpr std::uint32_t kC = 54, kE = 26, k2 = 11, kAD06 = 29, kQ = 24, kF5 = 71, kKPEnter = 104, kReturn = 36, kTilde = 49,
                        kShiftL = 50, kControlL = 37, kSpace = 65, kLeft = 113, kDelete = 119, kTab = 23, kKP1 = 87,
                        kEscape = 9, kPrior = 112;

std::unique_ptr<KeyboardLayout> layoutFor(const char* name) {
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names{"evdev", "pc105", name, "", ""};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    xkb_context_unref(context);
    if (!keymap) return nullptr;
    auto layout = std::make_unique<KeyboardLayout>(keymap);
    xkb_keymap_unref(keymap);
    return layout;
}

} // namespace

// What a chord shows: the held modifiers' keycaps, then the key's.
std::string shown(const KeyboardLayout& layout, std::uint32_t key) {
    std::string text;
    for (const std::string& name : layout.heldModifierNames()) text += name + " ";
    return text + layout.label(key);
}

TEST(KeyboardLayout, ChordsShowAsPcKeyboardsPrintThemOnUsAndDe) {
    auto us = layoutFor("us");
    auto de = layoutFor("de");
    ASSERT_TRUE(us && de) << "the XKB data of xkb-data";
    // Control, Mod1 (Alt), Mod4 (Super), Mod2 (Num Lock) and Mod5 (AltGr) as xkbcommon names them.
    const struct {
        KeyboardLayout& layout;
        std::vector<std::string> held;
        std::uint32_t key;
        const char* shown;
    } cases[] = {
        {*us, {}, kC, "c"},
        {*us, {"Control"}, kC, "Ctrl c"},
        {*us, {"Mod4"}, kE, "Super e"},
        {*us, {"Control", "Mod1"}, kDelete, "Ctrl Alt Del"},
        {*us, {"Shift"}, kTab, "Shift ⇥"},
        {*us, {"Shift"}, k2, "Shift @"},
        {*us, {"Mod4", "Shift", "Mod1", "Control"}, k2, "Ctrl Alt Super Shift @"},
        {*us, {"Mod2"}, kKP1, "1"},
        {*us, {}, kKP1, "End"},
        {*us, {}, kEscape, "Esc"},
        {*us, {}, kPrior, "PgUp"},
        {*us, {}, kAD06, "y"},
        {*de, {}, kAD06, "z"},
        {*de, {"Mod5"}, kQ, "@"},
        {*de, {}, kTilde, "^"}, // a dead key: its spacing character
        {*us, {}, kF5, "F5"},
        {*us, {}, kKPEnter, "⏎"},
        {*us, {}, kReturn, "⏎"},
        {*us, {}, kSpace, "␣"},
        {*us, {}, kLeft, "←"},
    };
    for (const auto& c : cases) {
        c.layout.setHeldModifiers(c.held);
        EXPECT_EQ(shown(c.layout, c.key), c.shown) << c.key;
    }
    us->setHeldModifiers({});
    EXPECT_TRUE(us->isModifierKey(kShiftL));
    EXPECT_TRUE(us->isModifierKey(kControlL));
    EXPECT_FALSE(us->isModifierKey(kC));
    // A key code that carries no symbol at all.
    EXPECT_EQ(us->label(255), "Key 255");
}
