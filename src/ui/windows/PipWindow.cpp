#include "PipWindow.h"

#include "OverrideRedirectWindow.h"

#include "platform/ui/X11Windows.h"

#include "models/Localization.h"
#include "platform/display/CoordinateSpaces.h"
#include "platform/ui/SymbolPainter.h"

#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QToolButton>
#include <QWindow>

#include <xcb/xcb.h>

#include <cmath>
#include <cstring>

namespace orvessa {
namespace {
constexpr double kCornerRadius = 10;
constexpr double kBlurRadius = 10; // in window points: the copy is blurred at the window's size
constexpr double kBadgeInset = 8;
constexpr double kBadgeDiameter = 28;
constexpr double kBadgeAlpha = 0.35;
constexpr double kPauseSymbolSize = 16;
constexpr double kPauseSymbolAlpha = 0.9;
constexpr int kCloseButtonSize = 20;
constexpr int kCloseButtonInset = 4;
constexpr int kCloseFadeMilliseconds = 250;
constexpr int kEdgeZone = 6;
constexpr int kLiveResizeQuietMilliseconds = 200;
constexpr double kBorderAlpha = 0.4;

QPainterPath roundedBounds(const QRectF& bounds) {
    QPainterPath path;
    path.addRoundedRect(bounds, kCornerRadius, kCornerRadius);
    return path;
}

QIcon closeIcon() {
    QPixmap pixmap(kCloseButtonSize * 2, kCloseButtonSize * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    SymbolPainter::draw("xmark.circle.fill", painter, QRectF(0, 0, kCloseButtonSize, kCloseButtonSize),
                        QColor::fromRgbF(1, 1, 1, 0.9), false);
    return QIcon(pixmap);
}
} // namespace

// MARK: - Content view

PipContentView::PipContentView(PipWindow& window, std::function<void()> closeAction)
    : QWidget(&window), window_(window), closeAction_(std::move(closeAction)) {
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    closeButton_ = new QToolButton(this);
    closeButton_->setObjectName(QStringLiteral("pip_close"));
    const QString closeText = QString::fromStdString(localizedString("pip_close", "Close Picture-in-Picture"));
    closeButton_->setAccessibleName(closeText);
    closeButton_->setToolTip(closeText.toHtmlEscaped());
    closeButton_->setIcon(closeIcon());
    closeButton_->setIconSize(QSize(kCloseButtonSize, kCloseButtonSize));
    closeButton_->setFixedSize(kCloseButtonSize, kCloseButtonSize);
    closeButton_->setAutoRaise(true);
    closeButton_->setFocusPolicy(Qt::NoFocus);
    closeButton_->setCursor(Qt::ArrowCursor);
    closeButton_->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; }"));
    closeEffect_ = new QGraphicsOpacityEffect(closeButton_);
    closeEffect_->setOpacity(0);
    closeButton_->setGraphicsEffect(closeEffect_);
    QObject::connect(closeButton_, &QToolButton::clicked, this, [this] {
        if (closeAction_) closeAction_();
    });
}

PipContentView::~PipContentView() = default;

void PipContentView::setContents(PixelBufferRef picture) {
    contents_ = std::move(picture);
    scaledValid_ = blurredValid_ = false;
    update();
}

void PipContentView::setBlurVisible(bool visible) {
    blurFilterApplied_ = visible;
    update();
}

void PipContentView::setBlurMask(std::optional<QPainterPath> path) {
    blurMask_ = std::move(path);
    update();
}

void PipContentView::clearBlurMask() {
    blurMask_.reset();
    update();
}

void PipContentView::setPaused(bool paused) {
    paused_ = paused;
    update();
}

const QImage& PipContentView::scaledPicture() {
    if (scaledValid_ && scaled_.size() == size()) return scaled_;
    scaledValid_ = true;
    blurredValid_ = false;
    scaled_ = QImage();
    const PixelBufferRef picture = bgra_(contents_);
    if (!picture || width() < 1 || height() < 1) return scaled_;
    const QImage image(picture->baseAddress(), picture->width(), picture->height(), picture->bytesPerRow(),
                       QImage::Format_RGB32);
    scaled_ = image.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return scaled_;
}

const QImage& PipContentView::blurredPicture() {
    const QImage& scaled = scaledPicture();
    if (blurredValid_) return blurred_;
    blurredValid_ = true;
    blurred_ = QImage();
    if (scaled.isNull()) return blurred_;
    const int w = scaled.width(), h = scaled.height();
    if (!blurSource_ || blurSource_->width() != w || blurSource_->height() != h) {
        blurSource_ = PixelBuffer::create(w, h, PixelFormat::bgra);
        blurTarget_ = PixelBuffer::create(w, h, PixelFormat::bgra);
    }
    if (!blurSource_ || !blurTarget_) return blurred_;
    for (int y = 0; y < h; ++y)
        std::memcpy(blurSource_->baseAddress() + std::size_t(y) * blurSource_->bytesPerRow(), scaled.constScanLine(y),
                    std::size_t(w) * 4);
    filters_.gaussianBlur(*blurSource_, *blurTarget_, kBlurRadius);
    ++blurredCopies_;
    blurred_ = QImage(blurTarget_->baseAddress(), w, h, blurTarget_->bytesPerRow(), QImage::Format_RGB32);
    return blurred_;
}

void PipContentView::paint(QPainter& painter) {
    const QRectF bounds = rect();
    const QPainterPath rounded = roundedBounds(bounds);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.save();
    painter.setClipPath(rounded);
    painter.fillRect(bounds, Qt::black);
    const QImage& picture = scaledPicture();
    if (!picture.isNull()) painter.drawImage(QPointF(0, 0), picture);
    // The blurred copy only while it shows, and only inside its mask (y up in the view).
    if (blurFilterApplied_ && !picture.isNull() && (!blurMask_ || !blurMask_->isEmpty())) {
        const QImage& blurred = blurredPicture();
        if (blurMask_) painter.setClipPath(rounded.intersected(QTransform(1, 0, 0, -1, 0, height()).map(*blurMask_)));
        if (!blurred.isNull()) painter.drawImage(QPointF(0, 0), blurred);
    }
    painter.restore();

    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    painter.setPen(QPen(dark ? QColor::fromRgbF(1, 1, 1, kBorderAlpha) : QColor::fromRgbF(0, 0, 0, kBorderAlpha), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(roundedBounds(bounds.adjusted(0.5, 0.5, -0.5, -0.5)));

    if (paused_) {
        const QRectF badge(kBadgeInset, kBadgeInset, kBadgeDiameter, kBadgeDiameter);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(0, 0, 0, kBadgeAlpha));
        painter.drawEllipse(badge);
        const QPointF centre = badge.center();
        SymbolPainter::draw("pause.fill", painter,
                            QRectF(centre.x() - kPauseSymbolSize / 2, centre.y() - kPauseSymbolSize / 2, kPauseSymbolSize,
                                   kPauseSymbolSize),
                            QColor::fromRgbF(1, 1, 1, kPauseSymbolAlpha), false);
    }
}

void PipContentView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter);
}

