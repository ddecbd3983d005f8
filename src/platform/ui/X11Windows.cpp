#include "X11Windows.h"

#include "platform/foundation/Published.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QWidget>
#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <tuple>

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

// The panels and docks, read when first asked and again after each change of the root's client list,
// work area or desktop (Qt selects the root's property changes): a panel that comes, goes or
// reserves another strip changes one of them.
class PanelWatch final : public QAbstractNativeEventFilter {
public:
    static PanelWatch& shared() {
        static PanelWatch* const watch = new PanelWatch(); // lives as long as the process
        return *watch;
    }

    const QRegion& area() {
        install();
        if (!known_) read();
        return area_;
    }
    Cancellable subscribe(std::function<void()> block) {
        install();
        return subscribers_.add([block = std::move(block)] { block(); });
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
        const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (e->window == root() && (e->atom == clientList_ || e->atom == workArea_ || e->atom == currentDesktop_)) {
            known_ = false;
            subscribers_.send();
        }
        return false;
    }

private:
    void install() {
        if (installed_ || !connection() || !QCoreApplication::instance()) return;
        installed_ = true;
        clientList_ = atom("_NET_CLIENT_LIST");
        workArea_ = atom("_NET_WORKAREA");
        currentDesktop_ = atom("_NET_CURRENT_DESKTOP");
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    void read() {
        known_ = true;
        area_ = QRegion();
        xcb_connection_t* c = connection();
        if (!c) return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const int width = screen->width_in_pixels, height = screen->height_in_pixels;
        const xcb_atom_t type = atom("_NET_WM_WINDOW_TYPE"), dock = atom("_NET_WM_WINDOW_TYPE_DOCK"),
                         strut = atom("_NET_WM_STRUT"), strutPartial = atom("_NET_WM_STRUT_PARTIAL");
        // Every client's type and struts, asked at once.
        const std::vector<std::uint32_t> clients = cardinals(screen->root, clientList_, XCB_ATOM_WINDOW);
        std::vector<std::array<xcb_get_property_cookie_t, 3>> asked;
        for (std::uint32_t client : clients)
            asked.push_back({xcb_get_property(c, 0, client, type, XCB_ATOM_ATOM, 0, 16),
                             xcb_get_property(c, 0, client, strutPartial, XCB_ATOM_CARDINAL, 0, 12),
                             xcb_get_property(c, 0, client, strut, XCB_ATOM_CARDINAL, 0, 4)});
        auto values = [c](xcb_get_property_cookie_t cookie, xcb_atom_t expected) {
            std::vector<std::uint32_t> result;
            if (auto* reply = xcb_get_property_reply(c, cookie, nullptr)) {
                if (reply->format == 32 && reply->type == expected) {
                    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
                    result.assign(data, data + xcb_get_property_value_length(reply) / 4);
                }
                std::free(reply);
            }
            return result;
        };
        std::vector<std::pair<xcb_get_geometry_cookie_t, xcb_translate_coordinates_cookie_t>> docks;
        for (std::size_t i = 0; i < clients.size(); ++i) {
            const std::vector<std::uint32_t> types = values(asked[i][0], XCB_ATOM_ATOM);
            std::vector<std::uint32_t> partial = values(asked[i][1], XCB_ATOM_CARDINAL);
            const std::vector<std::uint32_t> whole = values(asked[i][2], XCB_ATOM_CARDINAL);
            if (std::find(types.begin(), types.end(), dock) != types.end())
                docks.emplace_back(xcb_get_geometry(c, clients[i]), xcb_translate_coordinates(c, clients[i], screen->root, 0, 0));
            // Left, right, top, bottom; then where each runs along its edge. The older form reserves
            // whole edges.
            if (partial.size() < 12 && whole.size() >= 4) {
                partial.assign(whole.begin(), whole.begin() + 4);
                const std::uint32_t down = std::uint32_t(height - 1), across = std::uint32_t(width - 1);
                partial.insert(partial.end(), {0, down, 0, down, 0, across, 0, across});
            }
            if (partial.size() < 12) continue;
            // Untrusted values, kept within X's coordinates.
            auto at = [&](int k) { return int(std::min<std::uint32_t>(partial[std::size_t(k)], 32767)); };
            auto span = [&](int k) { return std::max(0, at(k + 1) - at(k) + 1); };
            area_ += QRect(0, at(4), at(0), span(4));
            area_ += QRect(width - at(1), at(6), at(1), span(6));
            area_ += QRect(at(8), 0, span(8), at(2));
            area_ += QRect(at(10), height - at(3), span(10), at(3));
        }
        // Each dock's own rectangle on the root, wherever a frame of the window manager holds it.
        for (const auto& [geometryCookie, placeCookie] : docks) {
            auto* geometry = xcb_get_geometry_reply(c, geometryCookie, nullptr);
            auto* place = xcb_translate_coordinates_reply(c, placeCookie, nullptr);
            if (geometry && place) area_ += QRect(place->dst_x, place->dst_y, geometry->width, geometry->height);
            std::free(geometry);
            std::free(place);
        }
        area_ &= QRect(0, 0, width, height);
    }

    detail::SubscriberList<> subscribers_;
    bool installed_ = false, known_ = false;
    QRegion area_;
    xcb_atom_t clientList_ = XCB_ATOM_NONE, workArea_ = XCB_ATOM_NONE, currentDesktop_ = XCB_ATOM_NONE;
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

QRegion panelArea() { return PanelWatch::shared().area(); }

Cancellable onPanelsChanged(std::function<void()> block) { return PanelWatch::shared().subscribe(std::move(block)); }

namespace {
// `region` in logical pixels as the input shape of `window`.
void shapeInput(xcb_connection_t* c, xcb_window_t window, const QRegion& region, double ratio) {
    std::vector<xcb_rectangle_t> rectangles;
    for (const QRect& r : region) {
        rectangles.push_back({static_cast<std::int16_t>(r.x() * ratio), static_cast<std::int16_t>(r.y() * ratio),
                              static_cast<std::uint16_t>(r.width() * ratio), static_cast<std::uint16_t>(r.height() * ratio)});
    }
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, window, 0, 0,
                         static_cast<std::uint32_t>(rectangles.size()), rectangles.data());
    xcb_flush(c);
}
} // namespace

void setInputShape(QWidget* window, const QRegion& region) {
    xcb_connection_t* c = connection();
    if (!c) return;
    shapeInput(c, static_cast<xcb_window_t>(window->winId()), region, window->devicePixelRatioF());
}

namespace {
// The input-only windows of ours that exist, which count as ours wherever a root child is asked about.
std::set<xcb_window_t>& inputWindows() {
    static std::set<xcb_window_t> windows;
    return windows;
}
} // namespace

// Pointer events that reach the input-only window go on to the widget's window: its id and
// coordinates put into the event, which Qt then handles as its own (its own windows' pointer events
// come through XInput 2; it still reads core ones). Qt reads no core crossing events: leaving is
// told to the widget's window directly.
class InputWindow::Impl final : public QObject, public QAbstractNativeEventFilter {
public:
    explicit Impl(QWidget* widget) : widget_(widget) {
        widget->installEventFilter(this);
        QCoreApplication::instance()->installNativeEventFilter(this);
        create();
    }
    ~Impl() override {
        if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
        destroy();
    }

