// The frame view's mouse: the dispatch of presses, drags and releases to the frame's move and
// resize and to the annotation tools, hover with its cursors, Alt, and whether the frame's windows
// take the mouse.
#include "FrameView.h"

#include "FramePainting.h"
#include "FrameViewGestureHost.h"

#include "platform/input/Cursors.h"
#include "services/toolbar/Toolbar.h"
#include "state/AppState.h"

#include <QMouseEvent>

namespace orvessa {

PointD FrameView::toModel(QPointF widgetPoint) const { return fromWidget(widgetPoint, displayBounds_.height); }

void FrameView::setBorderView(QWidget* border) { borderView_ = border; }

void FrameView::applyCursor(const QCursor& cursor) {
    setCursor(cursor);
    if (borderView_) borderView_->setCursor(cursor);
}

void FrameView::mouseDown(QMouseEvent* event) {
    const PointD p = toModel(event->position());
    isOptionKeyPressed = event->modifiers().testFlag(Qt::AltModifier);
    const RectL frame = calculateFrameRect();
    const Edge edge = edgeForPoint(p, frame);
    if (edge != Edge::none) {
        frameGesture_->press(p, edge, isOptionKeyPressed);
        return;
    }
    if (!toolbar_->isDrawToolActive() || !innerFrameRect(frame).contains(p)) return;
    toolPress(p, event);
}

void FrameView::mouseDragged(QMouseEvent* event) {
    const PointD p = toModel(event->position());
    mouseClickPointer_->updateMouseLocation(p);
    const bool tool = toolbar_->isDrawToolActive();
    const FrameAnnotations& a = annotations_;
    const bool hand = toolbar_->currentDrawMode() == DrawMode::hand() || a.isAutoHandActive;
    if (tool && a.isDraggingText) textDrag(p);
    else if (tool && a.isDraggingNumber) badgeDrag(p);
    else if (tool && hand && a.handDragElementType == FrameAnnotations::HandDragElement::drawingPath) pathDrag(p);
    else if (tool && a.isDrawing) drawingUpdate(p);
    else frameGesture_->drag(p);
}

void FrameView::mouseUp(QMouseEvent* event) {
    const RectL frameAtRelease = calculateFrameRect();
    const PointD p = toModel(event->position());
    const FrameAnnotations& a = annotations_;
    if (a.isDraggingText || a.isDraggingNumber || a.handDragElementType == FrameAnnotations::HandDragElement::drawingPath)
        endOfDrag(p);
    else if (!a.isDrawing) frameGesture_->release(p, frameAtRelease);
    else commitDrawing(p);
}

void FrameView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) rightMouseDown(event);
    else if (event->button() == Qt::LeftButton) mouseDown(event);
}

void FrameView::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons().testFlag(Qt::LeftButton)) mouseDragged(event);
    else if (event->buttons() == Qt::NoButton) mouseMoved(toModel(event->position()), event->modifiers().testFlag(Qt::AltModifier));
}

void FrameView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) mouseUp(event);
}

void FrameView::flagsChanged(bool optionPressed, PointD point) {
    if (optionPressed == isOptionKeyPressed) return;
    isOptionKeyPressed = optionPressed;
    setNeedsDisplay();
    // During a gesture Alt changes only the cursor the next drag step sets.
    if (frameGesture_->isDragging || frameGesture_->isResizing) return;
    const Edge edge = edgeForPoint(point, calculateFrameRect());
    if (isCornerEdge(edge)) updateCursorForEdge(edge, false);
}

void FrameView::updateInteractivity(PointD point) {
    const RectL frame = calculateFrameRect();
    const FrameAnnotations& a = annotations_;
    const bool interactive = (toolbar_->isDrawToolActive() && innerFrameRect(frame).contains(point)) ||
                             edgeForPoint(point, frame) != Edge::none || a.isDrawing || a.isDraggingText ||
                             a.isDraggingNumber || a.handDragElementType != FrameAnnotations::HandDragElement::none;
    appState_.notificationCenter().post(frameInteractivityChanged, nullptr, {{"object", interactive}});
}

