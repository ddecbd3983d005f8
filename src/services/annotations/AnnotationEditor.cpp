// The annotations' history (snapshots, undo, redo), hit tests, the selection with its deletes, and
// the stacking order.
#include "AnnotationEditor.h"

#include "services/toolbar/Toolbar.h"

#include "platform/foundation/Scheduler.h"

#include <QPainterPath>
#include <QPainterPathStroker>

#include <algorithm>
#include <tuple>

namespace orvessa {
namespace {

using Kind = AnnotationElement::Kind;

template <class List>
std::optional<std::size_t> indexOf(const List& list, const Uuid& id) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].id == id) return i;
    return std::nullopt;
}

RectL grown(const RectL& r, double margin) {
    return RectL(r.x - margin, r.y - margin, r.width + 2 * margin, r.height + 2 * margin);
}

bool hasPoints(const AnnotationPath& path) {
    return std::any_of(path.elements().begin(), path.elements().end(),
                       [](const auto& e) { return e.type != AnnotationPath::Element::Type::close; });
}

// The path in its own coordinates: hit tests need no flip.
QPainterPath qtPath(const AnnotationPath& path) {
    using Type = AnnotationPath::Element::Type;
    QPainterPath result;
    for (const auto& e : path.elements()) {
        const auto& p = e.points;
        switch (e.type) {
        case Type::move: result.moveTo(p[0].x, p[0].y); break;
        case Type::line: result.lineTo(p[0].x, p[0].y); break;
        case Type::cubic: result.cubicTo(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y); break;
        case Type::close: result.closeSubpath(); break;
        }
    }
    result.setFillRule(Qt::WindingFill);
    return result;
}

int kindRank(Kind kind) {
    switch (kind) {
    case Kind::drawingPath: return 0;
    case Kind::text: return 1;
    case Kind::number: return 2;
    }
    return 0;
}

} // namespace

AnnotationEditor::AnnotationEditor(FrameAnnotations& annotations, Toolbar& toolbar, const TextMeasurer& measurer,
                                   AnnotationHost& host)
    : a_(annotations), toolbar_(toolbar), measurer_(measurer), host_(host) {}

AnnotationEditor::~AnnotationEditor() {
    *alive_ = false;
    stopCaretTimer();
}

RectL AnnotationEditor::innerFrame() const {
    const RectL f = host_.frameRect();
    return RectL(f.x + drawingInset, f.y + drawingInset, f.width - 2 * drawingInset, f.height - 2 * drawingInset);
}

int AnnotationEditor::liveRedrawRate(CaptureFPS fps) { return std::min(static_cast<int>(fps), 30); }

// ---- Undo and redo ----

void AnnotationEditor::pushPairedUndoSnapshot() {
    a_.undoStack.push_back(a_.drawingPaths);
    a_.textUndoStack.push_back(a_.textAnnotations);
    a_.numberUndoStack.push_back(a_.numberAnnotations);
    a_.zOrderUndoStack.push_back(a_.zOrder);
    a_.redoStack.clear();
    a_.textRedoStack.clear();
    a_.numberRedoStack.clear();
    a_.zOrderRedoStack.clear();
    toolbar_.canUndo = true;
    toolbar_.canRedo = false;
}

void AnnotationEditor::pushEditStartSnapshot() {
    FrameAnnotations::RedoHistory aside{std::move(a_.redoStack), std::move(a_.textRedoStack),
                                        std::move(a_.numberRedoStack), std::move(a_.zOrderRedoStack)};
    pushPairedUndoSnapshot();
    a_.redoSetAside = std::move(aside);
}

void AnnotationEditor::popUndoSnapshot() {
    if (!a_.undoStack.empty()) a_.undoStack.pop_back();
    if (!a_.textUndoStack.empty()) a_.textUndoStack.pop_back();
    if (!a_.numberUndoStack.empty()) a_.numberUndoStack.pop_back();
    if (!a_.zOrderUndoStack.empty()) a_.zOrderUndoStack.pop_back();
    if (a_.redoSetAside) {
        a_.redoStack = std::move(a_.redoSetAside->paths);
        a_.textRedoStack = std::move(a_.redoSetAside->texts);
        a_.numberRedoStack = std::move(a_.redoSetAside->numbers);
        a_.zOrderRedoStack = std::move(a_.redoSetAside->zOrder);
        a_.redoSetAside.reset();
        toolbar_.canRedo = a_.canRedo();
    }
    toolbar_.canUndo = a_.canUndo();
}