    void setInputShape(const QRegion& region) {
        region_ = region;
        if (id_ && widget_) shapeInput(connection(), id_, region_, widget_->devicePixelRatioF());
    }
    xcb_window_t id() const { return id_; }

    bool eventFilter(QObject* object, QEvent* event) override {
        if (object == widget_) {
            switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize: place(); break;
            case QEvent::Show: show(true); break;
            case QEvent::Hide: show(false); break;
            case QEvent::WinIdChange:
                destroy();
                create();
                break;
            default: break;
            }
        } else if (object == followed_ && event->type() == QEvent::CursorChange && cursor_) {
            cursor_->setCursor(followed_->cursor());
        }
        return false;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t" || !id_ || !widget_) return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7F) {
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE:
        case XCB_MOTION_NOTIFY: {
            // The three share their layout up to the coordinates.
            auto* e = reinterpret_cast<xcb_button_press_event_t*>(event);
            if (e->event != id_) return false;
            e->event = target_;
            e->child = XCB_NONE;
            return false;
        }
        case XCB_LEAVE_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_leave_notify_event_t*>(event);
            if (e->event != id_) return false;
            // Into a window of its own, for a grab (a menu opening), or while a button holds the
            // pointer: nothing left.
            constexpr std::uint16_t buttons = XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3;
            if (e->detail == XCB_NOTIFY_DETAIL_INFERIOR || e->mode == XCB_NOTIFY_MODE_GRAB || (e->state & buttons)) return true;
            if (QWindow* window = widget_->windowHandle()) QCoreApplication::postEvent(window, new QEvent(QEvent::Leave));
            return true;
        }
        case XCB_ENTER_NOTIFY: return reinterpret_cast<const xcb_enter_notify_event_t*>(event)->event == id_;
        default: return false;
        }
    }

