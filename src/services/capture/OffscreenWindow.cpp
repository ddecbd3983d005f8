#include "OffscreenWindow.h"

#include "platform/ui/X11Windows.h"

#include "platform/ui/SymbolPainter.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

namespace orvessa {

namespace {
using x11::atom;
using x11::cardinals;

constexpr auto frameExtentsWait = std::chrono::milliseconds(150);
// An area is blurred with this much around it.
constexpr int blurReach = 3 * static_cast<int>(OffscreenWindow::blurSigma);
// The pause sign: the picture dimmed, a white disc, the pause symbol.
constexpr double pauseDimming = 0.3;
constexpr double pauseDiscDiameter = 120;
constexpr double pauseDiscAlpha = 0.9;
constexpr double pauseSymbolSize = 60;
constexpr double pauseSymbolAlpha = 0.8;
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
    x11::makeSticky(this);
    const auto window = static_cast<xcb_window_t>(winId());
    const xcb_window_t root = x11::root();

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
    if (!isVisible() && askedFrame_) return *askedFrame_;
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
    // A frame wholly off every screen (parked): the window manager must leave it there.
    bool onScreen = false;
    for (QScreen* screen : QGuiApplication::screens()) onScreen = onScreen || screen->geometry().intersects(frame);
    x11::allowOffScreen(this, !onScreen);
    const QRect content = frame.marginsRemoved(decorationMargins());
    setGeometry(QRect(content.topLeft(), content.size().expandedTo(QSize(1, 1))));
    if (!shown_) askedFrame_ = frame;
}

void OffscreenWindow::showBehindOthers() {
    shown_ = true;
    if (const auto frame = std::exchange(askedFrame_, std::nullopt)) setFrameRect(*frame);
    show();
    lower();
}

void OffscreenWindow::setContents(PixelBufferRef picture) {
    contents_ = std::move(picture);
    // The blurred area belongs to the picture it was made of.
    blurredSource_.reset();
    update();
}

void OffscreenWindow::setBlurVisible(bool visible) {
    blurVisible_ = visible;
    update();
}

void OffscreenWindow::setBlurMask(std::optional<QPainterPath> mask) {
    blurMask_ = std::move(mask);
    update();
}

void OffscreenWindow::setPictureBlurred(bool blurred) {
    pictureBlurred_ = blurred;
    update();
}

void OffscreenWindow::setFrozen(bool frozen) {
    if (!frozen) {
        frozenPicture_ = QImage();
    } else if (!isFrozen()) {
        frozenPicture_ = QImage(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
        QPainter painter(&frozenPicture_);
        paintPicture(painter);
    }
    update();
}

const QImage& OffscreenWindow::blurredArea(const PixelBufferRef& picture, const QRect& area) {
    if (blurredSource_ == picture && blurredFrom_ == area) return blurredImage_;
    blurredSource_ = picture;
    blurredFrom_ = area;
    blurredImage_ = QImage();
    if (!blurred_ || blurred_->width() != area.width() || blurred_->height() != area.height())
        blurred_ = PixelBuffer::create(area.width(), area.height(), PixelFormat::bgra);
    if (!blurred_) return blurredImage_;
    PixelBufferRef source = picture;
    if (area != QRect(0, 0, picture->width(), picture->height())) {
        source = PixelBuffer::create(area.width(), area.height(), PixelFormat::bgra);
        if (!source) return blurredImage_;
        for (int y = 0; y < area.height(); ++y)
            std::memcpy(source->baseAddress() + std::size_t(y) * source->bytesPerRow(),
                        picture->baseAddress() + std::size_t(area.y() + y) * picture->bytesPerRow() + std::size_t(area.x()) * 4,
                        std::size_t(area.width()) * 4);
    }
    filters_.gaussianBlur(*source, *blurred_, blurSigma);
    blurredImage_ = QImage(blurred_->baseAddress(), area.width(), area.height(), blurred_->bytesPerRow(), QImage::Format_RGB32);
    return blurredImage_;
}

void OffscreenWindow::paintPicture(QPainter& painter) {
    const PixelBufferRef picture = bgra_(contents_);
    if (!picture) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect whole(0, 0, picture->width(), picture->height());
    // Blurred everywhere: painted once, however many of the blurs ask for it.
    if (pictureBlurred_ || (blurVisible_ && !blurMask_)) {
        painter.drawImage(QRectF(rect()), blurredArea(picture, whole));
        return;
    }
    const QImage image(picture->baseAddress(), picture->width(), picture->height(), picture->bytesPerRow(),
                       QImage::Format_RGB32);
    painter.drawImage(QRectF(rect()), image);
    if (!blurVisible_ || blurMask_->isEmpty() || width() < 1 || height() < 1) return;
    // The mask is y up: it is flipped into the window, and blurred only where it reaches.
    const QPainterPath clip = QTransform(1, 0, 0, -1, 0, height()).map(*blurMask_);
    const double sx = double(picture->width()) / width(), sy = double(picture->height()) / height();
    const QRectF bounds = clip.boundingRect();
    const QRect area = QRect(QPoint(int(std::floor(bounds.left() * sx)) - blurReach, int(std::floor(bounds.top() * sy)) - blurReach),
                             QPoint(int(std::ceil(bounds.right() * sx)) + blurReach, int(std::ceil(bounds.bottom() * sy)) + blurReach))
                           .intersected(whole);
    if (area.isEmpty()) return;
    const QImage& blurred = blurredArea(picture, area);
    painter.save();
    painter.setClipPath(clip);
    painter.drawImage(QRectF(area.x() / sx, area.y() / sy, area.width() / sx, area.height() / sy), blurred);
    painter.restore();
}

void OffscreenWindow::paintPauseOverlay(QPainter& painter, const QRect& bounds) const {
    painter.fillRect(bounds, QColor::fromRgbF(0, 0, 0, pauseDimming));
    const QPointF centre = QRectF(bounds).center();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(1, 1, 1, pauseDiscAlpha));
    painter.drawEllipse(centre, pauseDiscDiameter / 2, pauseDiscDiameter / 2);
    const QRectF symbol(centre.x() - pauseSymbolSize / 2, centre.y() - pauseSymbolSize / 2, pauseSymbolSize, pauseSymbolSize);
    SymbolPainter::draw("pause.fill", painter, symbol, QColor::fromRgbF(0, 0, 0, pauseSymbolAlpha), false);
}

void OffscreenWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintPicture(painter);
    if (!isFrozen()) return;
    // Kept at the size it had, from the lower-left corner.
    const QRect frozen(0, height() - frozenPicture_.height(), frozenPicture_.width(), frozenPicture_.height());
    painter.drawImage(frozen.topLeft(), frozenPicture_);
    paintPauseOverlay(painter, frozen);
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
