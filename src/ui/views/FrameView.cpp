// The frame view's construction, frame rectangle, hit rule, redraw requests, cursors and the
// operations on its annotations that other parts of the application call.
#include "FrameView.h"

#include "FramePainting.h"
#include "FrameViewGestureHost.h"

#include "models/ColorQt.h"
#include "models/FrameGeometry.h"
#include "platform/foundation/Scheduler.h"
#include "platform/input/Cursors.h"
#include "platform/ui/SymbolPainter.h"
#include "services/toolbar/Toolbar.h"
#include "state/AppState.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace orvessa {
namespace {

double deviceRatio() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

// A transparent pixmap `side` points square at the screen's pixel ratio.
QPixmap clearPixmap(double side) {
    const double ratio = deviceRatio();
    const int pixels = std::max(1, static_cast<int>(std::ceil(side * ratio)));
    QPixmap pixmap(pixels, pixels);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// The blur of the cursors' shadows (a radius of 2 points on the system that drew them first).
int shadowBlurRadius() { return std::max(1, static_cast<int>(std::lround(deviceRatio()))); }

// A soft copy of an image's shape: the alpha spread by a box blur of `radius` pixels, three passes.
QImage blurred(const QImage& source, int radius) {
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width(), h = image.height();
    std::vector<int> line(static_cast<std::size_t>(std::max(w, h)));
    for (int pass = 0; pass < 3; ++pass) {
        for (int horizontal = 0; horizontal < 2; ++horizontal) {
            const int outer = horizontal ? h : w, inner = horizontal ? w : h;
            for (int o = 0; o < outer; ++o) {
                auto pixel = [&](int i) -> QRgb& {
                    return reinterpret_cast<QRgb*>(image.scanLine(horizontal ? o : i))[horizontal ? i : o];
                };
                for (int i = 0; i < inner; ++i) line[std::size_t(i)] = qAlpha(pixel(i));
                for (int i = 0; i < inner; ++i) {
                    int sum = 0, count = 0;
                    for (int k = std::max(0, i - radius); k <= std::min(inner - 1, i + radius); ++k, ++count)
                        sum += line[std::size_t(k)];
                    pixel(i) = qRgba(0, 0, 0, sum / std::max(1, count));
                }
            }
        }
    }
    return image;
}

// A 20-point cursor of a symbol in white over a soft black shadow one point lower.
QCursor symbolCursor(const char* symbol) {
    const double side = ToolCursorImages::symbolSide, size = ToolCursorImages::symbolSize;
    const QRectF glyph((side - size) / 2, (side - size) / 2, size, size);
    QPixmap shadowShape = clearPixmap(side);
    {
        QPainter painter(&shadowShape);
        SymbolPainter::draw(symbol, painter, glyph.translated(0, 1), QColor(0, 0, 0, 153), false);
    }
    const QImage shadow = blurred(shadowShape.toImage(), shadowBlurRadius());
    QPixmap pixmap = clearPixmap(side);
    {
        QPainter painter(&pixmap);
        painter.drawImage(QRectF(0, 0, side, side), shadow);
        SymbolPainter::draw(symbol, painter, glyph, Qt::white, true);
    }
    return QCursor(pixmap, static_cast<int>(side / 2), static_cast<int>(side / 2));
}

} // namespace

FrameView::FrameView(Color frameColor, RectL displayBounds, AspectRatio targetAspectRatio, Color overlayColor,
                     AppState& appState, DisplayID displayID, std::optional<RectL> customFrameRect,
                     FrameToolbarWindow* toolbarWindow, std::shared_ptr<Toolbar> toolbar, FrameViewParts& parts,
                     QWidget* parent)
    : QWidget(parent), frameColor(frameColor), overlayColor(overlayColor), displayBounds_(displayBounds),
      targetAspectRatio_(std::move(targetAspectRatio)), appState_(appState), displayID_(displayID), parts_(parts),
      toolbar_(toolbar ? std::move(toolbar) : Toolbar::create()) {
    setGeometry(0, 0, static_cast<int>(displayBounds_.width), static_cast<int>(displayBounds_.height));
    appState_.frameRect = customFrameRect ? std::optional<RectL>(clampRectToDisplayBounds(*customFrameRect, displayBounds_))
                                          : std::nullopt;
    toolbarWindow_ = toolbarWindow;
    // The view paints nothing where it draws nothing: the windows below show through.
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    std::weak_ptr<bool> alive = alive_;
    AppState* state = &appState_;
    keystrokeOverlay_ = parts_.makeKeystrokeOverlay(redrawCallback());
    keystrokeOverlay_->setIsEnabled([alive, state] { return !alive.expired() && state->showKeystrokes.get(); });
    toolbar_->setAppState(&appState_.toolbarAppState());
    if (const auto tool = DrawMode::lastToolFromIndex(appState_.lastDrawModeIndex.get()))
        toolbar_->drawingManager.lastDrawMode = tool;
    parts_.bindCountdownTimer(appState_, redrawCallback());
    mouseClickPointer_ = parts_.makeMouseClickPointer(redrawCallback());
    mouseClickPointer_->setClickColor(frameColor);
    mouseClickPointer_->setIsEnabled([alive, state] { return !alive.expired() && state->captureMouseClicks.get(); });
    if (!toolbarWindow_) {
        ownToolbarWindow_ = parts_.makeToolbarWindow(toolbar_, appState_, displayBounds_, displayID_);
        toolbarWindow_ = ownToolbarWindow_.get();
    }
    // The toolbar outlives its views: undo and redo show what this one holds, nothing yet.
    toolbar_->canUndo = annotations_.canUndo();
    toolbar_->canRedo = annotations_.canRedo();
    if (toolbarWindow_) {
        toolbarWindow_->updateFrameRect(calculateFrameRect());
        toolbarWindow_->updateDisplayBounds(displayBounds_);
    }
    gestureHost_ = std::make_unique<GestureHost>(*this);
    frameGesture_ = std::make_unique<FrameGesture>(appState_, appState_.notificationCenter(), annotations_, displayBounds_,
                                                   targetAspectRatio_, *gestureHost_);
    // Whatever moves the frame or changes its size, the annotations keep their place in it; the
    // steps of a drag of the frame's bands place them at the drag's own pace.
    annotations_.placeInFrame(calculateFrameRect());
    frameRectWatch_ = appState_.frameRect.subscribe([this](const std::optional<RectL>& rect) {
        if (frameGesture_->isStoringStep()) return;
        placeAnnotationsInFrame(orvessa::calculateFrameRect(rect, targetAspectRatio_, displayBounds_));
    });
    toolbarActionObserver_ = appState_.notificationCenter().addObserver(
        toolbarActionTriggered, nullptr, [this](const Notification& notification) {
            if (const auto* action = notification.value<ToolbarAction>("object")) handleToolbarAction(*action);
        });
}

FrameView::~FrameView() { tearDown(); }

void FrameView::tearDown() {
    *alive_ = false;
    toolbarActionObserver_.remove();
    frameRectWatch_.cancel();
    // A pointer hidden for the presenter pointers comes back with the view's end.
    showHiddenCursor();
}

void FrameView::showHiddenCursor() {
    if (!isCursorHidden) return;
    Cursors::show();
    isCursorHidden = false;
}

void FrameView::hideCursor() {
    if (isCursorHidden) return;
    Cursors::hide();
    isCursorHidden = true;
}

std::function<void()> FrameView::redrawCallback() {
    return [alive = std::weak_ptr<bool>(alive_), self = this] {
        if (auto living = alive.lock(); living && *living) self->setNeedsDisplay();
    };
}

RectL FrameView::calculateFrameRect() const {
    return orvessa::calculateFrameRect(appState_.frameRect.get(), targetAspectRatio_, displayBounds_);
}

std::optional<RectL> FrameView::customFrameRect() const { return appState_.frameRect.get(); }

void FrameView::setCustomFrameRect(std::optional<RectL> rect) { appState_.frameRect = rect; }

bool FrameView::hitTest(PointD point) const {
    return frameViewTakesPoint(point, calculateFrameRect(), toolbar_->currentDrawMode());
}

QRegion FrameView::inputRegion() const {
    if (!toolbar_->isDrawToolActive() && !annotations_.isGestureActive() && !frameGesture_->isDragging &&
        !frameGesture_->isResizing) return {};
    return QRegion(toWidget(innerFrameRect(calculateFrameRect()), displayBounds_.height).toAlignedRect());
}

void FrameView::setNeedsDisplay() {
    if (unblendedShapeHandler_) renderUnblendedSoon();
    else update();
    if (toolbarUpdateQueued_) return;
    toolbarUpdateQueued_ = true;
    MainQueue::async([alive = std::weak_ptr<bool>(alive_), self = this] {
        auto living = alive.lock();
        if (!living || !*living) return;
        self->toolbarUpdateQueued_ = false;
        self->toolbar_->canUndo = self->annotations_.canUndo();
        self->toolbar_->canRedo = self->annotations_.canRedo();
        if (self->toolbarWindow_) self->toolbarWindow_->updateFrameRect(self->calculateFrameRect());
    });
}

void FrameView::updateCursorForEdge(Edge edge, bool dragging) {
    if (appState_.lockFrame.get()) {
        applyCursor(edge == Edge::none ? QCursor(Qt::ArrowCursor) : lockCursor());
        return;
    }
    switch (edge) {
    case Edge::topLeft:
    case Edge::topRight:
    case Edge::bottomLeft:
    case Edge::bottomRight:
        applyCursor(isOptionKeyPressed ? Qt::CrossCursor : dragging ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
        break;
    case Edge::top:
    case Edge::bottom: applyCursor(Qt::SizeVerCursor); break;
    case Edge::left:
    case Edge::right: applyCursor(Qt::SizeHorCursor); break;
    case Edge::none: applyCursor(Qt::ArrowCursor); break;
    }
}

QCursor FrameView::drawingDotCursor(bool highlight) {
    const Color color = appState_.drawingColor.get();
    const double width = Toolbar::strokeWidthForIndex(toolbar_->currentStrokeWidthIndex);
    if (cachedFreehandCursor && cachedFreehandCursorColor == color && cachedFreehandCursorSize == width &&
        cachedFreehandCursorIsHighlight == highlight)
        return *cachedFreehandCursor;
    const DotCursorImage image = drawingDotCursorImage(width, highlight);
    QPixmap pixmap = clearPixmap(image.side);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const double d = image.diameter, inset = (image.side - d) / 2;
        Color fill = color;
        fill.alpha = image.alpha;
        painter.setPen(Qt::NoPen);
        painter.setBrush(toQColor(fill));
        painter.drawEllipse(QRectF(inset, inset, d, d));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(dotCursorOutlineIsBlack(color) ? QColor(0, 0, 0, 102) : QColor(255, 255, 255, 102), 1));
        painter.drawEllipse(QRectF(inset + 0.5, inset + 0.5, d - 1, d - 1));
    }
    const int hot = static_cast<int>(image.side / 2);
    cachedFreehandCursor = QCursor(pixmap, hot, hot);
    cachedFreehandCursorColor = color;
    cachedFreehandCursorSize = width;
    cachedFreehandCursorIsHighlight = highlight;
    return *cachedFreehandCursor;
}

