#pragma once
// What the user does to the annotations over one frame: strokes and shapes drawn with the tools,
// badges placed, texts typed inline, annotations grabbed with the hand (or, with any other tool,
// the automatic hand) and dragged, hit tests and the selection, deletes, bringing to the front and
// sending to the back, undo and redo by whole-list snapshots, the keys while a tool is active and
// the right click's selection. A plain class over the frame's annotations and the toolbar model in
// display-local points (y up); the frame view hands it the points and flags of its events and does
// what the host is asked. Main thread.
#include "models/FrameAnnotations.h"
#include "models/SettingEnums.h"
#include "platform/foundation/Clock.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace orvessa {

class Timer;
class Toolbar;

// What the editor needs of the view that shows the annotations.
class AnnotationHost {
public:
    enum class Cursor { arrow, crosshair, closedHand, drawingDot, highlightDot, number };

    // The frame (the annotations' inner frame is it inset by 3 points).
    virtual RectL frameRect() const = 0;
    // The user's own choices: the drawing colour and the stroke-width and text-size indices.
    virtual Color drawingColor() const = 0;
    virtual int strokeWidthIndex() const = 0;
    virtual int textFontSizeIndex() const = 0;
    virtual CaptureFPS captureFPS() const = 0;
    virtual void setNeedsDisplay() = 0;
    virtual void setCursor(Cursor cursor) = 0;
    // Shows the pointer again when the view hid it; nothing otherwise.
    virtual void showHiddenCursor() = 0;
    // Gives the view the keyboard, so that typed keys reach it.
    virtual void activate() = 0;
    virtual void updateInteractivity(PointD point) = 0;
    // The badge cursor shows the next number: it is made again on next use.
    virtual void invalidateNumberCursorCache() = 0;

protected:
    ~AnnotationHost() = default;
};

// What lies under a point: a text or a badge (a copy), or a path (its index in drawingPaths).
struct AnnotationHit {
    enum class Kind { text, number, drawingPath };
    Kind kind = Kind::drawingPath;
    TextAnnotation text;
    NumberAnnotation number;
    std::size_t index = 0;
};

// A key press as the editor reads it. Key codes are the keyboard's virtual codes the annotations
// know (Return 36, Delete 51, Escape 53, forward delete 117, arrows 123 to 126), -1 for any other
// key. `command` is Ctrl, `control` is Super; `function` marks keys such as Home or F1 that type
// nothing. `charactersIgnoringModifiers` is the key's own letter, lower case ("z").
struct AnnotationKey {
    static constexpr int returnKey = 36, deleteKey = 51, escapeKey = 53, forwardDeleteKey = 117;
    static constexpr int leftArrow = 123, rightArrow = 124, downArrow = 125, upArrow = 126;

    int keyCode = -1;
    std::string characters; // UTF-8
    std::string charactersIgnoringModifiers;
    bool shift = false;
    bool command = false;
    bool control = false;
    bool function = false;
};

class AnnotationEditor {
public:
    static constexpr double drawingInset = 3;
    static constexpr double handHitTestMargin = 20;
    static constexpr double autoHandHitTestMargin = 12;
    static constexpr double caretBlinkInterval = 0.5;

    // The caret blinks on the main scheduler's timers.
    AnnotationEditor(FrameAnnotations& annotations, Toolbar& toolbar, const TextMeasurer& measurer, AnnotationHost& host);
    ~AnnotationEditor();
    AnnotationEditor(const AnnotationEditor&) = delete;
    AnnotationEditor& operator=(const AnnotationEditor&) = delete;

    FrameAnnotations& annotations() { return a_; }
    const FrameAnnotations& annotations() const { return a_; }
    // The frame inset by the drawing inset: where tools act and annotations are kept.
    RectL innerFrame() const;

    // Undo and redo.
    // Saves the four lists for undo and forgets the redo history.
    void pushPairedUndoSnapshot();
    // Forgets the newest snapshot without restoring it. After an edit's start it puts back the redo
    // history that the start set aside.
    void popUndoSnapshot();
    void undo();
    void redo();
    // Every annotation and all history discarded; cannot be undone.
    void clearAllDrawing();
    // The toolbar's clear: the selected annotation deleted, or with nothing selected every
    // annotation removed as one undoable step (the badges numbered from 1 again).
    void clearAnnotations();
    void setDrawingState(FrameAnnotations::DrawingState state);