QCursor FrameView::toolHoverCursor(PointD point) {
    const std::optional<AnnotationHit> hit = annotationUnderPoint(point);
    const DrawMode mode = toolbar_->currentDrawMode().value_or(DrawMode::hand());
    switch (mode.kind()) {
    case DrawMode::Kind::hand: return hit ? Qt::PointingHandCursor : Qt::OpenHandCursor;
    case DrawMode::Kind::text:
        if (!hit) return Qt::IBeamCursor;
        return hit->kind == AnnotationHit::Kind::text ? editCursor() : QCursor(Qt::OpenHandCursor);
    case DrawMode::Kind::number: return hit ? QCursor(Qt::OpenHandCursor) : numberCursor();
    case DrawMode::Kind::freehand: return hit ? QCursor(Qt::OpenHandCursor) : drawingDotCursor(false);
    case DrawMode::Kind::highlight: return hit ? QCursor(Qt::OpenHandCursor) : drawingDotCursor(true);
    case DrawMode::Kind::line:
    case DrawMode::Kind::square:
    case DrawMode::Kind::circle: return hit ? Qt::OpenHandCursor : Qt::CrossCursor;
    }
    return Qt::ArrowCursor;
}

void FrameView::mouseMoved(PointD p, bool optionPressed) {
    lastMousePoint = p;
    const RectL frame = calculateFrameRect();
    const bool spotlight = appState_.isSpotlightActive.get(), laser = appState_.isLaserPointerActive.get(),
               zoom = appState_.isZoomPointerActive.get();
    if (spotlight) spotlightPointer().setMouseLocation(p);
    if (laser) laserPointer().setMouseLocation(p);
    if (zoom) zoomPointer().setMouseLocation(p);
    mouseClickPointer_->updateMouseLocation(p);
    const bool pointerOn = spotlight || laser || zoom;
    bool redraw = pointerOn;

    const bool optionChanged = optionPressed != isOptionKeyPressed;
    isOptionKeyPressed = optionPressed;
    const Edge edge = targetAspectRatio_.id == "Full Screen" ? Edge::none : edgeForPoint(p, frame);
    const Edge previousEdge = hoveredEdge;
    const bool wasHoveringBorder = isHoveringBorder;
    hoveredEdge = edge;
    isHoveringBorder = edge != Edge::none;

    if (pointerOn) {
        if (edge != Edge::none) {
            showHiddenCursor();
            updateCursorForEdge(edge, false);
        } else if (frame.contains(p) && !isOverToolbar(p, frame)) {
            // Only the pointer's own drawing marks the place; over the toolbar the pointer shows.
            hideCursor();
        } else {
            showHiddenCursor();
            applyCursor(Qt::ArrowCursor);
        }
    } else if (edge != Edge::none) {
        // Shown only when hidden: a show without a hide would throw the count off.
        showHiddenCursor();
        updateCursorForEdge(edge, false);
    } else if (toolbar_->isDrawToolActive() && innerFrameRect(frame).contains(p)) {
        applyCursor(toolHoverCursor(p));
    } else {
        applyCursor(Qt::ArrowCursor);
    }

    if (isHoveringBorder != wasHoveringBorder) {
        appState_.isHoveringFrameBorder = isHoveringBorder;
        redraw = true;
    }
    if (optionChanged || edge != previousEdge) redraw = true;

    const bool wasHoveringEditIcon = hoveredEditIcon;
    hoveredEditIcon = false;
    const FrameAnnotations& a = annotations_;
    if (toolbar_->currentDrawMode() == DrawMode::hand() && !a.isEditingText && a.selectedTextAnnotationId) {
        for (const TextAnnotation& text : a.textAnnotations)
            if (text.id == *a.selectedTextAnnotationId)
                hoveredEditIcon = TextAnnotation::editIconRect(text.boundingRect(QtTextMeasurer::shared())).contains(p);
    }
    updateInteractivity(p);
    if (redraw || hoveredEditIcon != wasHoveringEditIcon) setNeedsDisplay();
}

void FrameView::mouseExited() {
    if (toolbar_->isDrawToolActive()) applyCursor(Qt::ArrowCursor);
    if (appState_.isSpotlightActive.get() || appState_.isLaserPointerActive.get() || appState_.isZoomPointerActive.get()) {
        showHiddenCursor();
        applyCursor(Qt::ArrowCursor);
    }
    isHoveringBorder = false;
    hoveredEdge = Edge::none;
    appState_.isHoveringFrameBorder = false;
    appState_.notificationCenter().post(frameInteractivityChanged, nullptr, {{"object", false}});
    applyCursor(Qt::ArrowCursor);
    setNeedsDisplay();
}

} // namespace orvessa