private:
    QRect pixels() const {
        const double ratio = widget_->devicePixelRatioF();
        const QRect g = widget_->geometry();
        return QRect(int(g.x() * ratio), int(g.y() * ratio), std::max(1, int(g.width() * ratio)), std::max(1, int(g.height() * ratio)));
    }

    void create() {
        xcb_connection_t* c = connection();
        if (!c || !widget_) return;
        target_ = static_cast<xcb_window_t>(widget_->winId());
        id_ = xcb_generate_id(c);
        const QRect g = pixels();
        const std::uint32_t values[] = {1, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                               XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW |
                                               XCB_EVENT_MASK_LEAVE_WINDOW};
        xcb_create_window(c, 0, id_, root(), static_cast<std::int16_t>(g.x()), static_cast<std::int16_t>(g.y()),
                          static_cast<std::uint16_t>(g.width()), static_cast<std::uint16_t>(g.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK,
                          values);
        inputWindows().insert(id_);
        shapeInput(c, id_, region_, widget_->devicePixelRatioF());
        // The cursor is the widget window's, as Qt sets it there, through a window of Qt's over ours.
        cursor_.reset(QWindow::fromWinId(id_));
        followed_ = widget_->windowHandle();
        if (followed_) {
            followed_->installEventFilter(this);
            cursor_->setCursor(followed_->cursor());
        }
        show(widget_->isVisible());
    }

    void destroy() {
        if (followed_) followed_->removeEventFilter(this);
        followed_ = nullptr;
        cursor_.reset();
        if (xcb_connection_t* c = connection(); c && id_) {
            xcb_destroy_window(c, id_);
            xcb_flush(c);
        }
        inputWindows().erase(id_);
        id_ = 0;
    }

    void place() {
        xcb_connection_t* c = connection();
        if (!c || !id_) return;
        const QRect g = pixels();
        const std::uint32_t values[] = {std::uint32_t(g.x()), std::uint32_t(g.y()), std::uint32_t(g.width()),
                                        std::uint32_t(g.height())};
        xcb_configure_window(c, id_,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                             values);
        xcb_flush(c);
    }

    // Mapped right above the widget's window while that is shown.
    void show(bool shown) {
        xcb_connection_t* c = connection();
        if (!c || !id_) return;
        if (shown) {
            place();
            const std::uint32_t values[] = {target_, XCB_STACK_MODE_ABOVE};
            xcb_configure_window(c, id_, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
            xcb_map_window(c, id_);
        } else {
            xcb_unmap_window(c, id_);
        }
        xcb_flush(c);
    }

    QPointer<QWidget> widget_;
    QPointer<QWindow> followed_;
    std::unique_ptr<QWindow> cursor_;
    xcb_window_t id_ = 0, target_ = 0;
    QRegion region_;
};

InputWindow::InputWindow(QWidget* window) {
    if (connection() && window) impl_ = std::make_unique<Impl>(window);
}

InputWindow::~InputWindow() = default;

void InputWindow::setInputShape(const QRegion& region) {
    if (impl_) impl_->setInputShape(region);
}

xcb_window_t InputWindow::id() const { return impl_ ? impl_->id() : 0; }

void setBoundingShape(QWidget* window, const std::vector<QRect>& pixels) {
    xcb_connection_t* c = connection();
    if (!c) return;
    const std::vector<xcb_rectangle_t> rectangles = xRectangles(pixels);
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_YX_BANDED,
                         static_cast<xcb_window_t>(window->winId()), 0, 0, static_cast<std::uint32_t>(rectangles.size()),
                         rectangles.data());
    xcb_flush(c);
}

namespace {
// How many rectangles one of two y-x banded lists holds and the other does not.
std::size_t differingRectangles(const std::vector<QRect>& a, const std::vector<QRect>& b) {
    auto before = [](const QRect& p, const QRect& q) {
        return std::tuple(p.top(), p.left(), p.bottom(), p.right()) < std::tuple(q.top(), q.left(), q.bottom(), q.right());
    };
    std::size_t i = 0, j = 0, differing = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i] == b[j]) ++i, ++j;
        else if (before(a[i], b[j])) ++i, ++differing;
        else ++j, ++differing;
    }
    return differing + (a.size() - i) + (b.size() - j);
}
} // namespace

void BoundingShape::set(QWidget* window, const std::vector<QRect>& pixels) {
    xcb_connection_t* c = connection();
    if (!c) return;
    const WId id = window->winId();
    // A new window, or a shape changed all over (moved): set whole, which the server takes faster.
    // An old shape is emptied first: the server fills what a shape change uncovers one rectangle at
    // a time, clipped to what it uncovers, which for two shapes of thousands of rectangles costs their
    // product (a second per frame drag step); uncovering everything at once costs only the old one.
    if (id != window_ || differingRectangles(rects_, pixels) > pixels.size() / 2) {
        if (id != window_) {
            // Where the shape grows the server would fill the window's background first, clipped
            // to its many rectangles; the paint that follows covers those pixels anyway.
            const std::uint32_t none = XCB_BACK_PIXMAP_NONE;
            xcb_change_window_attributes(c, static_cast<xcb_window_t>(id), XCB_CW_BACK_PIXMAP, &none);
        }
        if (id == window_ && !rects_.empty())
            xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_YX_BANDED,
                                 static_cast<xcb_window_t>(id), 0, 0, 0, nullptr);
        window_ = id;
        rects_ = pixels;
        setBoundingShape(window, pixels);
        return;
    }
    if (rects_ == pixels) return;
    QRegion shape, old;
    shape.setRects(pixels.data(), static_cast<int>(pixels.size()));
    old.setRects(rects_.data(), static_cast<int>(rects_.size()));
    const QRegion added = shape.subtracted(old), removed = old.subtracted(shape);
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
    rects_ = pixels;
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
    if (inputWindows().count(window)) return true;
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
