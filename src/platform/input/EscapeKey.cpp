#include "EscapeKey.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>

namespace orvessa {
namespace {

constexpr xcb_keysym_t kEscape = 0xff1b, kNumLock = 0xff7f;

// The key codes that carry Escape, and the modifier bit that Num Lock sets (0 without one).
struct KeyboardFacts {
    std::vector<xcb_keycode_t> escape;
    std::uint16_t numLock = 0;
};

KeyboardFacts readKeyboard(xcb_connection_t* c) {
    KeyboardFacts facts;
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto* mapping = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, static_cast<std::uint8_t>(count)), nullptr);
    if (!mapping) return facts;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping);
    const int perKey = mapping->keysyms_per_keycode;
    std::vector<xcb_keycode_t> numLock;
    for (int key = 0; key < count; ++key)
        for (int column = 0; column < perKey; ++column) {
            const xcb_keysym_t sym = syms[key * perKey + column];
            const auto code = static_cast<xcb_keycode_t>(setup->min_keycode + key);
            if (sym == kEscape && (facts.escape.empty() || facts.escape.back() != code)) facts.escape.push_back(code);
            if (sym == kNumLock) numLock.push_back(code);
        }
    std::free(mapping);
    // The modifier whose keys include a Num Lock key.
    if (auto* modifiers = xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr)) {
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(modifiers);
        const int perModifier = modifiers->keycodes_per_modifier;
        for (int modifier = 0; modifier < 8 && !facts.numLock; ++modifier)
            for (int i = 0; i < perModifier; ++i)
                for (xcb_keycode_t code : numLock)
                    if (codes[modifier * perModifier + i] == code) facts.numLock = static_cast<std::uint16_t>(1u << modifier);
        std::free(modifiers);
    }
    return facts;
}

} // namespace

class EscapeKey::Grab final : public QAbstractNativeEventFilter {
public:
    Grab(xcb_connection_t* c, std::function<void()> pressed, std::function<bool()> passOn)
        : c_(c), root_(xcb_setup_roots_iterator(xcb_get_setup(c)).data->root), pressed_(std::move(pressed)),
          passOn_(std::move(passOn)) {
        const KeyboardFacts facts = readKeyboard(c_);
        std::vector<std::uint16_t> states{0, XCB_MOD_MASK_LOCK};
        if (facts.numLock) states.insert(states.end(), {facts.numLock, static_cast<std::uint16_t>(facts.numLock | XCB_MOD_MASK_LOCK)});
        for (xcb_keycode_t key : facts.escape) {
            for (std::uint16_t state : states) {
                // Synchronous: the keyboard waits until we say whether the press is ours.
                const auto cookie = xcb_grab_key_checked(c_, 0, root_, state, key, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_SYNC);
                if (xcb_generic_error_t* failure = xcb_request_check(c_, cookie)) {
                    std::free(failure);
                    continue; // another program holds this one
                }
                grabbed_.push_back({key, state});
            }
        }
        xcb_flush(c_);
        if (!grabbed_.empty()) QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~Grab() override {
        if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
        for (const auto& [key, state] : grabbed_) xcb_ungrab_key(c_, key, root_, state);
        xcb_flush(c_);
    }

    bool isGrabbed() const { return !grabbed_.empty(); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const std::uint8_t type = event->response_type & 0x7F;
        if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return false;
        const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
        if (key->event != root_ || !isOurs(key->detail)) return false;
        if (type == XCB_KEY_RELEASE) return true; // the press decided
        const bool giveBack = passOn_ && passOn_();
        xcb_allow_events(c_, giveBack ? XCB_ALLOW_REPLAY_KEYBOARD : XCB_ALLOW_ASYNC_KEYBOARD, key->time);
        xcb_flush(c_);
        if (!giveBack && pressed_) pressed_();
        return true;
    }

private:
    bool isOurs(xcb_keycode_t code) const {
        for (const auto& [key, state] : grabbed_)
            if (key == code) return true;
        return false;
    }

    xcb_connection_t* c_;
    xcb_window_t root_;
    std::function<void()> pressed_;
    std::function<bool()> passOn_;
    std::vector<std::pair<xcb_keycode_t, std::uint16_t>> grabbed_;
};

EscapeKey::EscapeKey(std::function<void()> pressed, std::function<bool()> passOn) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && x11->connection()) grab_ = std::make_unique<Grab>(x11->connection(), std::move(pressed), std::move(passOn));
}

EscapeKey::~EscapeKey() = default;

bool EscapeKey::isGrabbed() const { return grab_ && grab_->isGrabbed(); }

} // namespace orvessa