namespace {
// One history step: copies of the four lists go onto `saved`, and each non-empty stack of
// `restored` gives up its newest entry to its list.
template <class Stacks>
bool stepHistory(FrameAnnotations& a, Stacks restored, Stacks saved) {
    auto& [paths, texts, numbers, zOrder] = restored;
    if (paths.empty() && texts.empty() && numbers.empty() && zOrder.empty()) return false;
    auto& [savedPaths, savedTexts, savedNumbers, savedZOrder] = saved;
    savedPaths.push_back(a.drawingPaths);
    savedTexts.push_back(a.textAnnotations);
    savedNumbers.push_back(a.numberAnnotations);
    savedZOrder.push_back(a.zOrder);
    auto restore = [](auto& stack, auto& list) {
        if (stack.empty()) return;
        list = std::move(stack.back());
        stack.pop_back();
    };
    restore(paths, a.drawingPaths);
    restore(texts, a.textAnnotations);
    restore(numbers, a.numberAnnotations);
    restore(zOrder, a.zOrder);
    return true;
}
} // namespace

void AnnotationEditor::undo() {
    if (!stepHistory(a_, std::tie(a_.undoStack, a_.textUndoStack, a_.numberUndoStack, a_.zOrderUndoStack),
                     std::tie(a_.redoStack, a_.textRedoStack, a_.numberRedoStack, a_.zOrderRedoStack)))
        return;
    a_.redoSetAside.reset();
    afterHistoryChange();
}

void AnnotationEditor::redo() {
    if (!stepHistory(a_, std::tie(a_.redoStack, a_.textRedoStack, a_.numberRedoStack, a_.zOrderRedoStack),
                     std::tie(a_.undoStack, a_.textUndoStack, a_.numberUndoStack, a_.zOrderUndoStack)))
        return;
    a_.redoSetAside.reset();
    afterHistoryChange();
}

void AnnotationEditor::afterHistoryChange() {
    int highest = 0;
    for (const auto& badge : a_.numberAnnotations) highest = std::max(highest, badge.number);
    a_.numberCounter = highest + 1;
    host_.invalidateNumberCursorCache();
    toolbar_.canUndo = a_.canUndo();
    toolbar_.canRedo = a_.canRedo();
    host_.setNeedsDisplay();
}

void AnnotationEditor::clearAllDrawing() {
    cancelTextEditing();
    a_.clearAllDrawing();
    a_.handDragElementType = FrameAnnotations::HandDragElement::none;
    a_.handDragPathId.reset();
    host_.invalidateNumberCursorCache();
    syncSelectionFlags();
    host_.setNeedsDisplay();
}

void AnnotationEditor::clearAnnotations() {
    if (deleteSelectedAnnotation()) return;
    if (!a_.drawingPaths.empty() || !a_.textAnnotations.empty() || !a_.numberAnnotations.empty()) pushPairedUndoSnapshot();
    a_.drawingPaths.clear();
    a_.textAnnotations.clear();
    a_.numberAnnotations.clear();
    a_.zOrder.clear();
    a_.numberCounter = 1;
    host_.invalidateNumberCursorCache();
    a_.currentDrawingPath.reset();
    cancelTextEditing();
    a_.selectedTextAnnotationId.reset();
    a_.selectedDrawingPathId.reset();
    a_.selectedNumberAnnotationId.reset();
    syncSelectionFlags();
    host_.setNeedsDisplay();
}

void AnnotationEditor::setDrawingState(FrameAnnotations::DrawingState state) {
    a_.setDrawingState(std::move(state));
    host_.invalidateNumberCursorCache();
    toolbar_.canUndo = a_.canUndo();
    toolbar_.canRedo = a_.canRedo();
    host_.setNeedsDisplay();
}

// ---- Hit tests ----

bool AnnotationEditor::isPointNearStroke(PointD point, const AnnotationPath& path, double strokeWidth, double margin) {
    QPainterPathStroker stroker;
    stroker.setWidth(2 * margin + strokeWidth);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setMiterLimit(10);
    QPainterPath outline = stroker.createStroke(qtPath(path));
    outline.setFillRule(Qt::WindingFill);
    return outline.contains(QPointF(point.x, point.y));
}

