#include "FrameBorderView.h"

#include "FramePainting.h"
#include "FrameView.h"

#include "models/ColorQt.h"
#include "models/FrameGeometry.h"
#include "state/AppState.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace orvessa {

FrameBorderView::FrameBorderView(Color frameColor, AppState& appState, RectL displayBounds, AspectRatio targetAspectRatio,
                                 FrameView* frameView, QWidget* parent)
    : QWidget(parent), frameColor_(frameColor), appState_(appState), displayBounds_(displayBounds),
      targetAspectRatio_(std::move(targetAspectRatio)), frameView_(frameView),
      altWatch_([this](bool alt) { flagsChanged(alt); }) {
    setGeometry(0, 0, static_cast<int>(displayBounds_.width), static_cast<int>(displayBounds_.height));
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    // The frame view chooses the cursor over the bands too.
    if (frameView) frameView->setBorderView(this);
}

FrameBorderView::~FrameBorderView() = default;

bool FrameBorderView::isFullScreen() const { return targetAspectRatio_.id == "Full Screen"; }

void FrameBorderView::updateFrameRect(const RectL& rect) {
    const QRegion before = paintedArea();
    frameRect_ = clampRectToDisplayBounds(rect, displayBounds_);
    update(before | paintedArea());
}

QRegion FrameBorderView::paintedArea() const {
    if (frameRect_.isEmpty()) return {};
    // The outline and the handles at their largest (hovered) and their antialiasing, with room to
    // spare.
    constexpr double reach = FrameHandleSizes::cornerIconHoveredSize / 2 + 4;
    const QRect outer = toWidget(RectL(frameRect_.x - reach, frameRect_.y - reach, frameRect_.width + 2 * reach,
                                       frameRect_.height + 2 * reach),
                                 displayBounds_.height)
                            .toAlignedRect();
    const QRect inner = outer.adjusted(int(2 * reach), int(2 * reach), -int(2 * reach), -int(2 * reach));
    return (inner.isValid() ? QRegion(outer).subtracted(inner) : QRegion(outer)) & rect();
}

bool FrameBorderView::hitTest(PointD point) const {
    return !isFullScreen() && edgeForPoint(point, frameRect_) != Edge::none;
}

QRegion FrameBorderView::inputRegion() const {
    QRegion region;
    if (isFullScreen() || frameRect_.isEmpty()) return region;
    for (const RectL& band : edgeBands(frameRect_)) region += toWidget(band, displayBounds_.height).toAlignedRect();
    return region & rect();
}

PointD FrameBorderView::toModel(QPointF widgetPoint) const { return fromWidget(widgetPoint, displayBounds_.height); }

void FrameBorderView::setHoveredEdge(Edge edge) {
    hoveredEdge_ = edge;
    // The window keeps taking clicks on the bands only (its input shape), so nothing switches here;
    // Alt is watched while the pointer rests on a corner, which has no key events to tell, and
    // while Alt is held at all: a drag with Alt leaves the corner, and letting Alt go after it must
    // still change the corner's glyph and cursor back.
    if (isCornerEdge(edge) || isOptionKeyPressed_) altWatch_.start(isOptionKeyPressed_);
    else altWatch_.stop();
}

void FrameBorderView::mouseMoved(PointD point, bool optionPressed) {
    const bool optionChanged = optionPressed != isOptionKeyPressed_;
    isOptionKeyPressed_ = optionPressed;
    const Edge before = hoveredEdge_;
    setHoveredEdge(isFullScreen() ? Edge::none : edgeForPoint(point, frameRect_));
    if (optionChanged || hoveredEdge_ != before) update(paintedArea());
    if (frameView_) frameView_->mouseMoved(point, optionPressed);
}

void FrameBorderView::mouseExited() {
    setHoveredEdge(Edge::none);
    update(paintedArea());
}

