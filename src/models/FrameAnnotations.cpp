#include "FrameAnnotations.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>
#include <utility>

namespace orvessa {
namespace {
template <class List>
std::optional<std::size_t> indexOf(const List& list, const Uuid& id) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].id == id) return i;
    return std::nullopt;
}

bool hasArea(const RectL& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height) && r.width > 0 &&
           r.height > 0;
}

// Points of one frame put at the same fractions of another. Each outline is placed once, so that
// the lists and snapshots that shared it share the placed one.
class Placement {
public:
    Placement(const RectL& from, const RectL& to)
        : from_(from), to_(to), scaleX_(to.width / from.width), scaleY_(to.height / from.height) {}

    PointD operator()(PointD p) const { return {to_.x + (p.x - from_.x) * scaleX_, to_.y + (p.y - from_.y) * scaleY_}; }

    void place(std::vector<DrawingPath>& paths) {
        for (DrawingPath& path : paths) {
            // The old outline is held too: its address must name it alone until the end.
            auto& [old, placed] = outlines_[path.path.get()];
            if (!placed) {
                old = path.path;
                placed = std::make_shared<const AnnotationPath>(path.path->mapped(std::cref(*this)));
            }
            path.path = placed;
        }
    }
    template <class Positioned>
    void place(std::vector<Positioned>& items) {
        for (Positioned& item : items) item.position = (*this)(item.position);
    }
    template <class Item>
    void place(std::vector<std::vector<Item>>& stack) {
        for (auto& list : stack) place(list);
    }

private:
    RectL from_, to_;
    double scaleX_, scaleY_;
    using Outline = std::shared_ptr<const AnnotationPath>;
    std::unordered_map<const AnnotationPath*, std::pair<Outline, Outline>> outlines_; // old and placed, by the old one
};
} // namespace

bool FrameAnnotations::isGestureActive() const {
    return isDrawing || isDraggingText || isDraggingNumber || handDragElementType != HandDragElement::none;
}

bool FrameAnnotations::canUndo() const { return !undoStack.empty() || !numberUndoStack.empty() || !textUndoStack.empty(); }

bool FrameAnnotations::canRedo() const { return !redoStack.empty() || !numberRedoStack.empty() || !textRedoStack.empty(); }

std::optional<std::size_t> FrameAnnotations::selectedDrawingPathIndex() const {
    return selectedDrawingPathId ? indexOf(drawingPaths, *selectedDrawingPathId) : std::nullopt;
}

std::vector<FrameAnnotations::DrawStep> FrameAnnotations::drawingOrder(bool strokeInProgress, bool editingOverlay) const {
    using Kind = AnnotationElement::Kind;
    std::size_t strokePlace = 0; // one past the topmost path
    for (std::size_t i = 0; i < zOrder.size(); ++i)
        if (zOrder[i].kind == Kind::drawingPath) strokePlace = i + 1;
    std::size_t overlayPlace = strokePlace; // one past the topmost text
    for (std::size_t i = 0; i < zOrder.size(); ++i)
        if (zOrder[i].kind == Kind::text) overlayPlace = i + 1;

    std::vector<DrawStep> steps;
    bool strokeDrawn = !strokeInProgress, overlayDrawn = !editingOverlay;
    auto slotIn = [&](std::size_t place) {
        if (place == strokePlace && !strokeDrawn) {
            steps.push_back({DrawStep::Kind::currentStroke});
            strokeDrawn = true;
        }
        if (place == overlayPlace && !overlayDrawn) {
            steps.push_back({DrawStep::Kind::editingOverlay});
            overlayDrawn = true;
        }
    };
    for (std::size_t i = 0; i < zOrder.size(); ++i) {
        slotIn(i);
        const AnnotationElement& element = zOrder[i];
        std::optional<std::size_t> index;
        DrawStep::Kind kind = DrawStep::Kind::drawingPath;
        switch (element.kind) {
        case Kind::drawingPath: index = indexOf(drawingPaths, element.id); break;
        case Kind::text:
            index = indexOf(textAnnotations, element.id);
            kind = DrawStep::Kind::text;
            break;
        case Kind::number:
            index = indexOf(numberAnnotations, element.id);
            kind = DrawStep::Kind::number;
            break;
        }
        if (index) steps.push_back({kind, *index});
    }
    if (!strokeDrawn) steps.push_back({DrawStep::Kind::currentStroke});
    if (!overlayDrawn) steps.push_back({DrawStep::Kind::editingOverlay});
    return steps;
}

