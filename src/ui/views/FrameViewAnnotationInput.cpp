// The annotation tools' branches of the frame view's dispatch, carried out by the editor.
#include "FrameView.h"

#include <QGuiApplication>

namespace orvessa {

std::optional<FrameView::AnnotationHit> FrameView::annotationUnderPoint(PointD point) const {
    const auto hit = annotationEditor().annotationUnderPoint(point);
    if (!hit) return std::nullopt;
    AnnotationHit result;
    switch (hit->kind) {
    case orvessa::AnnotationHit::Kind::text:
        result.kind = AnnotationHit::Kind::text;
        result.text = hit->text;
        break;
    case orvessa::AnnotationHit::Kind::number:
        result.kind = AnnotationHit::Kind::number;
        result.number = hit->number;
        break;
    case orvessa::AnnotationHit::Kind::drawingPath:
        result.kind = AnnotationHit::Kind::drawingPath;
        result.drawingPathIndex = hit->index;
        break;
    }
    return result;
}

void FrameView::toolPress(PointD point, QMouseEvent*) { annotationEditor().toolMouseDown(point); }

void FrameView::textDrag(PointD point) { annotationEditor().dragText(point); }

void FrameView::badgeDrag(PointD point) { annotationEditor().dragNumber(point); }

void FrameView::pathDrag(PointD point) { annotationEditor().dragPath(point); }

void FrameView::drawingUpdate(PointD point) {
    // Shift as the drag event that led here carried it.
    annotationEditor().updateDrawing(point, QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier));
}

void FrameView::endOfDrag(PointD point) { annotationEditor().endAnnotationDrag(point); }

void FrameView::commitDrawing(PointD point) { annotationEditor().commitDrawing(point); }

} // namespace orvessa