    // Hit tests and selection.
    // The front-most annotation under the point, in stacking order.
    std::optional<AnnotationHit> annotationUnderPoint(PointD point) const;
    // The last path near the point (`margin`, or the hand's 20 points).
    std::optional<std::size_t> drawingPathAt(PointD point, std::optional<double> margin = std::nullopt) const;
    std::optional<TextAnnotation> textAnnotationAt(PointD point) const;
    std::optional<NumberAnnotation> numberAnnotationAt(PointD point) const;
    // Within margin + half the stroke width of the centre line; filled shapes also inside. A path
    // without any point is never hit.
    static bool isPointNearPath(PointD point, const DrawingPath& path, double margin);
    static bool isPointNearStroke(PointD point, const AnnotationPath& path, double strokeWidth, double margin);
    std::optional<AnnotationElement> selectedAnnotationElement() const;
    // Tells the toolbar which kinds are selected.
    void syncSelectionFlags();
    // Nothing selected or dragged; the toolbar shows the user's own colour and sizes again.
    void clearHandToolSelection();
    void deleteSelectedDrawingPath();
    void deleteSelectedTextAnnotation();
    void deleteSelectedNumberAnnotation();
    // The first of the three deletes whose selection is set; false when none is.
    bool deleteSelectedAnnotation();

    // Stacking.
    void insertAtTopOfTypeLayer(const AnnotationElement& element);
    void bringSelectedAnnotationToFront();
    void sendSelectedAnnotationToBack();

    // The mouse, with the points of the events (the view's dispatch decides which branch runs).
    // A press with a tool inside the inner frame: the hand, the automatic hand, or the tool.
    void toolMouseDown(PointD point);
    // The annotation branches of a drag in their order (text, badge, path, then the stroke or
    // shape being drawn); false when none applies and the drag is the frame's.
    bool annotationMouseDragged(PointD point, bool shift);
    // The end of an annotation drag or of a stroke; false when neither runs.
    bool annotationMouseUp(PointD point);
    void dragText(PointD point);
    void dragNumber(PointD point);
    void dragPath(PointD point);
    void updateDrawing(PointD point, bool shift);
    void commitDrawing(PointD point);
    void endAnnotationDrag(PointD point);
    // The rectangle of a square or ellipse dragged from `start` to `point` (Shift: a square from the
    // start), clamped into `inner`.
    static RectL shapeRect(PointD start, PointD point, bool shift, const RectL& inner);
    // The outlines the shape tools build, element by element as the drawing code expects them.
    static AnnotationPath roundedRectPath(const RectL& rect, double radius);
    static AnnotationPath ovalPath(const RectL& rect);

    // Text editing.
    void startInlineEditing(PointD point, const std::optional<TextAnnotation>& existing);
    void syncEditingAnnotationToArray();
    void moveCursorVertically(bool up);
    void commitTextEditing();
    void cancelTextEditing();
    void changeTextFontSize(const Uuid& id, int newSizeIndex);
    // The point moved so that the text's block (an empty text measured as "W") lies in the inner
    // frame; a block larger than it sits on its minimum edges.
    PointD clampTextPosition(PointD point, const std::string& text, double fontSize) const;
    // The text being edited as it is shown: at the place its commit gives it (its block pulled into
    // the inner frame), its box pulled into the inner frame as well.
    EditingTextLayout editingLayout() const;
    // The caret stops blinking (the keys no longer reach the edit).
    void stopCaretTimer();
    // Typed text as an input method commits it: the same characters a key would insert.
    void insertTypedText(const std::string& text);

    // Keys and the context menu.
    // True when the key was used (it goes no further).
    bool handleKeyDown(const AnnotationKey& key);
    bool nudgeSelectedElement(double dx, double dy);
    void translatePath(std::size_t index, double dx, double dy);
    static PointD clampPoint(PointD point, const RectL& rect);
    // A right press: `passOn` when it is not the annotations' (no tool, or outside the inner frame);
    // else the hit is selected and `menu` says whether the menu opens and which items act.
    struct ContextMenu {
        bool bringToFront = false;
        bool sendToBack = false;
    };
    struct RightClick {
        bool passOn = false;
        std::optional<ContextMenu> menu;
    };
    RightClick rightMouseDown(PointD point);

    // The live redraws per second while a stroke or shape is drawn: the capture rate, at most 30.
    static int liveRedrawRate(CaptureFPS fps);

private:
    // The snapshot an inline edit starts with: it sets the redo history aside, so that an edit
    // that leaves nothing gives it back.
    void pushEditStartSnapshot();
    void afterHistoryChange();
    void setEditingContent(const std::string& content, std::size_t cursor);
    void insertAtCaret(const std::string& text);
    bool handleEditingKey(const AnnotationKey& key);
    void restoreToolbarChoices();
    void grabForHand(PointD q);
    void grabForAutoHand(const AnnotationHit& hit, PointD q);
    void textToolPress(PointD q);
    void placeNumber(PointD q);
    void showAnnotationInToolbar(const AnnotationHit& hit);

    FrameAnnotations& a_;
    Toolbar& toolbar_;
    const TextMeasurer& measurer_;
    AnnotationHost& host_;
    std::shared_ptr<Timer> cursorTimer_;
    std::optional<Clock::time_point> lastDisplayUpdateTime_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace orvessa