QCursor FrameView::numberCursor() {
    const int number = annotations_.numberCounter;
    const Color color = appState_.drawingColor.get();
    if (cachedNumberCursor && cachedNumberCursorColor == color && cachedNumberCursorNumber == number) return *cachedNumberCursor;
    const double side = ToolCursorImages::numberSide, inset = ToolCursorImages::numberDiscInset;
    const QRectF disc(inset, inset, side - 2 * inset, side - 2 * inset);
    QPixmap shadowShape = clearPixmap(side);
    {
        QPainter painter(&shadowShape);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 128));
        painter.drawEllipse(disc.translated(0, 1));
    }
    const QImage shadow = blurred(shadowShape.toImage(), shadowBlurRadius());
    QPixmap pixmap = clearPixmap(side);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawImage(QRectF(0, 0, side, side), shadow);
        painter.setPen(Qt::NoPen);
        painter.setBrush(toQColor(color));
        painter.drawEllipse(disc);
        Color ring = color;
        ring.alpha = 0.7;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(toQColor(ring), 1));
        painter.drawEllipse(disc);
        const TextAttributes digits = NumberAnnotation::numberTextAttributes(ToolCursorImages::numberFontSize);
        painter.setFont(fontFor(digits));
        painter.setPen(toQColor(digits.color));
        painter.drawText(QRectF(0, 0, side, side), Qt::AlignCenter, QString::number(number));
    }
    cachedNumberCursor = QCursor(pixmap, static_cast<int>(side / 2), static_cast<int>(side / 2));
    cachedNumberCursorColor = color;
    cachedNumberCursorNumber = number;
    return *cachedNumberCursor;
}

