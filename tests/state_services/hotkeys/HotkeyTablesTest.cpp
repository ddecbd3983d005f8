// The hotkey tables: key texts to key codes, function names, and the stored codes and modifier masks
// on X keymaps built here (a US and a German layout) and on modifier maps with Alt and Num Lock
// where a test puts them.
#include "models/HotkeyFunction.h"
#include "models/Localization.h"
#include "platform/input/KeyMapping.h"
#include "state_services/hotkeys/HotkeyManager.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>

using namespace orvessa;

TEST(HotkeyKeyCodes, FollowTheFourSteps) {
    const struct {
        const char* text;
        int code;
    } cases[] = {
        {"numpad5", 87}, {"KeyPad  5", 87}, {"NUMPAD 0", 82}, {"keypad9", 92}, {"5", 23}, {"0", 29}, {"9", 25},
        {"numpad", 45},  {"keypadx", 40},   {"a", 0},         {"A", 0},        {"m", 46}, {"Z", 6},  {"5x", 23},
        {"½", -1},       {"٣", -1},         {"", -1},         {"é", -1},       {"-", -1}, {"numpad½", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(HotkeyManager::getKeyCode(c.text), c.code) << c.text;
}

TEST(HotkeyFunctions, AreFoundByTheirNamesInDeclarationOrder) {
    const auto all = allCases<HotkeyFunction>();
    ASSERT_EQ(all.size(), 23u);
    for (HotkeyFunction function : all)
        EXPECT_EQ(hotkeyFunctionFromDisplayName(localizedDisplayName(function)), function) << rawValue(function);
    EXPECT_EQ(hotkeyFunctionFromDisplayName("Start/Stop Mirroring"), HotkeyFunction::mirroringShortcut);
    EXPECT_EQ(hotkeyFunctionFromDisplayName("Picture-in-Picture"), HotkeyFunction::pipWindow);
    EXPECT_EQ(localizationKey(HotkeyFunction::resizeActiveWindowToFrame), "resizeActiveWindowToFrame");
    for (const char* name : {"", "spotlight", "Spotlight ", "pip_window", "Unknown"})
        EXPECT_EQ(hotkeyFunctionFromDisplayName(name), std::nullopt) << name;
    EXPECT_STREQ(hotkeyFunctionIDs[0], "mirroring_shortcut");
    EXPECT_STREQ(hotkeyFunctionIDs[22], "pip_window");
}

namespace {
using Keymap = std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)>;

Keymap keymapFor(const char* layout) {
    std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context(xkb_context_new(XKB_CONTEXT_NO_FLAGS), xkb_context_unref);
    const xkb_rule_names names{"evdev", "pc105", layout, "", ""};
    return Keymap(xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS), xkb_keymap_unref);
}

xkb_keysym_t firstSymbol(xkb_keymap* keymap, std::uint32_t keycode) {
    const xkb_keysym_t* symbols = nullptr;
    return xkb_keymap_key_get_syms_by_level(keymap, keycode, 0, 0, &symbols) > 0 ? symbols[0] : XKB_KEY_NoSymbol;
}

constexpr std::uint32_t kAltL = 64, kNumLock = 77, kSuperL = 133, kShiftL = 50, kCapsLock = 66, kControlL = 37;
} // namespace

TEST(KeyMapping, StoredCodesAreKeyPositionsOnTheLiveKeymap) {
    const Keymap us = keymapFor("us"), de = keymapFor("de");
    ASSERT_TRUE(us && de);
    // Y is the AD06 key on both: on the German layout that key types z, and the hotkey stays there.
    EXPECT_EQ(KeyMapping::keycode(us.get(), 16), 29u);
    EXPECT_EQ(KeyMapping::keycode(de.get(), 16), 29u);
    EXPECT_EQ(firstSymbol(us.get(), 29), XKB_KEY_y);
    EXPECT_EQ(firstSymbol(de.get(), 29), XKB_KEY_z);
    const struct {
        int ansi;
        std::uint32_t keycode;
        xkb_keysym_t usSymbol;
    } cases[] = {{0, 38, XKB_KEY_a}, {46, 58, XKB_KEY_m}, {31, 32, XKB_KEY_o}, {23, 14, XKB_KEY_5},
                 {29, 19, XKB_KEY_0}, {87, 84, XKB_KEY_KP_Begin}, {82, 90, XKB_KEY_KP_Insert}};
    for (const auto& c : cases) {
        EXPECT_EQ(KeyMapping::keycode(us.get(), c.ansi), c.keycode) << c.ansi;
        EXPECT_EQ(KeyMapping::keycode(de.get(), c.ansi), c.keycode) << c.ansi;
        EXPECT_EQ(firstSymbol(us.get(), c.keycode), c.usSymbol) << c.ansi;
        EXPECT_EQ(KeyMapping::keycode(nullptr, c.ansi), c.keycode) << "evdev + 8 without a keymap: " << c.ansi;
    }
    EXPECT_EQ(KeyMapping::keycode(us.get(), 10), 0u) << "no hotkey text gives code 10";
    EXPECT_STREQ(KeyMapping::xkbKeyName(16), "AD06");
    EXPECT_EQ(KeyMapping::xkbKeyName(-1), nullptr);
}