FrameAnnotations::DrawingState FrameAnnotations::getDrawingState() const {
    return {drawingPaths,     undoStack,       redoStack,       textAnnotations, textUndoStack,   textRedoStack,
            numberAnnotations, numberUndoStack, numberRedoStack, zOrder,          zOrderUndoStack, zOrderRedoStack,
            numberCounter,     frame};
}

void FrameAnnotations::setDrawingState(DrawingState state) {
    drawingPaths = std::move(state.drawingPaths);
    undoStack = std::move(state.undoStack);
    redoStack = std::move(state.redoStack);
    textAnnotations = std::move(state.textAnnotations);
    textUndoStack = std::move(state.textUndoStack);
    textRedoStack = std::move(state.textRedoStack);
    numberAnnotations = std::move(state.numberAnnotations);
    numberUndoStack = std::move(state.numberUndoStack);
    numberRedoStack = std::move(state.numberRedoStack);
    zOrder = std::move(state.zOrder);
    zOrderUndoStack = std::move(state.zOrderUndoStack);
    zOrderRedoStack = std::move(state.zOrderRedoStack);
    redoSetAside.reset();
    numberCounter = state.numberCounter;
    if (state.frame) frame = state.frame;
}

void FrameAnnotations::placeInFrame(const RectL& target) {
    if (!hasArea(target)) return;
    if (frame && hasArea(*frame) && !(*frame == target)) {
        Placement placement(*frame, target);
        placement.place(drawingPaths);
        placement.place(undoStack);
        placement.place(redoStack);
        placement.place(textAnnotations);
        placement.place(textUndoStack);
        placement.place(textRedoStack);
        placement.place(numberAnnotations);
        placement.place(numberUndoStack);
        placement.place(numberRedoStack);
        if (redoSetAside) {
            placement.place(redoSetAside->paths);
            placement.place(redoSetAside->texts);
            placement.place(redoSetAside->numbers);
        }
        if (currentDrawingPath) currentDrawingPath = currentDrawingPath->mapped(std::cref(placement));
        if (shapeStartPoint) shapeStartPoint = placement(*shapeStartPoint);
        editingTextPosition = placement(editingTextPosition);
    }
    frame = target;
}

void FrameAnnotations::clearAllDrawing() {
    drawingPaths.clear();
    zOrder.clear();
    currentDrawingPath.reset();
    undoStack.clear();
    redoStack.clear();
    zOrderUndoStack.clear();
    zOrderRedoStack.clear();
    redoSetAside.reset();
    textAnnotations.clear();
    textUndoStack.clear();
    textRedoStack.clear();
    numberAnnotations.clear();
    numberUndoStack.clear();
    numberRedoStack.clear();
    numberCounter = 1;
    isEditingText = false;
    editingTextContent.clear();
    editingCursorIndex.reset();
    cursorVisible = false;
    selectedTextAnnotationId.reset();
    selectedDrawingPathId.reset();
    selectedNumberAnnotationId.reset();
}

void FrameAnnotations::removeDrawingPaths() {
    drawingPaths.clear();
    std::erase_if(zOrder, [](const AnnotationElement& e) { return e.kind == AnnotationElement::Kind::drawingPath; });
    currentDrawingPath.reset();
}

} // namespace orvessa