bool AnnotationEditor::isPointNearPath(PointD point, const DrawingPath& record, double margin) {
    if (!record.path || !hasPoints(*record.path)) return false;
    const double w = record.strokeWidth;
    if (!grown(record.path->bounds(), margin + w).contains(point)) return false;
    if (record.mode.filled() && qtPath(*record.path).contains(QPointF(point.x, point.y))) return true;
    return isPointNearStroke(point, *record.path, w, margin);
}

std::optional<AnnotationHit> AnnotationEditor::annotationUnderPoint(PointD point) const {
    for (auto it = a_.zOrder.rbegin(); it != a_.zOrder.rend(); ++it) {
        switch (it->kind) {
        case Kind::drawingPath:
            if (auto i = indexOf(a_.drawingPaths, it->id); i && isPointNearPath(point, a_.drawingPaths[*i], autoHandHitTestMargin))
                return AnnotationHit{AnnotationHit::Kind::drawingPath, {}, {}, *i};
            break;
        case Kind::text:
            if (auto i = indexOf(a_.textAnnotations, it->id); i && a_.textAnnotations[*i].contains(point, 4, measurer_))
                return AnnotationHit{AnnotationHit::Kind::text, a_.textAnnotations[*i], {}, 0};
            break;
        case Kind::number:
            if (auto i = indexOf(a_.numberAnnotations, it->id); i && a_.numberAnnotations[*i].contains(point, 4))
                return AnnotationHit{AnnotationHit::Kind::number, {}, a_.numberAnnotations[*i], 0};
            break;
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> AnnotationEditor::drawingPathAt(PointD point, std::optional<double> margin) const {
    const double m = margin.value_or(handHitTestMargin);
    for (std::size_t i = a_.drawingPaths.size(); i-- > 0;)
        if (isPointNearPath(point, a_.drawingPaths[i], m)) return i;
    return std::nullopt;
}

std::optional<TextAnnotation> AnnotationEditor::textAnnotationAt(PointD point) const {
    for (auto it = a_.textAnnotations.rbegin(); it != a_.textAnnotations.rend(); ++it)
        if (it->contains(point, 4, measurer_)) return *it;
    return std::nullopt;
}

std::optional<NumberAnnotation> AnnotationEditor::numberAnnotationAt(PointD point) const {
    for (auto it = a_.numberAnnotations.rbegin(); it != a_.numberAnnotations.rend(); ++it)
        if (it->contains(point, 4)) return *it;
    return std::nullopt;
}

// ---- Selection ----

std::optional<AnnotationElement> AnnotationEditor::selectedAnnotationElement() const {
    if (auto i = a_.selectedDrawingPathIndex()) return AnnotationElement{Kind::drawingPath, a_.drawingPaths[*i].id};
    if (a_.selectedTextAnnotationId) return AnnotationElement{Kind::text, *a_.selectedTextAnnotationId};
    if (a_.selectedNumberAnnotationId) return AnnotationElement{Kind::number, *a_.selectedNumberAnnotationId};
    return std::nullopt;
}

void AnnotationEditor::syncSelectionFlags() {
    DrawingManager& dm = toolbar_.drawingManager;
    dm.isTextAnnotationSelected = a_.selectedTextAnnotationId.has_value();
    dm.isDrawingPathSelected = a_.selectedDrawingPathId.has_value();
    dm.isNumberAnnotationSelected = a_.selectedNumberAnnotationId.has_value();
}

void AnnotationEditor::restoreToolbarChoices() {
    toolbar_.currentStrokeWidthIndex = host_.strokeWidthIndex();
    toolbar_.currentTextFontSizeIndex = host_.textFontSizeIndex();
    toolbar_.drawingManager.currentColor = host_.drawingColor();
}

void AnnotationEditor::clearHandToolSelection() {
    a_.selectedTextAnnotationId.reset();
    a_.selectedDrawingPathId.reset();
    a_.selectedNumberAnnotationId.reset();
    a_.handDragElementType = FrameAnnotations::HandDragElement::none;
    a_.handDragPathId.reset();
    restoreToolbarChoices();
    syncSelectionFlags();
}

void AnnotationEditor::deleteSelectedTextAnnotation() {
    if (!a_.selectedTextAnnotationId) return;
    const Uuid id = *a_.selectedTextAnnotationId;
    pushPairedUndoSnapshot();
    std::erase_if(a_.textAnnotations, [&](const TextAnnotation& t) { return t.id == id; });
    std::erase(a_.zOrder, AnnotationElement{Kind::text, id});
    a_.selectedTextAnnotationId.reset();
    syncSelectionFlags();
    host_.setNeedsDisplay();
}

void AnnotationEditor::deleteSelectedNumberAnnotation() {
    if (!a_.selectedNumberAnnotationId) return;
    const Uuid id = *a_.selectedNumberAnnotationId;
    pushPairedUndoSnapshot();
    std::erase_if(a_.numberAnnotations, [&](const NumberAnnotation& n) { return n.id == id; });
    std::erase(a_.zOrder, AnnotationElement{Kind::number, id});
    a_.selectedNumberAnnotationId.reset();
    syncSelectionFlags();
    host_.setNeedsDisplay();
}

void AnnotationEditor::deleteSelectedDrawingPath() {
    const auto index = a_.selectedDrawingPathIndex();
    if (!index) return;
    pushPairedUndoSnapshot();
    const Uuid id = a_.drawingPaths[*index].id;
    a_.drawingPaths.erase(a_.drawingPaths.begin() + static_cast<std::ptrdiff_t>(*index));
    std::erase(a_.zOrder, AnnotationElement{Kind::drawingPath, id});
    a_.selectedDrawingPathId.reset();
    syncSelectionFlags();
    host_.setNeedsDisplay();
}

bool AnnotationEditor::deleteSelectedAnnotation() {
    if (a_.selectedDrawingPathIndex()) deleteSelectedDrawingPath();
    else if (a_.selectedTextAnnotationId) deleteSelectedTextAnnotation();
    else if (a_.selectedNumberAnnotationId) deleteSelectedNumberAnnotation();
    else return false;
    return true;
}

// ---- Stacking ----

void AnnotationEditor::insertAtTopOfTypeLayer(const AnnotationElement& element) {
    auto& z = a_.zOrder;
    for (std::size_t j = z.size(); j-- > 0;) {
        if (z[j].kind == element.kind) {
            z.insert(z.begin() + static_cast<std::ptrdiff_t>(j + 1), element);
            return;
        }
    }
    for (std::size_t i = 0; i < z.size(); ++i) {
        if (kindRank(z[i].kind) > kindRank(element.kind)) {
            z.insert(z.begin() + static_cast<std::ptrdiff_t>(i), element);
            return;
        }
    }
    z.push_back(element);
}

namespace {
template <class List>
void moveToEnd(List& list, const Uuid& id, bool front) {
    auto i = indexOf(list, id);
    if (!i) return;
    auto item = std::move(list[*i]);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(*i));
    if (front) list.push_back(std::move(item));
    else list.insert(list.begin(), std::move(item));
}
} // namespace

void AnnotationEditor::bringSelectedAnnotationToFront() {
    const auto element = selectedAnnotationElement();
    if (!element) return;
    auto& z = a_.zOrder;
    const auto found = std::find(z.begin(), z.end(), *element);
    const std::size_t p = found == z.end() ? 0 : static_cast<std::size_t>(found - z.begin());
    if (z.empty() || p >= z.size() - 1) return;
    pushPairedUndoSnapshot();
    switch (element->kind) {
    case Kind::drawingPath: moveToEnd(a_.drawingPaths, element->id, true); break;
    case Kind::text: moveToEnd(a_.textAnnotations, element->id, true); break;
    case Kind::number: moveToEnd(a_.numberAnnotations, element->id, true); break;
    }
    std::erase(z, *element);
    z.push_back(*element);
    syncSelectionFlags();
    host_.setNeedsDisplay();
}

void AnnotationEditor::sendSelectedAnnotationToBack() {
    const auto element = selectedAnnotationElement();
    if (!element) return;
    auto& z = a_.zOrder;
    const auto found = std::find(z.begin(), z.end(), *element);
    const std::size_t p = found == z.end() ? 0 : static_cast<std::size_t>(found - z.begin());
    if (p < 1) return;
    pushPairedUndoSnapshot();
    switch (element->kind) {
    case Kind::drawingPath: moveToEnd(a_.drawingPaths, element->id, false); break;
    case Kind::text: moveToEnd(a_.textAnnotations, element->id, false); break;
    case Kind::number: moveToEnd(a_.numberAnnotations, element->id, false); break;
    }
    std::erase(z, *element);
    z.insert(z.begin(), *element);
    syncSelectionFlags();
    host_.setNeedsDisplay();
}

} // namespace orvessa