const QCursor& FrameView::lockCursor() {
    static const QCursor cursor = symbolCursor("lock.fill");
    return cursor;
}

const QCursor& FrameView::editCursor() {
    static const QCursor cursor = symbolCursor("pencil");
    return cursor;
}

SpotlightPointer& FrameView::spotlightPointer() {
    if (!spotlightPointer_) spotlightPointer_ = parts_.makeSpotlightPointer(redrawCallback());
    return *spotlightPointer_;
}

LaserPointer& FrameView::laserPointer() {
    if (!laserPointer_) laserPointer_ = parts_.makeLaserPointer(redrawCallback());
    return *laserPointer_;
}

ZoomPointer& FrameView::zoomPointer() {
    if (!zoomPointer_) zoomPointer_ = parts_.makeZoomPointer(redrawCallback(), appState_.selectedDisplay.get());
    return *zoomPointer_;
}

void FrameView::setDrawingState(DrawingState state) {
    annotationEditor().setDrawingState(std::move(state));
    placeAnnotationsInFrame(calculateFrameRect());
}

void FrameView::placeAnnotationsInFrame(const RectL& frame) {
    if (annotations_.frame == frame) return;
    annotations_.placeInFrame(frame);
    setNeedsDisplay();
}

void FrameView::clearAllDrawing() { annotationEditor().clearAllDrawing(); }