TEST(KeyMapping, MasksBecomeModifierBitsWithEveryLockState) {
    const Keymap us = keymapFor("us");
    ASSERT_TRUE(us);
    KeyMapping::ModifierKeycodes usual;
    usual[0] = {kShiftL};
    usual[1] = {kCapsLock};
    usual[2] = {kControlL};
    usual[3] = {kAltL};    // Mod1
    usual[4] = {kNumLock}; // Mod2
    usual[6] = {kSuperL};  // Mod4
    KeyMapping::ModifierKeycodes altOnMod3 = usual;
    altOnMod3[3] = {};
    altOnMod3[5] = {kAltL};
    KeyMapping::ModifierKeycodes noNumLockNoSuper = usual;
    noNumLockNoSuper[4] = {};
    noNumLockNoSuper[6] = {};

    struct Case {
        const char* name;
        const KeyMapping::ModifierKeycodes& map;
        std::uint32_t mask;
        std::optional<std::uint16_t> modifiers;
        std::vector<std::uint16_t> variants;
    };
    const Case cases[] = {
        {"usual 0x300", usual, 0x300, 0x05, {0x05, 0x07, 0x15, 0x17}},
        {"usual 0x1B00", usual, 0x1B00, 0x4D, {0x4D, 0x4F, 0x5D, 0x5F}},
        {"usual 0", usual, 0, 0x00, {0x00, 0x02, 0x10, 0x12}},
        {"Alt on Mod3 0x300", altOnMod3, 0x300, 0x05, {0x05, 0x07, 0x15, 0x17}},
        {"Alt on Mod3 0x1B00", altOnMod3, 0x1B00, 0x65, {0x65, 0x67, 0x75, 0x77}},
        {"Alt on Mod3 0", altOnMod3, 0, 0x00, {0x00, 0x02, 0x10, 0x12}},
        {"no Num Lock 0x300", noNumLockNoSuper, 0x300, 0x05, {0x05, 0x07}},
        {"no Super 0x1B00", noNumLockNoSuper, 0x1B00, std::nullopt, {}},
        {"no Super 0x0A00", noNumLockNoSuper, 0x0A00, 0x09, {0x09, 0x0B}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ModifierBits bits = KeyMapping::modifierBits(c.map, us.get());
        const auto modifiers = KeyMapping::x11Modifiers(c.mask, bits);
        EXPECT_EQ(modifiers, c.modifiers);
        if (!modifiers) continue;
        const auto variants = KeyMapping::lockVariants(*modifiers, bits);
        EXPECT_EQ(variants, c.variants);
        // A press in any of those states is the chord itself (pointer buttons aside).
        for (std::uint16_t state : variants) EXPECT_EQ(KeyMapping::withoutLocks(state | 0x100, bits), *modifiers);
    }
}

// A recorded key is the key's place, as the grabs take it: the text of the US key at that place.
TEST(KeyMapping, RecordedKeysAreTheirPositions) {
    const Keymap us = keymapFor("us"), de = keymapFor("de"), fr = keymapFor("fr");
    ASSERT_TRUE(us && de && fr);
    // X key codes (evdev + 8).
    constexpr std::uint32_t kA = 38, k7 = 16, kKP7 = 79, kAD06 = 29, kAE11 = 20, kAC10 = 47, kAE01 = 10, kAE02 = 11,
                            kEscape = 9, kTab = 23, kReturn = 36, kSpace = 65, kF5 = 71, kKP0 = 90;
    const struct {
        const char* name;
        xkb_keymap* keymap;
        std::uint32_t keycode;
        std::optional<std::string> text;
    } cases[] = {
        {"us a", us.get(), kA, "A"},
        {"us 7", us.get(), k7, "7"},
        // Num Lock changes what the key types, not where it is.
        {"us KP_7 / KP_Home", us.get(), kKP7, "numpad7"},
        {"us KP_0 / KP_Insert", us.get(), kKP0, "numpad0"},
        {"de z is at US Y", de.get(), kAD06, "Y"},
        {"de ß", de.get(), kAE11, std::nullopt},
        {"de ö", de.get(), kAC10, std::nullopt},
        {"fr & is at 1", fr.get(), kAE01, "1"},
        {"fr é is at 2", fr.get(), kAE02, "2"},
        {"Escape", us.get(), kEscape, std::nullopt},
        {"Tab", us.get(), kTab, std::nullopt},
        {"Return", us.get(), kReturn, std::nullopt},
        {"space", us.get(), kSpace, std::nullopt},
        {"F5", us.get(), kF5, std::nullopt},
        {"beyond the keymap", us.get(), 1000, std::nullopt},
        {"no keymap", nullptr, kA, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(KeyMapping::hotkeyText(c.keymap, c.keycode), c.text) << c.name;
    EXPECT_EQ(firstSymbol(fr.get(), kAE01), XKB_KEY_ampersand);
    EXPECT_EQ(firstSymbol(fr.get(), kAE02), XKB_KEY_eacute);
    // Every text recorded is one the hotkey manager registers, at the place it came from.
    for (std::uint32_t keycode = 8; keycode < 256; ++keycode) {
        if (const auto text = KeyMapping::hotkeyText(us.get(), keycode)) {
            EXPECT_EQ(KeyMapping::keycode(de.get(), HotkeyManager::getKeyCode(*text)), keycode) << *text;
        }
    }
}

TEST(HotkeyModifiers, EveryCombinationAndTheShortcutText) {
    for (int bits = 0; bits < 16; ++bits) {
        const HotkeyModifiers m{bool(bits & 1), bool(bits & 2), bool(bits & 4), bool(bits & 8)};
        std::optional<std::string> expected;
        if (!m.command && !m.option && !m.control)
            expected = m.shift ? "Shift cannot be used alone as a modifier key" : "At least one modifier key must be selected";
        EXPECT_EQ(modifierRefusal(m), expected) << bits;
    }
    // The PC keyboard's names, in the interface language; the stored flags keep their meaning
    // (command is Ctrl, control is Super).
    struct English {
        ~English() { LocalizationManager::shared().setCurrentLanguage(SupportedLanguage::english); }
    } english;
    const struct {
        SupportedLanguage language;
        HotkeyModifiers modifiers;
        const char* key;
        const char* text;
    } shortcuts[] = {
        {SupportedLanguage::english, {true, false, false, true}, "M", "Ctrl + Shift + M"},
        {SupportedLanguage::english, {true, false, false, true}, "numpad5", "Ctrl + Shift + numpad5"},
        {SupportedLanguage::english, {true, true, true, true}, "7", "Ctrl + Alt + Super + Shift + 7"},
        {SupportedLanguage::english, {false, false, true, false}, "K", "Super + K"},
        {SupportedLanguage::english, {true, false, false, true}, "", ""},
        {SupportedLanguage::german, {true, false, false, true}, "M", "Strg + Umschalt + M"},
        {SupportedLanguage::german, {false, true, true, false}, "K", "Alt + Super + K"},
        {SupportedLanguage::french, {true, false, false, true}, "M", "Ctrl + Maj + M"},
        {SupportedLanguage::russian, {true, false, false, true}, "M", "Ctrl + Shift + M"},
    };
    for (const auto& s : shortcuts) {
        LocalizationManager::shared().setCurrentLanguage(s.language);
        EXPECT_EQ(hotkeyDisplayText(s.modifiers, s.key), s.text) << rawValue(s.language) << " " << s.key;
    }
    LocalizationManager::shared().setCurrentLanguage(SupportedLanguage::german);
    EXPECT_EQ(modifierRefusal({false, false, false, true}), "Umschalt kann nicht als einzige Modifikatortaste verwendet werden");
}