void PipContentView::resizeEvent(QResizeEvent*) { updateLayerFrames(); }

void PipContentView::updateLayerFrames() {
    closeButton_->move(width() - kCloseButtonInset - kCloseButtonSize, kCloseButtonInset);
}

Qt::Edges PipContentView::edgesAt(const QPointF& position) const {
    Qt::Edges edges;
    if (position.x() < kEdgeZone) edges |= Qt::LeftEdge;
    if (position.x() >= width() - kEdgeZone) edges |= Qt::RightEdge;
    if (position.y() < kEdgeZone) edges |= Qt::TopEdge;
    if (position.y() >= height() - kEdgeZone) edges |= Qt::BottomEdge;
    return edges;
}

void PipContentView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (const Qt::Edges edges = edgesAt(event->position()); edges) {
        window_.beginResize(edges, event->globalPosition());
        return;
    }
    const RectC frame = window_.frameC();
    drag_.begin(window_.toC(event->globalPosition()), PointD{frame.x, frame.y});
}

void PipContentView::mouseMoveEvent(QMouseEvent* event) {
    if (window_.isResizingByHand()) {
        window_.resizeByHand(event->globalPosition());
        return;
    }
    if (drag_.isDragging()) {
        const PointD pointer = window_.toC(event->globalPosition());
        window_.setFrameOriginC(drag_.target(pointer));
        const RectC frame = window_.frameC();
        drag_.moved(pointer, PointD{frame.x, frame.y});
        return;
    }
    const Qt::Edges edges = edgesAt(event->position());
    if ((edges & Qt::LeftEdge && edges & Qt::TopEdge) || (edges & Qt::RightEdge && edges & Qt::BottomEdge))
        setCursor(Qt::SizeFDiagCursor);
    else if ((edges & Qt::RightEdge && edges & Qt::TopEdge) || (edges & Qt::LeftEdge && edges & Qt::BottomEdge))
        setCursor(Qt::SizeBDiagCursor);
    else if (edges & (Qt::LeftEdge | Qt::RightEdge)) setCursor(Qt::SizeHorCursor);
    else if (edges & (Qt::TopEdge | Qt::BottomEdge)) setCursor(Qt::SizeVerCursor);
    else unsetCursor();
}

void PipContentView::mouseReleaseEvent(QMouseEvent*) {
    drag_.end();
    window_.endResizeByHand();
}

void PipContentView::enterEvent(QEnterEvent*) { animateCloseButton(1); }

