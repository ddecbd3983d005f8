// The mouse on the annotations: presses of the tools, the hand and the automatic hand, the drags of
// texts, badges and paths, the stroke or shape being drawn with its throttled redraw, and the
// releases that commit it or end a drag.
#include "AnnotationEditor.h"

#include "services/toolbar/Toolbar.h"

#include <algorithm>
#include <cmath>

namespace orvessa {
namespace {

using Kind = AnnotationElement::Kind;
using ModeKind = DrawMode::Kind;
using HandDrag = FrameAnnotations::HandDragElement;

template <class List>
auto findById(List& list, const std::optional<Uuid>& id) -> decltype(&list[0]) {
    if (!id) return nullptr;
    for (auto& item : list)
        if (item.id == *id) return &item;
    return nullptr;
}

// The circle's control-point distance for a quarter arc, as a fraction of the radius.
constexpr double kappa = 0.5522847498307936;

} // namespace

PointD AnnotationEditor::clampPoint(PointD p, const RectL& r) {
    return {std::max(r.minX(), std::min(r.maxX(), p.x)), std::max(r.minY(), std::min(r.maxY(), p.y))};
}

RectL AnnotationEditor::shapeRect(PointD s, PointD q, bool shift, const RectL& I) {
    const double dx = q.x - s.x, dy = q.y - s.y;
    double x, y, width, height;
    if (!shift) {
        x = std::min(q.x, s.x);
        y = std::min(q.y, s.y);
        width = std::fabs(dx);
        height = std::fabs(dy);
    } else {
        const double side = std::max(std::fabs(dx), std::fabs(dy));
        x = dx < 0 ? s.x - side : s.x;
        y = dy < 0 ? s.y - side : s.y;
        width = height = side;
    }
    // A side that would pass the inner frame pushes the shape back and is shortened to the room
    // left from the unclamped origin.
    const double x2 = std::max(I.minX(), std::min(x, I.maxX() - width));
    const double y2 = std::max(I.minY(), std::min(y, I.maxY() - height));
    const double w2 = std::min(width, I.maxX() - std::max(x, I.minX()));
    const double h2 = std::min(height, I.maxY() - std::max(y, I.minY()));
    return RectL(x2, y2, w2, h2);
}

AnnotationPath AnnotationEditor::roundedRectPath(const RectL& r, double radius) {
    AnnotationPath path;
    if (!(radius > 0)) {
        path.moveTo({r.minX(), r.minY()});
        path.lineTo({r.maxX(), r.minY()});
        path.lineTo({r.maxX(), r.maxY()});
        path.lineTo({r.minX(), r.maxY()});
        path.close();
        return path;
    }
    const double k = radius * (1 - kappa);
    path.moveTo({r.minX() + radius, r.minY()});
    path.lineTo({r.maxX() - radius, r.minY()});
    path.curveTo({r.maxX(), r.minY() + radius}, {r.maxX() - k, r.minY()}, {r.maxX(), r.minY() + k});
    path.lineTo({r.maxX(), r.maxY() - radius});
    path.curveTo({r.maxX() - radius, r.maxY()}, {r.maxX(), r.maxY() - k}, {r.maxX() - k, r.maxY()});
    path.lineTo({r.minX() + radius, r.maxY()});
    path.curveTo({r.minX(), r.maxY() - radius}, {r.minX() + k, r.maxY()}, {r.minX(), r.maxY() - k});
    path.lineTo({r.minX(), r.minY() + radius});
    path.curveTo({r.minX() + radius, r.minY()}, {r.minX(), r.minY() + k}, {r.minX() + k, r.minY()});
    path.close();
    return path;
}

AnnotationPath AnnotationEditor::ovalPath(const RectL& r) {
    const double cx = r.x + r.width / 2, cy = r.y + r.height / 2;
    const double ox = r.width / 2 * kappa, oy = r.height / 2 * kappa;
    AnnotationPath path;
    path.moveTo({r.maxX(), cy});
    path.curveTo({cx, r.maxY()}, {r.maxX(), cy + oy}, {cx + ox, r.maxY()});
    path.curveTo({r.minX(), cy}, {cx - ox, r.maxY()}, {r.minX(), cy + oy});
    path.curveTo({cx, r.minY()}, {r.minX(), cy - oy}, {cx - ox, r.minY()});
    path.curveTo({r.maxX(), cy}, {cx + ox, r.minY()}, {r.maxX(), cy - oy});
    path.close();
    return path;
}

// ---- Presses ----

void AnnotationEditor::toolMouseDown(PointD p) {
    const auto mode = toolbar_.currentDrawMode();
    if (!mode) return;
    const PointD q = clampPoint(p, innerFrame());
    if (mode->kind() == ModeKind::hand) {
        grabForHand(q);
        return;
    }
    if (const auto hit = annotationUnderPoint(q); hit && (mode->kind() != ModeKind::text || hit->kind != AnnotationHit::Kind::text)) {
        grabForAutoHand(*hit, q);
        return;
    }
    switch (mode->kind()) {
    case ModeKind::text: textToolPress(q); return;
    case ModeKind::number: placeNumber(q); return;
    case ModeKind::freehand:
    case ModeKind::highlight:
        a_.currentDrawingPath = AnnotationPath();
        a_.currentDrawingPath->moveTo(q);
        break;
    case ModeKind::line:
    case ModeKind::square:
    case ModeKind::circle: a_.currentDrawingPath = AnnotationPath(); break;
    case ModeKind::hand: return;
    }
    a_.isDrawing = true;
    a_.shapeStartPoint = q;
    lastDisplayUpdateTime_.reset();
    host_.setNeedsDisplay();
    host_.updateInteractivity(p);
}

void AnnotationEditor::textToolPress(PointD q) {
    host_.activate();
    const auto t = textAnnotationAt(q);
    if (!t) {
        if (a_.isEditingText && !a_.editingTextContent.empty()) commitTextEditing();
        else cancelTextEditing();
        a_.selectedTextAnnotationId.reset();
        pushEditStartSnapshot();
        startInlineEditing(q, std::nullopt);
        return;
    }
    if (a_.isEditingText) commitTextEditing();
    if (a_.selectedTextAnnotationId == t->id) {
        pushEditStartSnapshot();
        startInlineEditing(t->position, t);
        return;
    }
    cancelTextEditing();
    pushPairedUndoSnapshot();
    a_.selectedTextAnnotationId = t->id;
    a_.textDragLastPoint = q;
    a_.isDraggingText = true;
    host_.setNeedsDisplay();
}

void AnnotationEditor::placeNumber(PointD q) {
    cancelTextEditing();
    pushPairedUndoSnapshot();
    NumberAnnotation badge;
    badge.number = a_.numberCounter;
    badge.position = q;
    badge.size = Toolbar::textSizeForIndex(toolbar_.currentTextFontSizeIndex);
    badge.color = host_.drawingColor();
    a_.numberAnnotations.push_back(badge);
    insertAtTopOfTypeLayer({Kind::number, badge.id});
    a_.numberCounter += 1;
    host_.invalidateNumberCursorCache();
    host_.setCursor(AnnotationHost::Cursor::number);
    host_.setNeedsDisplay();
}

void AnnotationEditor::grabForHand(PointD q) {
    cancelTextEditing();
    if (const TextAnnotation* selected = findById(a_.textAnnotations, a_.selectedTextAnnotationId);
        selected && TextAnnotation::editIconRect(selected->boundingRect(measurer_)).contains(q)) {
        const TextAnnotation t = *selected;
        pushEditStartSnapshot();
        startInlineEditing(t.position, t);
        host_.setNeedsDisplay();
        return;
    }
    if (const auto t = textAnnotationAt(q)) {
        pushPairedUndoSnapshot();
        a_.selectedTextAnnotationId = t->id;
        a_.selectedDrawingPathId.reset();
        a_.selectedNumberAnnotationId.reset();
        a_.textDragLastPoint = q;
        a_.isDraggingText = true;
        toolbar_.currentTextFontSizeIndex = Toolbar::indexForTextSize(t->fontSize);
        toolbar_.drawingManager.currentColor = t->color;
    } else if (const auto n = numberAnnotationAt(q)) {
        pushPairedUndoSnapshot();
        a_.selectedNumberAnnotationId = n->id;
        a_.selectedTextAnnotationId.reset();
        a_.selectedDrawingPathId.reset();
        a_.isDraggingNumber = true;
        toolbar_.drawingManager.currentColor = n->color;
        toolbar_.currentTextFontSizeIndex = Toolbar::indexForTextSize(n->size);
    } else if (const auto i = drawingPathAt(q)) {
        pushPairedUndoSnapshot();
        const DrawingPath& path = a_.drawingPaths[*i];
        a_.handDragElementType = HandDrag::drawingPath;
        a_.handDragPathId = path.id;
        a_.selectedDrawingPathId = path.id;
        a_.selectedTextAnnotationId.reset();
        a_.selectedNumberAnnotationId.reset();
        a_.textDragLastPoint = q;
        toolbar_.currentStrokeWidthIndex = Toolbar::indexForStrokeWidth(path.strokeWidth);
        toolbar_.drawingManager.currentColor = path.color;
    } else {
        a_.selectedTextAnnotationId.reset();
        a_.selectedDrawingPathId.reset();
        a_.selectedNumberAnnotationId.reset();
        restoreToolbarChoices();
    }
    syncSelectionFlags();
    host_.setNeedsDisplay();
}

void AnnotationEditor::grabForAutoHand(const AnnotationHit& hit, PointD q) {
    cancelTextEditing();
    a_.isAutoHandActive = true;
    pushPairedUndoSnapshot();
    switch (hit.kind) {
    case AnnotationHit::Kind::number:
        a_.selectedNumberAnnotationId = hit.number.id;
        a_.selectedTextAnnotationId.reset();
        a_.selectedDrawingPathId.reset();
        a_.isDraggingNumber = true;
        break;
    case AnnotationHit::Kind::drawingPath: {
        const Uuid id = a_.drawingPaths[hit.index].id;
        a_.handDragElementType = HandDrag::drawingPath;
        a_.handDragPathId = id;
        a_.selectedDrawingPathId = id;
        a_.selectedTextAnnotationId.reset();
        a_.selectedNumberAnnotationId.reset();
        a_.textDragLastPoint = q;
        break;
    }
    case AnnotationHit::Kind::text:
        a_.selectedTextAnnotationId = hit.text.id;
        a_.selectedDrawingPathId.reset();
        a_.selectedNumberAnnotationId.reset();
        a_.textDragLastPoint = q;
        a_.isDraggingText = true;
        break;
    }
    host_.setNeedsDisplay();
}

// ---- Drags ----

bool AnnotationEditor::annotationMouseDragged(PointD p, bool shift) {
    const auto mode = toolbar_.currentDrawMode();
    if (!mode) return false;
    if (a_.isDraggingText) dragText(p);
    else if (a_.isDraggingNumber) dragNumber(p);
    else if ((mode->kind() == ModeKind::hand || a_.isAutoHandActive) && a_.handDragElementType == HandDrag::drawingPath)
        dragPath(p);
    else if (a_.isDrawing) updateDrawing(p, shift);
    else return false;
    return true;
}

void AnnotationEditor::dragText(PointD p) {
    TextAnnotation* text = findById(a_.textAnnotations, a_.selectedTextAnnotationId);
    if (!text) {
        a_.isDraggingText = false;
        a_.isAutoHandActive = false;
        return;
    }
    host_.setCursor(AnnotationHost::Cursor::closedHand);
    text->position = clampTextPosition(p, text->text, text->fontSize);
    host_.setNeedsDisplay();
}

void AnnotationEditor::dragNumber(PointD p) {
    NumberAnnotation* badge = findById(a_.numberAnnotations, a_.selectedNumberAnnotationId);
    if (!badge) {
        a_.isDraggingNumber = false;
        a_.isAutoHandActive = false;
        return;
    }
    host_.setCursor(AnnotationHost::Cursor::closedHand);
    badge->position = clampPoint(p, innerFrame());
    host_.setNeedsDisplay();
}

void AnnotationEditor::dragPath(PointD p) {
    DrawingPath* path = findById(a_.drawingPaths, a_.handDragPathId);
    if (!path) {
        a_.handDragElementType = HandDrag::none;
        a_.isAutoHandActive = false;
        return;
    }
    host_.setCursor(AnnotationHost::Cursor::closedHand);
    const RectL b = path->path->bounds();
    const RectL I = innerFrame();
    double dx = p.x - a_.textDragLastPoint.x, dy = p.y - a_.textDragLastPoint.y;
    if (b.minX() + dx < I.minX()) dx = I.minX() - b.minX();
    if (b.maxX() + dx > I.maxX()) dx = I.maxX() - b.maxX();
    if (b.minY() + dy < I.minY()) dy = I.minY() - b.minY();
    if (b.maxY() + dy > I.maxY()) dy = I.maxY() - b.maxY();
    translatePath(static_cast<std::size_t>(path - a_.drawingPaths.data()), dx, dy);
    a_.textDragLastPoint = p;
    host_.setNeedsDisplay();
}

void AnnotationEditor::translatePath(std::size_t index, double dx, double dy) {
    if (index >= a_.drawingPaths.size()) return;
    // Snapshots keep the old outline.
    a_.drawingPaths[index].path = std::make_shared<const AnnotationPath>(
        a_.drawingPaths[index].path->mapped([&](PointD point) { return PointD{point.x + dx, point.y + dy}; }));
}

void AnnotationEditor::updateDrawing(PointD p, bool shift) {
    const auto mode = toolbar_.currentDrawMode();
    if (!mode) return;
    switch (mode->kind()) {
    case ModeKind::freehand: host_.setCursor(AnnotationHost::Cursor::drawingDot); break;
    case ModeKind::highlight: host_.setCursor(AnnotationHost::Cursor::highlightDot); break;
    default: host_.setCursor(AnnotationHost::Cursor::crosshair); break;
    }
    const RectL inner = innerFrame();
    const PointD q = clampPoint(p, inner);
    const auto& s = a_.shapeStartPoint;
    switch (mode->kind()) {
    case ModeKind::freehand:
    case ModeKind::highlight:
        if (a_.currentDrawingPath) a_.currentDrawingPath->lineTo(q);
        break;
    case ModeKind::line: {
        AnnotationPath path;
        if (s) {
            path.moveTo(*s);
            path.lineTo(q);
        }
        a_.currentDrawingPath = std::move(path);
        break;
    }
    case ModeKind::square:
    case ModeKind::circle:
        if (s) {
            const RectL r = shapeRect(*s, q, shift, inner);
            a_.currentDrawingPath = mode->kind() == ModeKind::square
                                        ? roundedRectPath(r, std::min(10.0, 0.1 * std::min(r.width, r.height)))
                                        : ovalPath(r);
        }
        break;
    default: break;
    }
    const Clock::time_point now = Clock::now();
    const auto interval = seconds(1.0 / liveRedrawRate(host_.captureFPS()));
    if (!lastDisplayUpdateTime_ || now - *lastDisplayUpdateTime_ >= interval) {
        host_.setNeedsDisplay();
        lastDisplayUpdateTime_ = now;
    }
}

// ---- Releases ----

bool AnnotationEditor::annotationMouseUp(PointD p) {
    if (a_.isDraggingText || a_.isDraggingNumber || a_.handDragElementType == HandDrag::drawingPath) endAnnotationDrag(p);
    else if (a_.isDrawing) commitDrawing(p);
    else return false;
    return true;
}

void AnnotationEditor::commitDrawing(PointD p) {
    const auto mode = toolbar_.currentDrawMode();
    if (mode && a_.currentDrawingPath) {
        AnnotationPath path = std::move(*a_.currentDrawingPath);
        bool keep;
        if (mode->kind() == ModeKind::freehand || mode->kind() == ModeKind::highlight) {
            keep = !path.isEmpty();
            if (path.elements().size() == 1) {
                const PointD first = path.elements().front().points[0];
                path.lineTo({first.x + 0.1, first.y + 0.1});
            }
        } else {
            const RectL b = path.bounds();
            keep = path.elements().size() > 1 && !(b.width < 2 && b.height < 2);
        }
        if (keep) {
            pushPairedUndoSnapshot();
            DrawingPath record;
            record.path = std::make_shared<const AnnotationPath>(std::move(path));
            record.color = host_.drawingColor();
            record.mode = *mode;
            record.strokeWidth = Toolbar::strokeWidthForIndex(toolbar_.currentStrokeWidthIndex);
            a_.drawingPaths.push_back(record);
            insertAtTopOfTypeLayer({Kind::drawingPath, record.id});
        }
    }
    a_.currentDrawingPath.reset();
    a_.shapeStartPoint.reset();
    a_.isDrawing = false;
    lastDisplayUpdateTime_.reset();
    host_.setNeedsDisplay();
    host_.updateInteractivity(p);
}

void AnnotationEditor::endAnnotationDrag(PointD p) {
    if (a_.isDraggingText) {
        a_.isDraggingText = false;
        if (a_.isAutoHandActive) {
            a_.isAutoHandActive = false;
            a_.selectedTextAnnotationId.reset();
        }
    } else if (a_.isDraggingNumber) {
        a_.isDraggingNumber = false;
        if (a_.isAutoHandActive) {
            a_.isAutoHandActive = false;
            a_.selectedNumberAnnotationId.reset();
        }
    } else if (a_.handDragElementType == HandDrag::drawingPath) {
        a_.handDragElementType = HandDrag::none;
        a_.handDragPathId.reset();
        if (a_.isAutoHandActive) {
            a_.isAutoHandActive = false;
            a_.selectedDrawingPathId.reset();
        }
    }
    host_.setNeedsDisplay();
    host_.updateInteractivity(p);
}

} // namespace orvessa
