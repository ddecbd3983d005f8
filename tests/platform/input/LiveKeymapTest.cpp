// The letter a key press stands for in a shortcut, on keymaps made from names: the Latin letter the
// key types, or on a layout of another script the letter at the key's place.
#include "platform/input/LiveKeymap.h"

#include "support/QtApplication.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

#include <xkbcommon/xkbcommon.h>

#include <map>
#include <memory>

using namespace orvessa;

namespace {

// X key codes (evdev + 8) by their XKB names.
constexpr quint32 kAB01 = 52, kAD06 = 29, kAE01 = 10, kAE02 = 11, kAB09 = 60;

std::shared_ptr<LiveKeymap> keymapFor(const char* layout) {
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names{"evdev", "pc105", layout, "", ""};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    xkb_context_unref(context);
    auto live = std::make_shared<LiveKeymap>(keymap);
    if (keymap) xkb_keymap_unref(keymap);
    return live;
}

} // namespace

TEST(LiveKeymap, AShortcutLetterIsTheLatinLetterTypedElseTheOneAtTheKeysPlace) {
    test::qtApplication();
    std::map<std::string, std::shared_ptr<LiveKeymap>> keymaps;
    for (const char* layout : {"us", "de", "ru", "gr", "fr"}) keymaps[layout] = keymapFor(layout);
    const struct {
        const char* name;
        const char* layout;
        quint32 scanCode;
        quint32 keysym;
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        std::optional<char> letter;
    } cases[] = {
        {"US Z", "us", kAB01, XKB_KEY_z, Qt::Key_Z, Qt::ControlModifier, 'z'},
        {"US Z with Shift", "us", kAB01, XKB_KEY_Z, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, 'z'},
        {"German Z, at the US Y's place", "de", kAD06, XKB_KEY_z, Qt::Key_Z, Qt::ControlModifier, 'z'},
        {"German Y, at the US Z's place", "de", kAB01, XKB_KEY_y, Qt::Key_Y, Qt::ControlModifier, 'y'},
        {"Russian Я, at Z's place", "ru", kAB01, XKB_KEY_Cyrillic_ya, 0x42F, Qt::ControlModifier, 'z'},
        {"Russian Я with Shift", "ru", kAB01, XKB_KEY_Cyrillic_YA, 0x42F, Qt::ControlModifier | Qt::ShiftModifier, 'z'},
        {"Russian Н, at Y's place", "ru", kAD06, XKB_KEY_Cyrillic_en, 0x41D, Qt::ControlModifier, 'y'},
        {"Greek ζ, at Z's place", "gr", kAB01, XKB_KEY_Greek_zeta, 0x396, Qt::ControlModifier, 'z'},
        {"Russian 1", "ru", kAE01, XKB_KEY_1, Qt::Key_1, Qt::ControlModifier, std::nullopt},
        {"Russian Ю, at the US full stop's place", "ru", kAB09, XKB_KEY_Cyrillic_yu, 0x42E, Qt::ControlModifier, std::nullopt},
        {"French é: a Latin letter, no place taken", "fr", kAE02, XKB_KEY_eacute, 0xC9, {}, std::nullopt},
        {"sent by a program: Qt's key", "us", 0, 0, Qt::Key_Z, Qt::ControlModifier, 'z'},
        {"Я sent by a program, without its place", "ru", 0, XKB_KEY_Cyrillic_ya, 0x42F, Qt::ControlModifier, std::nullopt},
    };
    for (const auto& c : cases) {
        const QKeyEvent event(QEvent::KeyPress, c.qtKey, c.modifiers, c.scanCode, c.keysym, 0);
        EXPECT_EQ(keymaps.at(c.layout)->shortcutLetter(event), c.letter) << c.name;
    }
}
