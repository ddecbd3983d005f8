#include "X11Windows.h"

#include "platform/foundation/Published.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QRect>
#include <QRegion>
#include <QWidget>

#include <xcb/shape.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace orvessa::x11 {
namespace {
std::optional<bool> compositorForTesting;

// The selection a compositing manager owns on Qt's screen.
std::string compositorSelectionName() {
    const char* display = std::getenv("DISPLAY");
    std::string screen = "0";
    if (display) {
        const std::string name(display);
        const auto dot = name.rfind('.');
        if (dot != std::string::npos && dot > name.rfind(':')) screen = name.substr(dot + 1);
    }
    return "_NET_WM_CM_S" + screen;
}

// Tells its subscribers when the selection's owner changes, from XFixes selection events on Qt's
// connection (selected once, for the whole process).
class CompositorWatch final : public QAbstractNativeEventFilter {
public:
    static CompositorWatch& shared() {
        static CompositorWatch* const watch = new CompositorWatch(); // lives as long as the process
        return *watch;
    }

    Cancellable subscribe(std::function<void()> block) {
        select();
        return subscribers_.add([block = std::move(block)] { block(); });
    }
    void notify() { subscribers_.send(); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t" || !firstEvent_) return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != firstEvent_ + XCB_XFIXES_SELECTION_NOTIFY) return false;
        const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
        if (notify->selection == selection_) subscribers_.send();
        return false;
    }

private:
    void select() {
        if (selected_) return;
        xcb_connection_t* c = connection();
        if (!c || !QCoreApplication::instance()) return;
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_xfixes_id);
        if (!extension || !extension->present) return;
        std::free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
        selected_ = true;
        firstEvent_ = extension->first_event;
        selection_ = atom(compositorSelectionName().c_str());
        xcb_xfixes_select_selection_input(c, root(), selection_,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        xcb_flush(c);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    detail::SubscriberList<> subscribers_;
    bool selected_ = false;
    std::uint8_t firstEvent_ = 0;
    xcb_atom_t selection_ = XCB_ATOM_NONE;
};

std::vector<xcb_rectangle_t> xRectangles(const std::vector<QRect>& rects) {
    std::vector<xcb_rectangle_t> result;
    result.reserve(rects.size());
    for (const QRect& r : rects)
        result.push_back({static_cast<std::int16_t>(r.x()), static_cast<std::int16_t>(r.y()),
                          static_cast<std::uint16_t>(r.width()), static_cast<std::uint16_t>(r.height())});
    return result;
}
} // namespace

xcb_connection_t* connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t root() {
    xcb_connection_t* c = connection();
    return c ? xcb_setup_roots_iterator(xcb_get_setup(c)).data->root : 0;
}

xcb_atom_t atom(const char* name) {
    xcb_connection_t* c = connection();
    if (!c) return XCB_ATOM_NONE;
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

std::vector<std::uint32_t> cardinals(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    std::vector<std::uint32_t> values;
    xcb_connection_t* c = connection();
    if (!c) return values;
    auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1024), nullptr);
    if (reply && reply->format == 32 && reply->type == type) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

bool compositorActive() {
    if (compositorForTesting) return *compositorForTesting;
    xcb_connection_t* c = connection();
    if (!c) return false;
    // Qt runs on the default screen.
    const xcb_atom_t selection = atom(compositorSelectionName().c_str());
    auto* owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const bool active = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return active;
}

void setCompositorActiveForTesting(std::optional<bool> active) {
    const bool changed = compositorForTesting != active;
    compositorForTesting = active;
    if (changed) CompositorWatch::shared().notify();
}

Cancellable onCompositorChanged(std::function<void()> block) { return CompositorWatch::shared().subscribe(std::move(block)); }

void setInputShape(QWidget* window, const QRegion& region) {
    xcb_connection_t* c = connection();
    if (!c) return;
    std::vector<xcb_rectangle_t> rectangles;
    const double ratio = window->devicePixelRatioF();
    for (const QRect& r : region) {
        rectangles.push_back({static_cast<std::int16_t>(r.x() * ratio), static_cast<std::int16_t>(r.y() * ratio),
                              static_cast<std::uint16_t>(r.width() * ratio), static_cast<std::uint16_t>(r.height() * ratio)});
    }
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
                         static_cast<xcb_window_t>(window->winId()), 0, 0, static_cast<std::uint32_t>(rectangles.size()),
                         rectangles.data());
    xcb_flush(c);
}

void setBoundingShape(QWidget* window, const std::vector<QRect>& pixels) {
    xcb_connection_t* c = connection();
    if (!c) return;
    const std::vector<xcb_rectangle_t> rectangles = xRectangles(pixels);
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_YX_BANDED,
                         static_cast<xcb_window_t>(window->winId()), 0, 0, static_cast<std::uint32_t>(rectangles.size()),
                         rectangles.data());
    xcb_flush(c);
}