void FrameBorderView::flagsChanged(bool optionPressed) {
    if (optionPressed == isOptionKeyPressed_) return;
    isOptionKeyPressed_ = optionPressed;
    if (!optionPressed && !isCornerEdge(hoveredEdge_)) altWatch_.stop();
    update(paintedArea());
    if (frameView_) frameView_->flagsChanged(optionPressed, toModel(mapFromGlobal(QCursor::pos())));
}

// Both views cover the same display from the same origin, so the event needs no mapping.
void FrameBorderView::mousePressEvent(QMouseEvent* event) {
    if (frameView_) QCoreApplication::sendEvent(frameView_, event);
}

void FrameBorderView::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() != Qt::NoButton) {
        if (frameView_) QCoreApplication::sendEvent(frameView_, event);
        return;
    }
    mouseMoved(toModel(event->position()), event->modifiers().testFlag(Qt::AltModifier));
}

void FrameBorderView::mouseReleaseEvent(QMouseEvent* event) {
    if (frameView_) QCoreApplication::sendEvent(frameView_, event);
}

// Off the bands the frame view hears where the pointer went, unless a press holds it (a gesture).
void FrameBorderView::leaveEvent(QEvent*) {
    mouseExited();
    if (frameView_ && QGuiApplication::mouseButtons() == Qt::NoButton)
        frameView_->mouseMoved(toModel(mapFromGlobal(QCursor::pos())), QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier));
}

// Off the screen (closed) the pointer rests on no band.
void FrameBorderView::hideEvent(QHideEvent*) { altWatch_.stop(); }

void FrameBorderView::setUnblendedShapeHandler(std::function<void(const std::vector<QRect>&)> handler) {
    unblendedShapeHandler_ = std::move(handler);
    unblended_.clear();
    update();
}

void FrameBorderView::paintEvent(QPaintEvent* event) {
    if (!unblendedShapeHandler_) {
        QPainter painter(this);
        paint(painter);
        return;
    }
    // Unblended, everything the view paints lies on the outline's ring, so a redraw paints only
    // where it was asked for (the old and the new ring) and the shape is made again only for the
    // rows that changed.
    unblended_.render(*this, [this](QPainter& painter) { paint(painter); }, unblendedShapeHandler_, event->region());
    QPainter painter(this);
    unblended_.show(painter);
}

void FrameBorderView::paint(QPainter& painter) {
    if (frameRect_.isEmpty()) return;
    painter.setRenderHint(QPainter::Antialiasing);
    const double H = displayBounds_.height;
    Color faded = frameColor_;
    faded.alpha = appState_.frameOpacity.get();
    QPen outline(toQColor(faded), 1.3, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    outline.setMiterLimit(10);
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(toWidget(frameRect_, H));

    QPen glyph(Qt::white, FrameHandleSizes::glyphLineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    glyph.setMiterLimit(10);
    for (const FrameHandle& handle : frameHandles(frameRect_, hoveredEdge_, isOptionKeyPressed_, isFullScreen())) {
        const QPointF centre = toWidget(handle.center, H);
        const QRectF box(centre.x() - handle.size / 2, centre.y() - handle.size / 2, handle.size, handle.size);
        QPainterPath shape;
        if (isCornerEdge(handle.edge)) shape.addEllipse(box);
        else shape.addRoundedRect(box, FrameHandleSizes::edgeCornerRadius, FrameHandleSizes::edgeCornerRadius);
        painter.fillPath(shape, toQColor(handle.hovered ? frameColor_ : faded));
        painter.setPen(glyph);
        for (const auto& [from, to] : handle.lines) painter.drawLine(toWidget(from, H), toWidget(to, H));
        for (const auto& triangle : handle.triangles) {
            QPainterPath arrow;
            arrow.moveTo(toWidget(triangle[0], H));
            arrow.lineTo(toWidget(triangle[1], H));
            arrow.lineTo(toWidget(triangle[2], H));
            arrow.closeSubpath();
            painter.fillPath(arrow, Qt::white);
        }
    }
}

} // namespace orvessa
