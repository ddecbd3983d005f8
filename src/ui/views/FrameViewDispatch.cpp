// The frame view's mouse dispatch for the annotation tools: presses with a tool inside the inner
// frame, the annotation drags and releases, and the right press. The frame's own move and resize
// on its bands joins this dispatch; until then a press on a band does nothing.
#include "FrameView.h"

#include "app/AppState.h"
#include "models/FrameEdges.h"
#include "services/Toolbar.h"

#include <QMouseEvent>

namespace orvessa {

void FrameView::mouseDown(QMouseEvent* event) {
    const PointD p = fromWidget(event->position(), displayBounds_.height);
    isOptionKeyPressed = event->modifiers().testFlag(Qt::AltModifier);
    const RectL frame = calculateFrameRect();
    if (edgeForPoint(p, frame) != Edge::none) return;
    if (!toolbar_->isDrawToolActive() || !innerFrameRect(frame).contains(p)) return;
    toolPress(p, event);
}

void FrameView::mouseDragged(QMouseEvent* event) {
    const PointD p = fromWidget(event->position(), displayBounds_.height);
    mouseClickPointer_->updateMouseLocation(p);
    const bool tool = toolbar_->isDrawToolActive();
    const FrameAnnotations& a = annotations_;
    const bool hand = toolbar_->currentDrawMode() == DrawMode::hand() || a.isAutoHandActive;
    if (tool && a.isDraggingText) textDrag(p);
    else if (tool && a.isDraggingNumber) badgeDrag(p);
    else if (tool && hand && a.handDragElementType == FrameAnnotations::HandDragElement::drawingPath) pathDrag(p);
    else if (tool && a.isDrawing) drawingUpdate(p);
}

void FrameView::mouseUp(QMouseEvent* event) {
    const PointD p = fromWidget(event->position(), displayBounds_.height);
    const FrameAnnotations& a = annotations_;
    if (a.isDraggingText || a.isDraggingNumber || a.handDragElementType == FrameAnnotations::HandDragElement::drawingPath)
        endOfDrag(p);
    else if (a.isDrawing) commitDrawing(p);
}

void FrameView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) rightMouseDown(event);
    else if (event->button() == Qt::LeftButton) mouseDown(event);
}

void FrameView::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons().testFlag(Qt::LeftButton)) mouseDragged(event);
}

void FrameView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) mouseUp(event);
}

void FrameView::updateInteractivity(PointD point) {
    const RectL frame = calculateFrameRect();
    const FrameAnnotations& a = annotations_;
    const bool interactive = (toolbar_->isDrawToolActive() && innerFrameRect(frame).contains(point)) ||
                             edgeForPoint(point, frame) != Edge::none || a.isGestureActive();
    appState_.notificationCenter().post(frameInteractivityChanged, nullptr, {{"object", interactive}});
}

} // namespace orvessa
