#include "OffscreenWindow.h"

#include "X11Windows.h"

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
using x11::atom;
using x11::cardinals;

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
    xcb_connection_t* c = x11::connection();
    if (!c) return;
    const auto window = static_cast<xcb_window_t>(winId());
    const xcb_window_t root = x11::root();
    const xcb_atom_t sticky = atom("_NET_WM_STATE_STICKY");
    xcb_change_property(c, XCB_PROP_MODE_APPEND, window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1, &sticky);
    const std::uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1, &allDesktops);

    const xcb_atom_t request = atom("_NET_REQUEST_FRAME_EXTENTS");
    const auto supported = cardinals(root, atom("_NET_SUPPORTED"), XCB_ATOM_ATOM);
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
    const xcb_atom_t extents = atom("_NET_FRAME_EXTENTS");
    const auto deadline = std::chrono::steady_clock::now() + frameExtentsWait;
    while (cardinals(window, extents, XCB_ATOM_CARDINAL).size() != 4 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

QMargins OffscreenWindow::decorationMargins() const {
    xcb_connection_t* c = x11::connection();
    if (!c) return windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const auto values = cardinals(static_cast<xcb_window_t>(winId()), atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
    if (values.size() != 4) return {};
    // Left, right, top, bottom.
    return QMargins(int(values[0]), int(values[2]), int(values[1]), int(values[3]));
}

// On X11 the server is asked once the window is shown: a window manager that clamps a frame need
// not tell the client.
QRect OffscreenWindow::frameRect() const {
    xcb_connection_t* c = x11::connection();
    if (!c || !isVisible()) return geometry().marginsAdded(decorationMargins());
    const auto window = static_cast<xcb_window_t>(winId());
    auto* at = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, x11::root(), 0, 0), nullptr);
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
