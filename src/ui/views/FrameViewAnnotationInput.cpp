// The annotation tools' branches of the frame view's dispatch. Until the tools, the hand and the
// hit tests arrive, nothing lies under the pointer and the branches change nothing.
#include "FrameView.h"

namespace orvessa {

std::optional<FrameView::AnnotationHit> FrameView::annotationUnderPoint(PointD) const { return std::nullopt; }
void FrameView::toolPress(PointD, QMouseEvent*) {}
void FrameView::textDrag(PointD) {}
void FrameView::badgeDrag(PointD) {}
void FrameView::pathDrag(PointD) {}
void FrameView::drawingUpdate(PointD) {}
void FrameView::endOfDrag(PointD) {}
void FrameView::commitDrawing(PointD) {}

} // namespace orvessa
