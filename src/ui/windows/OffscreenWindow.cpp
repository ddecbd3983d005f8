#include "OffscreenWindow.h"

#include "platform/video/ColorConversion.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace orvessa {

namespace {
// The xcb connection when Qt runs on X11.
xcb_connection_t* x11Connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

xcb_window_t rootOf(xcb_connection_t* c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

// The 32-bit values of a property, or nothing when it is absent or of another form.
std::vector<std::uint32_t> cardinals(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    std::vector<std::uint32_t> values;
    auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1024), nullptr);
    if (reply && reply->format == 32 && reply->type == type) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

constexpr auto frameExtentsWait = std::chrono::milliseconds(150);
} // namespace

OffscreenWindow::OffscreenWindow(bool hideTitleBar, const QString& title) : frameless_(hideTitleBar) {
    // No close button: the window lives exactly as long as the mirroring run.
    Qt::WindowFlags flags = Qt::Window | Qt::WindowDoesNotAcceptFocus;
    flags |= hideTitleBar ? Qt::FramelessWindowHint
                          : Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint;
    setWindowFlags(flags);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    if (!hideTitleBar) setWindowTitle(title);
    prepareX11Window();
}

OffscreenWindow::~OffscreenWindow() = default;

// On every desktop (sticky), and the decoration asked for before the window is mapped, so that the
// first placement already knows the title bar's height.
void OffscreenWindow::prepareX11Window() {
    xcb_connection_t* c = x11Connection();
    if (!c) return;
    const auto window = static_cast<xcb_window_t>(winId());
    const xcb_window_t root = rootOf(c);
    const xcb_atom_t sticky = atom(c, "_NET_WM_STATE_STICKY");
    xcb_change_property(c, XCB_PROP_MODE_APPEND, window, atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1, &sticky);
    const std::uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1, &allDesktops);

    const xcb_atom_t request = atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    const auto supported = cardinals(c, root, atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
    if (std::find(supported.begin(), supported.end(), request) == supported.end()) {
        xcb_flush(c);
        return;
    }
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = request;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
    const xcb_atom_t extents = atom(c, "_NET_FRAME_EXTENTS");
    const auto deadline = std::chrono::steady_clock::now() + frameExtentsWait;
    while (cardinals(c, window, extents, XCB_ATOM_CARDINAL).size() != 4 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

QMargins OffscreenWindow::decorationMargins() const {
    xcb_connection_t* c = x11Connection();
    if (!c) return windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const auto values = cardinals(c, static_cast<xcb_window_t>(winId()), atom(c, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
    if (values.size() != 4) return {};
    // Left, right, top, bottom.
    return QMargins(int(values[0]), int(values[2]), int(values[1]), int(values[3]));
}

// On X11 the server is asked once the window is shown: a window manager that clamps a frame need
// not tell the client.
QRect OffscreenWindow::frameRect() const {
    xcb_connection_t* c = x11Connection();
    if (!c || !isVisible()) return geometry().marginsAdded(decorationMargins());
    const auto window = static_cast<xcb_window_t>(winId());
    auto* at = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, rootOf(c), 0, 0), nullptr);
    auto* size = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    QRect content = geometry();
    if (at && size) {
        const double ratio = devicePixelRatioF();
        content = QRect(qRound(at->dst_x / ratio), qRound(at->dst_y / ratio), qRound(size->width / ratio), qRound(size->height / ratio));
    }
    std::free(at);
    std::free(size);
    return content.marginsAdded(decorationMargins());
}

void OffscreenWindow::setFrameRect(const QRect& frame) {
    const QRect content = frame.marginsRemoved(decorationMargins());
    setGeometry(QRect(content.topLeft(), content.size().expandedTo(QSize(1, 1))));
}

void OffscreenWindow::setContents(PixelBufferRef picture) {
    contents_ = std::move(picture);
    update();
}

void OffscreenWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PixelBufferRef picture = contents_;
    if (picture && picture->pixelFormat() != PixelFormat::bgra) {
        if (convertedFrom_.lock() != picture) {
            if (!converted_ || converted_->width() != picture->width() || converted_->height() != picture->height())
                converted_ = PixelBuffer::create(picture->width(), picture->height(), PixelFormat::bgra);
            if (!converter_) converter_ = std::make_unique<ColorConverter>();
            if (converted_) converter_->convert(*picture, *converted_);
            convertedFrom_ = picture;
        }
        picture = converted_;
    }
    if (!picture) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    const QImage image(picture->baseAddress(), picture->width(), picture->height(), picture->bytesPerRow(),
                       QImage::Format_RGB32);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), image);
}

void OffscreenWindow::moveEvent(QMoveEvent*) {
    if (onGeometryChanged) onGeometryChanged();
}

void OffscreenWindow::resizeEvent(QResizeEvent*) {
    if (onResized) onResized();
    if (onGeometryChanged) onGeometryChanged();
}

void OffscreenWindow::closeEvent(QCloseEvent* event) { event->ignore(); }

void OffscreenWindow::mousePressEvent(QMouseEvent* event) {
    if (!frameless_ || event->button() != Qt::LeftButton) return;
    if (windowHandle() && windowHandle()->startSystemMove()) return;
    dragOffset_ = event->globalPosition().toPoint() - pos();
}

void OffscreenWindow::mouseMoveEvent(QMouseEvent* event) {
    if (dragOffset_) move(event->globalPosition().toPoint() - *dragOffset_);
}

void OffscreenWindow::mouseReleaseEvent(QMouseEvent*) { dragOffset_.reset(); }

} // namespace orvessa
