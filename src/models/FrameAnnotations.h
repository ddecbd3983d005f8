#pragma once
// Everything drawn over one frame and its history: the paths, texts and badges with their stacking
// order, an undo and a redo stack for each of the four lists (whole copies, newest last), the next
// badge number, the selection (by id, so that it survives undo and redo), a stroke in progress and
// a text being edited inline. The frame view owns one; the operations that change it work on these
// fields. Display-local points (y up), placed for one frame: when the frame moves or changes size
// they are placed for the new one, each point at the same fractions of the frame. Main thread.
#include "Annotations.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace orvessa {

class FrameAnnotations {
public:
    // What a rebuilt overlay takes over from the old one: the four lists with all their history,
    // the stacking order and the next badge number. Not the selection, nor a stroke or an edit in
    // progress.
    struct DrawingState {
        std::vector<DrawingPath> drawingPaths;
        std::vector<std::vector<DrawingPath>> undoStack, redoStack;
        std::vector<TextAnnotation> textAnnotations;
        std::vector<std::vector<TextAnnotation>> textUndoStack, textRedoStack;
        std::vector<NumberAnnotation> numberAnnotations;
        std::vector<std::vector<NumberAnnotation>> numberUndoStack, numberRedoStack;
        std::vector<AnnotationElement> zOrder;
        std::vector<std::vector<AnnotationElement>> zOrderUndoStack, zOrderRedoStack;
        int numberCounter = 1;
        // The frame the points are placed for (none: the frame of the annotations that take them).
        std::optional<RectL> frame;
    };

    // A redo history put aside, whole.
    struct RedoHistory {
        std::vector<std::vector<DrawingPath>> paths;
        std::vector<std::vector<TextAnnotation>> texts;
        std::vector<std::vector<NumberAnnotation>> numbers;
        std::vector<std::vector<AnnotationElement>> zOrder;
    };

    // One step of painting the annotations back to front.
    struct DrawStep {
        enum class Kind { drawingPath, text, number, currentStroke, editingOverlay };
        Kind kind;
        std::size_t index = 0; // into drawingPaths, textAnnotations or numberAnnotations
        bool operator==(const DrawStep&) const = default;
    };

    // Finished paths, oldest first.
    std::vector<DrawingPath> drawingPaths;
    std::vector<std::vector<DrawingPath>> undoStack;
    std::vector<std::vector<DrawingPath>> redoStack;
    std::vector<TextAnnotation> textAnnotations;
    std::vector<std::vector<TextAnnotation>> textUndoStack;
    std::vector<std::vector<TextAnnotation>> textRedoStack;
    std::vector<NumberAnnotation> numberAnnotations;
    std::vector<std::vector<NumberAnnotation>> numberUndoStack;
    std::vector<std::vector<NumberAnnotation>> numberRedoStack;
    int numberCounter = 1; // the number the next badge gets
    // Back to front; one entry per path, text and badge.
    std::vector<AnnotationElement> zOrder;
    std::vector<std::vector<AnnotationElement>> zOrderUndoStack;
    std::vector<std::vector<AnnotationElement>> zOrderRedoStack;
    // The redo history an inline edit set aside when it began: given back when the edit leaves
    // nothing.
    std::optional<RedoHistory> redoSetAside;

    // The frame the points are placed for; none until they are placed.
    std::optional<RectL> frame;

    std::optional<Uuid> selectedDrawingPathId;
    std::optional<Uuid> selectedTextAnnotationId;
    std::optional<Uuid> selectedNumberAnnotationId;

    // A stroke or shape being drawn.
    bool isDrawing = false;
    std::optional<AnnotationPath> currentDrawingPath;
    std::optional<PointD> shapeStartPoint;

    // Annotations being dragged with the hand.
    enum class HandDragElement { none, drawingPath };
    bool isDraggingText = false;
    bool isDraggingNumber = false;
    HandDragElement handDragElementType = HandDragElement::none;
    std::optional<Uuid> handDragPathId;
    bool isAutoHandActive = false;
    PointD textDragLastPoint;

    // The text being edited inline.
    bool isEditingText = false;
    PointD editingTextPosition;
    std::string editingTextContent;
    double editingTextFontSize = 28;
    Color editingTextColor{1, 1, 1, 1};
    Uuid editingAnnotationId = Uuid::random();
    std::string originalEditingText;
    std::optional<std::size_t> editingCursorIndex; // a byte offset into the content; none: its end
    bool cursorVisible = false;

    // Whether any annotation or a stroke, or a drag of one, is under way.
    bool isGestureActive() const;
    // Whether the path, text or badge history has a step to undo (redo); the toolbar's undo and
    // redo buttons show it.
    bool canUndo() const;
    bool canRedo() const;
    // The position of the selected path in drawingPaths; none when it is not there (any more).
    std::optional<std::size_t> selectedDrawingPathIndex() const;

    // The painting order, back to front: the stacking order, with the stroke in progress (when
    // `strokeInProgress`) directly above the topmost stored path and the edited text's overlay
    // (when `editingOverlay`) directly above the topmost text, or at the stroke's place without
    // texts; with both at one place the stroke comes first. Entries whose annotation is missing are
    // skipped.
    std::vector<DrawStep> drawingOrder(bool strokeInProgress, bool editingOverlay) const;

    DrawingState getDrawingState() const;
    // Takes the state's lists and history (a redo history set aside goes); its points keep the frame
    // the state names, when it names one.
    void setDrawingState(DrawingState state);

    // Every point placed for `target` instead of `frame`, at the same fractions of its width and
    // height (stroke widths, text and badge sizes stay): the annotations, every state of the undo
    // and redo history (the one set aside included), the stroke or shape being drawn and the text
    // being edited. Outlines shared between states stay shared. A frame without area places
    // nothing: the points keep the frame they have until one with area comes.
    void placeInFrame(const RectL& target);

    // Every annotation and the whole history discarded, the stroke and the edit dropped, the next
    // badge 1 and nothing selected. Cannot be undone.
    void clearAllDrawing();
    // The paths and their stacking entries discarded (texts and badges stay in their order), the
    // stroke dropped; the history is kept.
    void removeDrawingPaths();
};

} // namespace orvessa