void BoundingShape::set(QWidget* window, const std::vector<QRect>& pixels) {
    xcb_connection_t* c = connection();
    if (!c) return;
    QRegion shape;
    shape.setRects(pixels.data(), static_cast<int>(pixels.size()));
    const WId id = window->winId();
    const QRegion added = id == window_ ? shape.subtracted(shape_) : QRegion();
    const QRegion removed = id == window_ ? shape_.subtracted(shape) : QRegion();
    // A new window, or a shape changed all over (moved): set whole, which the server takes faster.
    // An old shape is emptied first: the server fills what a shape change uncovers one rectangle at
    // a time, clipped to what it uncovers, which for two shapes of thousands of rectangles costs their
    // product (a second per frame drag step); uncovering everything at once costs only the old one.
    if (id != window_ || added.rectCount() + removed.rectCount() > static_cast<int>(pixels.size()) / 4) {
        if (id != window_) {
            // Where the shape grows the server would fill the window's background first, clipped
            // to its many rectangles; the paint that follows covers those pixels anyway.
            const std::uint32_t none = XCB_BACK_PIXMAP_NONE;
            xcb_change_window_attributes(c, static_cast<xcb_window_t>(id), XCB_CW_BACK_PIXMAP, &none);
        }
        if (id == window_)
            xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_YX_BANDED,
                                 static_cast<xcb_window_t>(id), 0, 0, 0, nullptr);
        window_ = id;
        shape_ = std::move(shape);
        setBoundingShape(window, pixels);
        return;
    }
    auto send = [&](xcb_shape_op_t op, const QRegion& region) {
        if (region.isEmpty()) return;
        std::vector<xcb_rectangle_t> rectangles;
        rectangles.reserve(static_cast<std::size_t>(region.rectCount()));
        for (const QRect& r : region)
            rectangles.push_back({static_cast<std::int16_t>(r.x()), static_cast<std::int16_t>(r.y()),
                                  static_cast<std::uint16_t>(r.width()), static_cast<std::uint16_t>(r.height())});
        xcb_shape_rectangles(c, op, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_YX_SORTED, static_cast<xcb_window_t>(id), 0, 0,
                             static_cast<std::uint32_t>(rectangles.size()), rectangles.data());
    };
    // What comes first, then what goes: no pixel that stays is uncovered in between.
    send(XCB_SHAPE_SO_UNION, added);
    send(XCB_SHAPE_SO_SUBTRACT, removed);
    shape_ = std::move(shape);
    if (!added.isEmpty() || !removed.isEmpty()) xcb_flush(c);
}

void clearBoundingShape(QWidget* window) {
    xcb_connection_t* c = connection();
    if (!c) return;
    xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, static_cast<xcb_window_t>(window->winId()), 0, 0, XCB_NONE);
    xcb_flush(c);
}

xcb_window_t rootChildOf(const QWidget* window) {
    xcb_connection_t* c = connection();
    if (!c || !window->internalWinId()) return 0;
    const xcb_window_t top = root();
    xcb_window_t current = static_cast<xcb_window_t>(window->internalWinId());
    // Reparenting window managers nest a client at most a few levels deep.
    for (int depth = 0; depth < 8; ++depth) {
        auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, current), nullptr);
        if (!tree) return 0;
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (parent == top) return current;
        if (parent == XCB_WINDOW_NONE) return 0;
        current = parent;
    }
    return 0;
}

bool isOwnRootChild(xcb_window_t window) {
    if (!window) return false;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible() || widget->inherits("QSystemTrayIconSys")) continue;
        if (rootChildOf(widget) == window) return true;
    }
    return false;
}

void activate(QWidget* window) {
    window->raise();
    xcb_connection_t* c = connection();
    if (!c) {
        window->activateWindow();
        return;
    }
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window->winId());
    message.type = atom("_NET_ACTIVE_WINDOW");
    message.data.data32[0] = 2; // source: a pager, acting for the user
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
}

void makeSticky(QWidget* window) {
    xcb_connection_t* c = connection();
    if (!c || !window) return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t sticky = atom("_NET_WM_STATE_STICKY");
    xcb_change_property(c, XCB_PROP_MODE_APPEND, id, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1, &sticky);
    const std::uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    // A mapped window's state belongs to the window manager: it is asked.
    if (window->isVisible()) {
        auto send = [&](xcb_atom_t type, std::uint32_t first, std::uint32_t second) {
            xcb_client_message_event_t message{};
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = id;
            message.type = type;
            message.data.data32[0] = first;
            message.data.data32[1] = second;
            message.data.data32[3] = 1; // an application's request
            xcb_send_event(c, 0, root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&message));
        };
        send(atom("_NET_WM_STATE"), 1, sticky); // add
        send(atom("_NET_WM_DESKTOP"), allDesktops, 1);
    }
    xcb_flush(c);
}

void allowOffScreen(QWidget* window, bool allowed) {
    xcb_connection_t* c = connection();
    if (!c || !window) return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t strut = atom("_NET_WM_STRUT_PARTIAL");
    if (!allowed) {
        xcb_delete_property(c, id, strut);
        xcb_flush(c);
        return;
    }
    // left, right, top, bottom; then the start and end of each: the top one at x 32767, where no
    // monitor reaches (X coordinates end at 32767).
    const std::uint32_t values[12] = {0, 0, 1, 0, 0, 0, 0, 0, 32767, 32767, 0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, strut, XCB_ATOM_CARDINAL, 32, 12, values);
    xcb_flush(c);
}

} // namespace orvessa::x11
