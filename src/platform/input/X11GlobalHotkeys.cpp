// Global hotkeys as passive key grabs on the root window, on Qt's own X connection so that the key
// events arrive through Qt's event loop (and with its detectable auto-repeat: a held key sends
// presses without releases).
#include "DetectableAutoRepeat.h"
#include "GlobalHotkeys.h"
#include "KeyMapping.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <map>
#include <set>
#include <vector>

namespace orvessa {
namespace {

// XKB's event kinds share one event code and differ in the second byte (xcb/xkb.h cannot be
// included from C++: it names a field "explicit").
constexpr std::uint8_t kXkbNewKeyboardNotify = 0;

class X11GlobalHotkeys final : public GlobalHotkeys {
public:
    X11GlobalHotkeys(xcb_connection_t* connection) : c_(connection), filter_(*this) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        std::uint8_t eventBase = 0;
        if (xkb_x11_setup_xkb_extension(c_, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                        XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &eventBase, nullptr)) {
            xkbEventBase_ = eventBase;
            hasXkb_ = true;
            // A held hotkey then sends presses only; a press of a key already down is not a new one.
            orvessa_enable_detectable_auto_repeat(c_);
        }
        readKeyboard();
        QCoreApplication::instance()->installNativeEventFilter(&filter_);
    }

    ~X11GlobalHotkeys() override {
        if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(&filter_);
        for (auto& [id, entry] : entries_) ungrab(entry);
        // A round trip: once we are gone, other programs can grab the chords.
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
        if (keymap_) xkb_keymap_unref(keymap_);
        if (context_) xkb_context_unref(context_);
    }

    std::optional<HotkeyID> registerHotkey(int keyCode, std::uint32_t carbonModifiers, std::string* error) override {
        Entry entry{keyCode, carbonModifiers, 0, 0, {}};
        std::string reason;
        if (!resolve(entry, &reason) || !grab(entry, &reason)) {
            if (error) *error = reason;
            return std::nullopt;
        }
        const HotkeyID id = nextID_++;
        entries_.emplace(id, std::move(entry));
        return id;
    }

    void unregisterHotkey(HotkeyID id) override {
        auto it = entries_.find(id);
        if (it == entries_.end()) return;
        ungrab(it->second);
        down_.erase(it->second.keycode);
        entries_.erase(it);
        xcb_flush(c_);
    }

private:
    struct Entry {
        int keyCode;
        std::uint32_t carbonModifiers;
        std::uint32_t keycode = 0;
        std::uint16_t modifiers = 0;
        std::vector<std::uint16_t> grabbed; // the states grabbed, to release exactly those
    };

    class Filter final : public QAbstractNativeEventFilter {
    public:
        explicit Filter(X11GlobalHotkeys& owner) : owner_(owner) {}
        bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
            return eventType == "xcb_generic_event_t" && owner_.handle(static_cast<xcb_generic_event_t*>(message));
        }

    private:
        X11GlobalHotkeys& owner_;
    };

    // The key code and modifier state of the entry's chord on the keyboard as it is now.
    bool resolve(Entry& entry, std::string* reason) const {
        entry.keycode = KeyMapping::keycode(keymap_, entry.keyCode);
        if (!entry.keycode) {
            *reason = "no key for key code " + std::to_string(entry.keyCode);
            return false;
        }
        const auto modifiers = KeyMapping::x11Modifiers(entry.carbonModifiers, bits_);
        if (!modifiers) {
            *reason = "no modifier of the keyboard is Alt or Super";
            return false;
        }
        entry.modifiers = *modifiers;
        for (const auto& [id, other] : entries_) {
            if (other.keycode == entry.keycode && other.modifiers == entry.modifiers) {
                *reason = "the key combination is registered already";
                return false;
            }
        }
        return true;
    }