void FrameView::setUnblendedShapeHandler(std::function<void(const std::vector<QRect>&)> handler) {
    unblendedShapeHandler_ = std::move(handler);
    if (!unblendedShapeHandler_) setUnblendedPictureHandler(nullptr);
    unblended_.clear();
    unblendedShown_ = QRegion();
    unblendedFrame_.reset();
    update();
}

void FrameView::renderUnblendedSoon() {
    if (unblendedRenderQueued_) return;
    unblendedRenderQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A paint in between painted it already.
            if (!unblendedRenderQueued_ || !unblendedShapeHandler_) return;
            unblendedRenderQueued_ = false;
            const QRegion changed = renderUnblended();
            if (changed.isEmpty()) return;
            unblendedShown_ += changed;
            update(changed);
        },
        Qt::QueuedConnection);
}

QRegion FrameView::renderUnblended() {
    // While the frame moves everything on it moves too, so the whole shape changes with each step:
    // it is handed on in bands of rows, which the X server takes several times faster, and exactly
    // once the frame has rested a moment.
    const RectL frame = calculateFrameRect();
    const bool moving = unblendedFrame_ && !(*unblendedFrame_ == frame);
    unblendedFrame_ = frame;
    const QRegion changed = unblended_.render(*this, [this](QPainter& painter) { paint(painter, false, false); },
                                              unblendedShapeHandler_, std::nullopt, moving ? kMovingShapeBandRows : 1);
    if (!changed.isEmpty()) handOnUnblendedPicture();
    if (moving && !changed.isEmpty()) {
        const int rest = ++unblendedRest_;
        MainQueue::after(kExactShapeDelay, [alive = std::weak_ptr<bool>(alive_), self = this, rest] {
            auto living = alive.lock();
            if (!living || !*living || rest != self->unblendedRest_ || !self->unblendedShapeHandler_) return;
            self->unblended_.reshape(self->unblendedShapeHandler_);
        });
    }
    return changed;
}

void FrameView::setUnblendedPictureHandler(std::function<void(const QImage&, QPoint)> handler) {
    unblendedPictureHandler_ = std::move(handler);
    unblendedPicture_ = QImage();
    if (!unblended_.isEmpty()) handOnUnblendedPicture();
}

void FrameView::handOnUnblendedPicture() {
    if (!unblendedPictureHandler_) return;
    const QImage& painting = unblended_.painting();
    const qreal ratio = painting.devicePixelRatio();
    const QRectF frame = toWidget(calculateFrameRect(), displayBounds_.height);
    const QRect pixels =
        QRectF(frame.x() * ratio, frame.y() * ratio, frame.width() * ratio, frame.height() * ratio).toAlignedRect() & painting.rect();
    if (pixels.isEmpty()) return;
    if (!appState_.isSpotlightActive.get()) {
        // The screen's painting is the picture: handed on in place.
        const QImage part(painting.constBits() + std::size_t(pixels.top()) * painting.bytesPerLine() + std::size_t(pixels.left()) * 4,
                          pixels.width(), pixels.height(), painting.bytesPerLine(), painting.format());
        unblendedPictureHandler_(part, pixels.topLeft());
        return;
    }
    // The screen shows the spotlight's ring alone: the picture is painted with its shade.
    if (unblendedPicture_.size() != pixels.size()) {
        unblendedPicture_ = QImage(pixels.size(), QImage::Format_ARGB32_Premultiplied);
        unblendedPicture_.setDevicePixelRatio(ratio);
    }
    unblendedPicture_.fill(Qt::transparent);
    {
        QPainter painter(&unblendedPicture_);
        painter.translate(-QPointF(pixels.topLeft()) / ratio);
        paint(painter, false);
    }
    unblendedPictureHandler_(unblendedPicture_, pixels.topLeft());
}

} // namespace orvessa
