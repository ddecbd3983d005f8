#include "HotkeyRecorder.h"

#include "KeyMapping.h"

#include <QCoreApplication>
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

class HotkeyRecorder::Filter final : public QObject {
public:
    explicit Filter(Handler handler) : handler_(std::move(handler)) {}
    ~Filter() override { stop(); }

    void start() {
        stop();
        keymap_ = currentKeymap();
        if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
        listening_ = true;
    }
    void stop() {
        if (!listening_) return;
        listening_ = false;
        if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
        if (keymap_) xkb_keymap_unref(keymap_);
        keymap_ = nullptr;
    }
    bool listening() const { return listening_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (!listening_ || event->type() != QEvent::KeyPress) return false;
        // A press that goes on may come by again on its way up to the focus widget's parents; the
        // handler passes it on again.
        return handler_(keyOf(*static_cast<QKeyEvent*>(event), keymap_));
    }

private:
    Handler handler_;
    xkb_keymap* keymap_ = nullptr;
    bool listening_ = false;
};

HotkeyRecorder::HotkeyRecorder(Handler handler) : filter_(std::make_unique<Filter>(std::move(handler))) {}

HotkeyRecorder::~HotkeyRecorder() = default;

void HotkeyRecorder::start() { filter_->start(); }

void HotkeyRecorder::stop() { filter_->stop(); }

bool HotkeyRecorder::isListening() const { return filter_->listening(); }

HotkeyRecorder::Key HotkeyRecorder::keyOf(const QKeyEvent& event, xkb_keymap* keymap) {
    Key key;
    key.escape = event.key() == Qt::Key_Escape;
    if (!key.escape && event.nativeScanCode() != 0) key.text = KeyMapping::hotkeyText(keymap, event.nativeScanCode());
    return key;
}

} // namespace orvessa
