#include "LiveKeymap.h"

#include "KeyMapping.h"

#include <QChar>
#include <QGuiApplication>
#include <QKeyEvent>

#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

namespace orvessa {
namespace {

// The keyboard's keymap as the X server has it now; without an X connection, the XKB defaults'.
xkb_keymap* currentKeymap() {
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!context) return nullptr;
    xkb_keymap* keymap = nullptr;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && x11->connection()) {
        xcb_connection_t* connection = x11->connection();
        if (xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                        XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr)) {
            const std::int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
            if (device >= 0) keymap = xkb_x11_keymap_new_from_device(context, connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
        }
    }
    if (!keymap) keymap = xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
    xkb_context_unref(context);
    return keymap;
}

} // namespace

LiveKeymap::LiveKeymap() : keymap_(currentKeymap()) {}

LiveKeymap::LiveKeymap(xkb_keymap* keymap) : keymap_(keymap ? xkb_keymap_ref(keymap) : nullptr) {}

LiveKeymap::~LiveKeymap() {
    if (keymap_) xkb_keymap_unref(keymap_);
}

std::optional<std::string> LiveKeymap::hotkeyText(const QKeyEvent& event) const {
    if (event.nativeScanCode() == 0) return std::nullopt;
    return KeyMapping::hotkeyText(keymap_, event.nativeScanCode());
}

std::optional<char> LiveKeymap::shortcutLetter(const QKeyEvent& event) const {
    // The Latin keysyms are the letters' codes.
    const quint32 keysym = event.nativeVirtualKey();
    if ((keysym >= 'a' && keysym <= 'z') || (keysym >= 'A' && keysym <= 'Z')) return static_cast<char>(keysym | 0x20);
    if (keysym == 0) {
        // A press made without a keysym has Qt's key only.
        if (event.key() >= Qt::Key_A && event.key() <= Qt::Key_Z) return static_cast<char>('a' + (event.key() - Qt::Key_A));
        return std::nullopt;
    }
    // A letter of another script stands for the Latin letter at its place, as other programs take
    // their shortcuts on such layouts.
    const char32_t character = xkb_keysym_to_utf32(keysym);
    if (character == 0 || !QChar::isLetter(character) || QChar::script(character) == QChar::Script_Latin) return std::nullopt;
    const std::optional<std::string> text = hotkeyText(event);
    if (!text || text->size() != 1 || text->front() < 'A' || text->front() > 'Z') return std::nullopt;
    return static_cast<char>(text->front() | 0x20);
}

} // namespace orvessa