void PipContentView::leaveEvent(QEvent*) {
    // Passing onto the close button is no leaving.
    if (rect().contains(mapFromGlobal(QCursor::pos()))) return;
    animateCloseButton(0);
}

void PipContentView::animateCloseButton(double opacity) {
    if (closeAnimation_) closeAnimation_->stop();
    auto* animation = new QPropertyAnimation(closeEffect_, "opacity", this);
    animation->setDuration(kCloseFadeMilliseconds);
    animation->setEndValue(opacity);
    closeAnimation_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// MARK: - Window

PipWindow::PipWindow(PipWindowParameters parameters, DisplayList& displays)
    : pipAspectRatio_(parameters.aspectRatio > 0 && std::isfinite(parameters.aspectRatio) ? parameters.aspectRatio : 1),
      onMove_(std::move(parameters.onMove)), onClose_(std::move(parameters.onClose)),
      onResize_(std::move(parameters.onResize)), currentDisplayID_(parameters.displayID), displays_(displays) {
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    content_ = new PipContentView(*this, [this] {
        if (onClose_) onClose_();
    });
    liveResizeEnd_.setSingleShot(true);
    liveResizeEnd_.setInterval(kLiveResizeQuietMilliseconds);
    QObject::connect(&liveResizeEnd_, &QTimer::timeout, this, [this] {
        liveResizing_ = false;
        manualResize_.reset();
        if (onResize_) onResize_(frameC().width);
    });

    const double width = PipGeometry::clampedWidth(parameters.width);
    applySizeLimits();
    x11::makeSticky(this);
    WindowLevels::setLevel(this, kLevel);
    setFrameC(RectC(parameters.origin.x, parameters.origin.y, width, width / pipAspectRatio_));
}

PipWindow::~PipWindow() { WindowLevels::remove(this); }

PipWindowFactory PipWindow::factory(DisplayList& displays) {
    return [&displays](PipWindowParameters parameters) -> std::unique_ptr<PipWindowBase> {
        return std::make_unique<PipWindow>(std::move(parameters), displays);
    };
}

PointD PipWindow::toC(QPointF global) const {
    const CoordinateSpaces spaces(displays_.snapshot());
    const double ratio = devicePixelRatioF();
    return spaces.gPointToC(spaces.rootPointToG(PointD{global.x() * ratio, global.y() * ratio}));
}

RectC PipWindow::frameC() const {
    const CoordinateSpaces spaces(displays_.snapshot());
    const double ratio = devicePixelRatioF();
    const QRect g = geometry();
    return spaces.toC(spaces.toG(RectR(g.x() * ratio, g.y() * ratio, g.width() * ratio, g.height() * ratio)));
}

std::optional<RectC> PipWindow::visibleFrame() const {
    const DisplaySnapshot snapshot = displays_.snapshot();
    const CoordinateSpaces spaces(snapshot);
    const double ratio = devicePixelRatioF();
    auto toC = [&](const QRectF& q) {
        return spaces.toC(spaces.toG(RectR(q.x() * ratio, q.y() * ratio, q.width() * ratio, q.height() * ratio)));
    };
    if (const Display* display = snapshot.find(currentDisplayID_)) {
        const RectR& root = display->rootBounds;
        const QRectF monitor(root.x / ratio, root.y / ratio, root.width / ratio, root.height / ratio);
        for (QScreen* screen : QGuiApplication::screens())
            if (screen->name().toStdString() == display->name)
                return toC(QRectF(screen->availableGeometry()).intersected(monitor));
        return toC(monitor);
    }
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return std::nullopt;
    return toC(QRectF(screen->availableGeometry()));
}

void PipWindow::setFrameC(const RectC& frame) {
    const RectC constrained = PipGeometry::constrained(frame, visibleFrame());
    const CoordinateSpaces spaces(displays_.snapshot());
    const RectR root = spaces.toR(spaces.toG(constrained));
    const double ratio = devicePixelRatioF();
    setGeometry(QRect(int(std::lround(root.x / ratio)), int(std::lround(root.y / ratio)),
                      std::max(1, int(std::lround(root.width / ratio))), std::max(1, int(std::lround(root.height / ratio)))));
    // A hidden window gets its resize event only when shown; its view follows at once.
    content_->setGeometry(0, 0, width(), height());
    content_->updateLayerFrames();
    applySizeHints();
}

void PipWindow::setFrameOriginC(PointD origin) {
    const RectC frame = frameC();
    setFrameC(RectC(origin.x, origin.y, frame.width, frame.height));
}

void PipWindow::updateAspectRatio(double ratio) {
    if (!(ratio > 0) || !std::isfinite(ratio)) return;
    pipAspectRatio_ = ratio;
    applySizeLimits();
    setFrameC(PipGeometry::withAspectRatio(frameC(), ratio, visibleFrame()));
}

void PipWindow::orderFrontRegardless() {
    show();
    raise();
    x11::makeSticky(this); // the window manager reads the state it was mapped with, or is told now
    applySizeHints();
    applyShape();
    WindowLevels::restack(); // an open popup stays above it
}

void PipWindow::orderOut() { hide(); }

void PipWindow::applySizeLimits() {
    setMinimumSize(int(PipGeometry::minWidth), int(std::floor(PipGeometry::minWidth / pipAspectRatio_)));
    setMaximumSize(int(PipGeometry::maxWidth), int(std::ceil(PipGeometry::maxWidth / pipAspectRatio_)));
    applySizeHints();
}

void PipWindow::applySizeHints() {
    xcb_connection_t* c = x11::connection();
    if (!c || !testAttribute(Qt::WA_WState_Created)) return;
    // ICCCM WM_SIZE_HINTS: flags, x, y, width, height, min, max, increments, min and max aspect,
    // base size, gravity.
    enum : std::uint32_t { usPosition = 1, pPosition = 4, pSize = 8, pMinSize = 16, pMaxSize = 32, pAspect = 128, pWinGravity = 512 };
    const double ratio = devicePixelRatioF();
    const QRect g = geometry();
    const auto px = [ratio](double value) { return static_cast<std::uint32_t>(std::lround(value * ratio)); };
    // The aspect as the present whole size where it has it (a window manager keeps that exactly),
    // else to four decimals.
    std::uint32_t aspectNumerator = px(g.width()), aspectDenominator = px(g.height());
    if (aspectDenominator == 0 || std::fabs(double(aspectNumerator) / aspectDenominator - pipAspectRatio_) > 0.01) {
        aspectDenominator = 10000;
        aspectNumerator = static_cast<std::uint32_t>(std::lround(pipAspectRatio_ * aspectDenominator));
    }
    std::uint32_t hints[18] = {};
    hints[0] = usPosition | pPosition | pSize | pMinSize | pMaxSize | pAspect | pWinGravity;
    hints[1] = px(g.x());
    hints[2] = px(g.y());
    hints[3] = px(g.width());
    hints[4] = px(g.height());
    hints[5] = px(PipGeometry::minWidth);
    hints[6] = px(std::floor(PipGeometry::minWidth / pipAspectRatio_));
    hints[7] = px(PipGeometry::maxWidth);
    hints[8] = px(std::ceil(PipGeometry::maxWidth / pipAspectRatio_));
    hints[11] = hints[13] = aspectNumerator;
    hints[12] = hints[14] = aspectDenominator;
    hints[17] = XCB_GRAVITY_NORTH_WEST;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(winId()), XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    xcb_flush(c);
}

// Without a compositor the transparent corners would show black: the window is cut to its shape.
void PipWindow::applyShape() {
    if (x11::connection() && !x11::compositorActive())
        setMask(QRegion(roundedBounds(rect()).toFillPolygon().toPolygon()));
    else
        clearMask();
}

void PipWindow::beginResize(Qt::Edges edges, QPointF globalPosition) {
    liveResizing_ = true;
    liveResizeEnd_.start();
    if (windowHandle() && windowHandle()->startSystemResize(edges)) return;
    manualResize_ = ManualResize{edges, globalPosition, geometry()};
}

void PipWindow::resizeByHand(QPointF globalPosition) {
    if (!manualResize_) return;
    const ManualResize& resize = *manualResize_;
    const QPointF delta = globalPosition - resize.startPointer;
    const QRect start = resize.startGeometry;
    double width = start.width();
    if (resize.edges & (Qt::LeftEdge | Qt::RightEdge))
        width += resize.edges & Qt::RightEdge ? delta.x() : -delta.x();
    else
        width += (resize.edges & Qt::BottomEdge ? delta.y() : -delta.y()) * pipAspectRatio_;
    width = PipGeometry::clampedWidth(width);
    const double height = width / pipAspectRatio_;
    // The opposite edges stay where they are.
    const double left = resize.edges & Qt::LeftEdge ? start.x() + start.width() - width : start.x();
    const double top = resize.edges & Qt::TopEdge ? start.y() + start.height() - height : start.y();
    const CoordinateSpaces spaces(displays_.snapshot());
    const double ratio = devicePixelRatioF();
    setFrameC(spaces.toC(spaces.toG(RectR(left * ratio, top * ratio, width * ratio, height * ratio))));
    liveResizeEnd_.start();
}

void PipWindow::moveEvent(QMoveEvent*) {
    if (onMove_ && isVisible()) {
        const RectC frame = frameC();
        onMove_(PointD{frame.x, frame.y});
    }
}

void PipWindow::resizeEvent(QResizeEvent*) {
    content_->setGeometry(rect());
    applyShape();
    if (liveResizing_) liveResizeEnd_.start();
}

void PipWindow::showEvent(QShowEvent*) { applyShape(); }

} // namespace orvessa