    bool grab(Entry& entry, std::string* reason) {
        for (std::uint16_t state : KeyMapping::lockVariants(entry.modifiers, bits_)) {
            const auto cookie = xcb_grab_key_checked(c_, 0, root_, state, xcb_keycode_t(entry.keycode),
                                                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            if (xcb_generic_error_t* failure = xcb_request_check(c_, cookie)) {
                const bool heldElsewhere = failure->error_code == XCB_ACCESS;
                std::free(failure);
                ungrab(entry);
                xcb_flush(c_);
                *reason = heldElsewhere ? "the key combination is used by another program" : "the key cannot be grabbed";
                return false;
            }
            entry.grabbed.push_back(state);
        }
        return true;
    }

    void ungrab(Entry& entry) {
        for (std::uint16_t state : entry.grabbed) xcb_ungrab_key(c_, xcb_keycode_t(entry.keycode), root_, state);
        entry.grabbed.clear();
    }

    void readKeyboard() {
        if (hasXkb_) {
            const std::int32_t device = xkb_x11_get_core_keyboard_device_id(c_);
            xkb_keymap* keymap =
                device < 0 ? nullptr : xkb_x11_keymap_new_from_device(context_, c_, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
            if (keymap) {
                if (keymap_) xkb_keymap_unref(keymap_);
                keymap_ = keymap;
            }
        }
        KeyMapping::ModifierKeycodes modifiers;
        if (auto* reply = xcb_get_modifier_mapping_reply(c_, xcb_get_modifier_mapping(c_), nullptr)) {
            const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
            const int perModifier = reply->keycodes_per_modifier;
            for (int modifier = 0; modifier < 8; ++modifier)
                for (int i = 0; i < perModifier; ++i)
                    if (const xcb_keycode_t code = codes[modifier * perModifier + i]) modifiers[std::size_t(modifier)].push_back(code);
            std::free(reply);
        }
        bits_ = KeyMapping::modifierBits(modifiers, keymap_);
    }

    // The keyboard changed: a hotkey whose key or modifier states moved is grabbed again at its
    // new place. One that stays where it was keeps its grabs: X reports a new keyboard whenever
    // another device starts typing, and releasing and retaking every grab then would leave a moment
    // in which a chord reaches the focused window instead of us.
    void keyboardChanged() {
        readKeyboard();
        std::vector<HotkeyID> lost;
        std::vector<std::pair<HotkeyID, Entry>> moved;
        auto all = std::move(entries_);
        entries_.clear();
        for (auto& [id, entry] : all) {
            Entry now{entry.keyCode, entry.carbonModifiers, 0, 0, {}};
            std::string reason;
            if (resolve(now, &reason) && now.keycode == entry.keycode &&
                KeyMapping::lockVariants(now.modifiers, bits_) == entry.grabbed) {
                entries_.emplace(id, std::move(entry));
                continue;
            }
            ungrab(entry);
            down_.erase(entry.keycode);
            moved.emplace_back(id, Entry{entry.keyCode, entry.carbonModifiers, 0, 0, {}});
        }
        for (auto& [id, entry] : moved) {
            std::string reason;
            if (resolve(entry, &reason) && grab(entry, &reason)) entries_.emplace(id, std::move(entry));
            else lost.push_back(id);
        }
        xcb_flush(c_);
        for (HotkeyID id : lost)
            if (lost_) lost_(id);
    }

    bool handle(xcb_generic_event_t* event) {
        const std::uint8_t type = event->response_type & 0x7F;
        if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
            const auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
            if (key->event != root_) return false;
            const std::uint16_t state = KeyMapping::withoutLocks(key->state, bits_);
            for (const auto& [id, entry] : entries_) {
                if (entry.keycode != key->detail || entry.modifiers != state) continue;
                if (type == XCB_KEY_RELEASE) {
                    down_.erase(key->detail);
                } else if (down_.insert(key->detail).second && pressed_) {
                    // A press of a key that is still down is the key repeating.
                    pressed_(id);
                }
                return true;
            }
            // The chord's modifiers may be let go before the key.
            if (type == XCB_KEY_RELEASE) down_.erase(key->detail);
            return false;
        }
        if (type == XCB_MAPPING_NOTIFY) {
            const auto* mapping = reinterpret_cast<xcb_mapping_notify_event_t*>(event);
            if (mapping->request == XCB_MAPPING_MODIFIER || mapping->request == XCB_MAPPING_KEYBOARD) keyboardChanged();
            return false;
        }
        if (hasXkb_ && type == xkbEventBase_) {
            const std::uint8_t xkbType = reinterpret_cast<const std::uint8_t*>(event)[1];
            if (xkbType == kXkbNewKeyboardNotify) keyboardChanged();
        }
        return false;
    }

    xcb_connection_t* c_;
    xcb_window_t root_ = 0;
    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    bool hasXkb_ = false;
    std::uint8_t xkbEventBase_ = 0;
    ModifierBits bits_;
    std::map<HotkeyID, Entry> entries_;
    HotkeyID nextID_ = 1;
    std::set<std::uint32_t> down_; // key codes pressed and not yet released
    Filter filter_;
};

} // namespace

std::unique_ptr<GlobalHotkeys> GlobalHotkeys::x11(std::string* error) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) {
        if (error) *error = "the application does not run on an X11 connection";
        return nullptr;
    }
    return std::make_unique<X11GlobalHotkeys>(x11->connection());
}

} // namespace orvessa
