// The annotation tools without a display: undo and redo, hit tests, stacking, the drawing tools,
// the hand, inline text editing and the keys, on fixed text metrics and the manual clock.
#include "services/annotations/AnnotationEditor.h"
#include "services/toolbar/Toolbar.h"

#include "platform/foundation/ManualScheduler.h"
#include "support/FixedTextMetrics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace orvessa;

namespace {

class RecordingHost final : public AnnotationHost {
public:
    RectL frame{-3, -3, 506, 406}; // inner frame (0, 0, 500, 400)
    Color color{1, 0, 0, 1};
    int strokeIndex = 1, textIndex = 2;
    CaptureFPS fps = CaptureFPS::fps30;
    int redraws = 0, shownCursors = 0, activations = 0, numberCursorResets = 0;
    std::vector<Cursor> cursors;
    std::vector<PointD> interactivity;

    RectL frameRect() const override { return frame; }
    Color drawingColor() const override { return color; }
    int strokeWidthIndex() const override { return strokeIndex; }
    int textFontSizeIndex() const override { return textIndex; }
    CaptureFPS captureFPS() const override { return fps; }
    void setNeedsDisplay() override { ++redraws; }
    void setCursor(Cursor cursor) override { cursors.push_back(cursor); }
    void showHiddenCursor() override { ++shownCursors; }
    void activate() override { ++activations; }
    void updateInteractivity(PointD point) override { interactivity.push_back(point); }
    void invalidateNumberCursorCache() override { ++numberCursorResets; }
};

using Key = AnnotationKey;

Key key(int code, bool shift = false, bool command = false) {
    Key k;
    k.keyCode = code;
    k.shift = shift;
    k.command = command;
    return k;
}
Key typed(const std::string& characters) {
    Key k;
    k.characters = characters;
    return k;
}
Key commandZ(bool shift) {
    Key k = key(-1, shift, true);
    k.characters = "z";
    k.charactersIgnoringModifiers = "z";
    return k;
}

class AnnotationEditorTest : public ::testing::Test {
protected:
    ManualScheduler scheduler;
    test::FixedTextMetrics metrics;
    RecordingHost host;
    FrameAnnotations annotations;
    std::shared_ptr<Toolbar> toolbar = Toolbar::create();
    AnnotationEditor editor{annotations, *toolbar, metrics, host};
    FrameAnnotations& a = annotations;

    void tool(DrawMode mode) { toolbar->drawingManager.currentDrawMode = mode; }
    void stroke(std::vector<PointD> points, bool shift = false) {
        editor.toolMouseDown(points.front());
        for (std::size_t i = 1; i < points.size(); ++i) editor.annotationMouseDragged(points[i], shift);
        editor.annotationMouseUp(points.back());
    }
    void click(PointD p) {
        editor.toolMouseDown(p);
        editor.annotationMouseUp(p);
    }
    void type(const std::string& text) {
        for (char c : text) {
            if (c == '\n') editor.handleKeyDown(key(Key::returnKey, true));
            else editor.handleKeyDown(typed(std::string(1, c)));
        }
    }
    // A new text typed with the text tool at `p` and committed.
    void addText(PointD p, const std::string& text) {
        tool(DrawMode::text());
        click(p);
        type(text);
        editor.handleKeyDown(key(Key::returnKey));
    }
    const AnnotationPath& path(std::size_t i) const { return *a.drawingPaths.at(i).path; }
    std::vector<AnnotationElement::Kind> kinds() const {
        std::vector<AnnotationElement::Kind> result;
        for (const auto& e : a.zOrder) result.push_back(e.kind);
        return result;
    }
    std::size_t caret() const { return a.editingCursorIndex.value_or(a.editingTextContent.size()); }
};

using K = AnnotationElement::Kind;

// ---- Undo and redo ----

TEST_F(AnnotationEditorTest, UndoAndRedoSwapWholeSnapshots) {
    tool(DrawMode::freehand());
    for (int i = 0; i < 3; ++i) stroke({{100.0 * i, 10}, {100.0 * i + 5, 50}});
    for (int i = 0; i < 3; ++i) editor.undo();
    EXPECT_TRUE(a.drawingPaths.empty());
    EXPECT_TRUE(a.zOrder.empty());
    EXPECT_FALSE(toolbar->canUndo);
    EXPECT_TRUE(toolbar->canRedo);
    for (int i = 0; i < 3; ++i) editor.redo();
    EXPECT_EQ(a.drawingPaths.size(), 3u);
    EXPECT_EQ(a.zOrder.size(), 3u);

    // A change after an undo forgets what was undone.
    editor.undo();
    stroke({{100, 100}, {150, 150}});
    EXPECT_TRUE(a.redoStack.empty());
    EXPECT_FALSE(toolbar->canRedo);

    // Nothing to undo changes nothing, the redo history included.
    FrameAnnotations empty;
    AnnotationEditor other(empty, *toolbar, metrics, host);
    empty.redoStack.push_back({});
    other.undo();
    EXPECT_EQ(empty.redoStack.size(), 1u);
    other.popUndoSnapshot();
    EXPECT_FALSE(toolbar->canUndo);
}

TEST_F(AnnotationEditorTest, BadgeNumbersFollowUndoRedoAndDeletes) {
    tool(DrawMode::number());
    for (double x : {50, 100, 150}) click({x, 50});
    EXPECT_EQ(a.numberCounter, 4);
    editor.undo();
    EXPECT_EQ(a.numberAnnotations.size(), 2u);
    EXPECT_EQ(a.numberCounter, 3) << "the next badge is numbered 3 again";
    editor.redo();
    // Deleting badge 2 keeps the numbering; undo brings it back.
    a.selectedNumberAnnotationId = a.numberAnnotations[1].id;
    editor.deleteSelectedNumberAnnotation();
    EXPECT_EQ(a.numberCounter, 4);
    click({200, 50});
    EXPECT_EQ(a.numberAnnotations.back().number, 4);
    editor.undo();
    editor.undo();
    EXPECT_EQ(a.numberAnnotations.size(), 3u);
    EXPECT_EQ(a.numberCounter, 4);
    // Cleared for good: undo has nothing left.
    editor.clearAllDrawing();
    editor.undo();
    EXPECT_TRUE(a.numberAnnotations.empty());
    EXPECT_EQ(a.numberCounter, 1);
}

TEST_F(AnnotationEditorTest, TheToolbarsClearDeletesTheSelectionOrEverythingUndoably) {
    editor.clearAnnotations();
    EXPECT_TRUE(a.undoStack.empty()) << "nothing to clear: no step";
    tool(DrawMode::number());
    for (double x : {50, 100, 150}) click({x, 50});
    tool(DrawMode::freehand());
    stroke({{50, 200}, {150, 250}});
    a.selectedNumberAnnotationId = a.numberAnnotations[0].id;
    editor.clearAnnotations();
    EXPECT_EQ(a.numberAnnotations.size(), 2u) << "only the selected badge";
    EXPECT_EQ(a.drawingPaths.size(), 1u);
    const auto steps = a.undoStack.size();
    editor.clearAnnotations();
    EXPECT_TRUE(a.numberAnnotations.empty() && a.drawingPaths.empty() && a.zOrder.empty());
    EXPECT_EQ(a.numberCounter, 1);
    EXPECT_EQ(a.undoStack.size(), steps + 1);
    editor.undo();
    EXPECT_EQ(a.numberAnnotations.size(), 2u);
    EXPECT_EQ(a.drawingPaths.size(), 1u);
    EXPECT_EQ(a.numberCounter, 4);
}

// ---- Hit tests and selection ----

TEST_F(AnnotationEditorTest, HitDistancesAndFilledShapes) {
    AnnotationPath horizontal; // hit all the same
    horizontal.moveTo({100, 100});
    horizontal.lineTo({300, 100});
    DrawingPath line;
    line.path = std::make_shared<const AnnotationPath>(horizontal);
    line.strokeWidth = 4;
    line.mode = DrawMode::line(false);
    a.drawingPaths.push_back(line);
    a.zOrder.push_back({K::drawingPath, line.id});
    EXPECT_EQ(editor.drawingPathAt({200, 121.9}), 0u);
    EXPECT_FALSE(editor.drawingPathAt({200, 122.1}));
    EXPECT_TRUE(editor.annotationUnderPoint({200, 113.9}));
    EXPECT_FALSE(editor.annotationUnderPoint({200, 114.1}));
    EXPECT_TRUE(editor.drawingPathAt({200, 78.2})) << "both sides";

    for (bool filled : {false, true}) {
        DrawingPath box;
        box.path = std::make_shared<AnnotationPath>(AnnotationEditor::roundedRectPath(RectL(300, 200, 100, 100), 10));
        box.mode = DrawMode::square(filled);
        EXPECT_EQ(AnnotationEditor::isPointNearPath({350, 250}, box, 12), filled);
        EXPECT_TRUE(AnnotationEditor::isPointNearPath({300, 250}, box, 12));
        box.mode = DrawMode::circle(filled);
        box.path = std::make_shared<AnnotationPath>(AnnotationEditor::ovalPath(RectL(300, 200, 100, 100)));
        EXPECT_EQ(AnnotationEditor::isPointNearPath({350, 250}, box, 12), filled);
    }
    DrawingPath empty;
    EXPECT_FALSE(AnnotationEditor::isPointNearPath({0, 0}, empty, 20)) << "a path without points";
}

TEST_F(AnnotationEditorTest, FrontMostAnnotationWinsAndTextBoxesAreGrownByFour) {
    addText({200, 200}, "ab\ncdef"); // 40 wide, 2 lines of 33.6 at size 28
    tool(DrawMode::line(false));
    stroke({{100, 200}, {300, 200}}); // below the text in the stacking order
    ASSERT_EQ(a.textAnnotations.size(), 1u);
    const auto hit = editor.annotationUnderPoint({200, 200});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->kind, AnnotationHit::Kind::text);
    EXPECT_EQ(editor.drawingPathAt({200, 200}), 0u) << "the path search sees paths only";

    const RectL box = a.textAnnotations[0].boundingRect(metrics);
    EXPECT_DOUBLE_EQ(box.width, 40);
    EXPECT_NEAR(box.height, 67.2, 1e-9);
    EXPECT_TRUE(editor.textAnnotationAt({box.maxX() + 3, box.y + 10}));
    EXPECT_FALSE(editor.textAnnotationAt({box.maxX() + 5, box.y + 10}));
    EXPECT_TRUE(editor.textAnnotationAt({box.x + 10, box.y - 3}));
    EXPECT_FALSE(editor.textAnnotationAt({box.x + 10, box.y - 5}));
}

TEST_F(AnnotationEditorTest, DeletesAndClearingTheHandSelection) {
    tool(DrawMode::freehand());
    stroke({{10, 10}, {40, 40}});
    a.selectedDrawingPathId = Uuid::random(); // names no path
    const auto steps = a.undoStack.size();
    editor.deleteSelectedDrawingPath();
    EXPECT_EQ(a.undoStack.size(), steps);
    EXPECT_EQ(a.drawingPaths.size(), 1u);
    a.selectedDrawingPathId = a.drawingPaths[0].id;
    editor.deleteSelectedDrawingPath();
    EXPECT_TRUE(a.drawingPaths.empty());
    EXPECT_TRUE(a.zOrder.empty());
    editor.undo();
    EXPECT_EQ(a.drawingPaths.size(), 1u);

    // A blue text of size index 4 selected with the hand; the user's own red and index 2 return.
    tool(DrawMode::text());
    toolbar->currentTextFontSizeIndex = 4;
    host.color = {0, 0, 1, 1};
    click({300, 300});
    type("hi");
    editor.handleKeyDown(key(Key::returnKey));
    host.color = {1, 0, 0, 1};
    toolbar->currentTextFontSizeIndex = 2;
    tool(DrawMode::hand());
    click({300, 300});
    EXPECT_EQ(toolbar->currentTextFontSizeIndex, 4);
    EXPECT_EQ(toolbar->drawingManager.currentColor, (Color{0, 0, 1, 1}));
    EXPECT_TRUE(toolbar->drawingManager.isTextAnnotationSelected);
    editor.clearHandToolSelection();
    EXPECT_EQ(toolbar->currentTextFontSizeIndex, 2);
    EXPECT_EQ(toolbar->drawingManager.currentColor, (Color{1, 0, 0, 1}));
    EXPECT_FALSE(toolbar->drawingManager.isTextAnnotationSelected);
}

// ---- Stacking ----

TEST_F(AnnotationEditorTest, InsertionBringAndSend) {
    auto e = [](K kind) { return AnnotationElement{kind, Uuid::random()}; };
    // Only badges: a path goes in first, then a text between it and the badges.
    a.zOrder = {e(K::number), e(K::number)};
    editor.insertAtTopOfTypeLayer(e(K::drawingPath));
    editor.insertAtTopOfTypeLayer(e(K::text));
    EXPECT_EQ(kinds(), (std::vector<K>{K::drawingPath, K::text, K::number, K::number}));
    a.zOrder = {e(K::text)};
    editor.insertAtTopOfTypeLayer(e(K::number));
    EXPECT_EQ(kinds(), (std::vector<K>{K::text, K::number}));
    a.zOrder.clear();

    // P1, T1, N1 made normally; P1 brought to the front; then T2 and P2.
    tool(DrawMode::freehand());
    stroke({{10, 10}, {60, 60}});
    const Uuid p1 = a.drawingPaths[0].id;
    addText({300, 300}, "T1");
    tool(DrawMode::number());
    click({400, 100});
    EXPECT_EQ(kinds(), (std::vector<K>{K::drawingPath, K::text, K::number}));
    a.selectedDrawingPathId = p1;
    editor.bringSelectedAnnotationToFront();
    EXPECT_EQ(kinds(), (std::vector<K>{K::text, K::number, K::drawingPath}));
    addText({300, 200}, "T2");
    tool(DrawMode::freehand());
    stroke({{10, 200}, {60, 260}});
    EXPECT_EQ(kinds(), (std::vector<K>{K::text, K::text, K::number, K::drawingPath, K::drawingPath}));
    EXPECT_EQ(a.drawingPaths[0].id, p1);

    // Already at the front or back: no step. Undo restores the order and the list.
    a.selectedDrawingPathId = a.drawingPaths.back().id;
    auto steps = a.undoStack.size();
    editor.bringSelectedAnnotationToFront();
    EXPECT_EQ(a.undoStack.size(), steps);
    editor.sendSelectedAnnotationToBack();
    EXPECT_EQ(a.undoStack.size(), steps + 1);
    EXPECT_EQ(a.zOrder.front().id, a.drawingPaths.front().id);
    EXPECT_EQ(a.selectedDrawingPathIndex(), 0u) << "the selection moves with the path";
    steps = a.undoStack.size();
    editor.sendSelectedAnnotationToBack();
    EXPECT_EQ(a.undoStack.size(), steps);
    editor.undo();
    EXPECT_EQ(kinds(), (std::vector<K>{K::text, K::text, K::number, K::drawingPath, K::drawingPath}));
    EXPECT_EQ(a.drawingPaths[0].id, p1);
}

// ---- Drawing tools ----

TEST_F(AnnotationEditorTest, ShapeRectangles) {
    const RectL wide(0, 0, 500, 400), small(0, 0, 100, 100);
    struct Case {
        PointD start, end;
        bool shift;
        RectL inner, expected;
    } cases[] = {
        {{100, 100}, {130, 110}, true, wide, RectL(100, 100, 30, 30)},
        {{100, 100}, {70, 180}, true, wide, RectL(20, 100, 80, 80)},
        {{100, 100}, {70, 180}, false, wide, RectL(70, 100, 30, 80)},
        {{90, 50}, {100, 80}, true, small, RectL(70, 50, 10, 30)}, // kept as it is: not a square
    };
    for (const auto& c : cases)
        EXPECT_EQ(AnnotationEditor::shapeRect(c.start, c.end, c.shift, c.inner), c.expected) << c.end.x << "," << c.end.y;

    tool(DrawMode::square(false));
    stroke({{100, 100}, {130, 110}}, true);
    const auto& square = path(0).elements();
    ASSERT_EQ(square.size(), 10u);
    EXPECT_EQ(square[0].points[0], (PointD{103, 100})) << "corner radius 3";
    stroke({{10, 10}, {210, 160}});
    EXPECT_EQ(path(1).elements()[0].points[0], (PointD{20, 10})) << "200 x 150: radius capped at 10";
    // 40 x 0 is kept: move, three lines, close.
    stroke({{10, 300}, {50, 300}});
    ASSERT_EQ(a.drawingPaths.size(), 3u);
    EXPECT_EQ(path(2).elements().size(), 5u);
    EXPECT_EQ(path(2).bounds(), RectL(10, 300, 40, 0));
    tool(DrawMode::circle(true));
    stroke({{300, 300}, {340, 320}});
    EXPECT_EQ(path(3).elements().size(), 6u);
    EXPECT_EQ(path(3).bounds(), RectL(300, 300, 40, 20));
}

TEST_F(AnnotationEditorTest, ClicksDotsAndDiscards) {
    tool(DrawMode::freehand());
    click({50, 50});
    ASSERT_EQ(a.drawingPaths.size(), 1u);
    EXPECT_EQ(path(0).elements()[1].points[0], (PointD{50.1, 50.1})) << "a click leaves a dot";
    EXPECT_EQ(a.drawingPaths[0].strokeWidth, 2);
    const auto steps = a.undoStack.size();
    for (DrawMode mode : {DrawMode::square(false), DrawMode::circle(false), DrawMode::line(true)}) {
        tool(mode);
        click({200, 200});
    }
    tool(DrawMode::line(false));
    stroke({{200, 200}, {201.9, 201.9}});
    EXPECT_EQ(a.drawingPaths.size(), 1u);
    EXPECT_EQ(a.undoStack.size(), steps);
    // Past the frame's edge the stroke stays on the inner frame; the release takes the tool's
    // current colour and width.
    tool(DrawMode::freehand());
    editor.toolMouseDown({450, 200});
    editor.annotationMouseDragged({600, 200}, false);
    toolbar->currentStrokeWidthIndex = 3;
    editor.annotationMouseUp({600, 200});
    EXPECT_EQ(path(1).elements()[1].points[0], (PointD{500, 200}));
    EXPECT_EQ(a.drawingPaths[1].strokeWidth, 8);
    EXPECT_FALSE(a.isDrawing);
}

TEST_F(AnnotationEditorTest, LiveRedrawsFollowTheCaptureRateUpToThirty) {
    tool(DrawMode::freehand());
    for (auto [fps, rate] : {std::pair{CaptureFPS::fps15, 15}, {CaptureFPS::fps24, 24}, {CaptureFPS::fps30, 30},
                             {CaptureFPS::fps60, 30}, {CaptureFPS::fps120, 30}}) {
        host.fps = fps;
        const double y = 50.0 * (1 + a.drawingPaths.size());
        editor.toolMouseDown({10, y});
        int redraws = 0;
        for (int i = 0; i < 1000; ++i) { // one second of drag events, one a millisecond
            const int before = host.redraws;
            editor.annotationMouseDragged({10.0 + 0.4 * i, y + 10}, false);
            if (i == 0) {
                EXPECT_EQ(host.redraws, before + 1) << "the first drag always redraws";
            }
            redraws += host.redraws - before;
            scheduler.advance(0.001);
        }
        editor.annotationMouseUp({410, y + 10});
        EXPECT_LE(redraws, rate) << static_cast<int>(fps);
        EXPECT_GE(redraws, rate - 1) << static_cast<int>(fps);
        EXPECT_EQ(path(a.drawingPaths.size() - 1).elements().size(), 1001u) << "no motion is lost";
    }
}

TEST_F(AnnotationEditorTest, BadgesAndTheAutomaticHand) {
    tool(DrawMode::number());
    toolbar->currentTextFontSizeIndex = 3;
    click({100, 100});
    click({200, 100});
    EXPECT_EQ(a.numberAnnotations[0].number, 1);
    EXPECT_EQ(a.numberAnnotations[1].number, 2);
    EXPECT_EQ(a.numberAnnotations[1].size, 36);
    EXPECT_EQ(host.cursors.back(), AnnotationHost::Cursor::number);
    // On a badge the press grabs it: one step, no new badge, and the drag moves it.
    const auto steps = a.undoStack.size();
    editor.toolMouseDown({105, 105});
    EXPECT_EQ(a.undoStack.size(), steps + 1);
    EXPECT_TRUE(a.isAutoHandActive);
    editor.annotationMouseDragged({600, 50}, false);
    editor.annotationMouseUp({600, 50});
    EXPECT_EQ(a.numberAnnotations.size(), 2u);
    EXPECT_EQ(a.numberAnnotations[0].position, (PointD{500, 50})) << "its centre stays in the inner frame";
    EXPECT_FALSE(a.selectedNumberAnnotationId) << "an automatic grab ends with nothing selected";
    EXPECT_FALSE(a.isAutoHandActive);
    // The freehand tool picks up the badge too, and draws again after the release.
    tool(DrawMode::freehand());
    editor.toolMouseDown({200, 100});
    EXPECT_TRUE(a.isDraggingNumber);
    editor.annotationMouseUp({200, 100});
    stroke({{300, 300}, {320, 320}});
    EXPECT_EQ(a.drawingPaths.size(), 1u);
}

TEST_F(AnnotationEditorTest, TextToolSelectsEditsAndCreates) {
    tool(DrawMode::text());
    click({100, 100});
    EXPECT_TRUE(a.isEditingText);
    EXPECT_GE(host.activations, 1);
    // An empty block is cancelled by a press elsewhere, which opens a new one there.
    const auto steps = a.undoStack.size();
    click({300, 300});
    EXPECT_EQ(a.undoStack.size(), steps) << "the empty block left no step";
    EXPECT_EQ(a.editingTextPosition, (PointD{300, 300}));
    type("hi");
    click({100, 100}); // with text: committed first
    EXPECT_EQ(a.textAnnotations.size(), 1u);
    editor.handleKeyDown(key(Key::escapeKey));
    // First press on the block selects it and starts a drag; the second edits it in place.
    editor.toolMouseDown({305, 300});
    EXPECT_FALSE(a.isEditingText);
    EXPECT_EQ(a.selectedTextAnnotationId, a.textAnnotations[0].id);
    EXPECT_TRUE(a.isDraggingText);
    editor.annotationMouseDragged({350, 320}, false);
    editor.annotationMouseUp({350, 320});
    EXPECT_EQ(a.textAnnotations[0].position, (PointD{350, 320})) << "the centre jumps under the pointer";
    click({350, 320});
    EXPECT_TRUE(a.isEditingText);
    EXPECT_EQ(a.editingAnnotationId, a.textAnnotations[0].id);
    EXPECT_EQ(a.editingTextContent, "hi");
    // The text tool grabs a badge instead of opening a block on it.
    editor.handleKeyDown(key(Key::returnKey));
    a.numberAnnotations.push_back({});
    a.numberAnnotations.back().position = {100, 300};
    a.zOrder.push_back({K::number, a.numberAnnotations.back().id});
    editor.toolMouseDown({100, 300});
    EXPECT_TRUE(a.isDraggingNumber);
    EXPECT_FALSE(a.isEditingText);
}

// ---- The hand ----

TEST_F(AnnotationEditorTest, HandSearchOrderAndToolbarIndices) {
    addText({200, 100}, "x");
    tool(DrawMode::freehand());
    toolbar->currentStrokeWidthIndex = 3; // 8 wide
    host.color = {0, 1, 0, 1};
    stroke({{100, 100}, {300, 100}});
    tool(DrawMode::number());
    toolbar->currentTextFontSizeIndex = 3;
    click({200, 200});
    // The text sent behind the path: the hand still takes the text first.
    std::stable_partition(a.zOrder.begin(), a.zOrder.end(), [](const AnnotationElement& e) { return e.kind == K::text; });
    ASSERT_EQ(a.zOrder.front().kind, K::text);
    toolbar->currentStrokeWidthIndex = 0;
    toolbar->currentTextFontSizeIndex = 0;
    tool(DrawMode::hand());
    click({200, 100});
    EXPECT_TRUE(a.selectedTextAnnotationId);
    click({200, 200});
    EXPECT_EQ(a.selectedNumberAnnotationId, a.numberAnnotations[0].id);
    EXPECT_EQ(toolbar->currentTextFontSizeIndex, 3) << "badge of size 36";
    click({150, 110});
    EXPECT_EQ(a.selectedDrawingPathIndex(), 0u);
    EXPECT_EQ(toolbar->currentStrokeWidthIndex, 3) << "path 8 wide";
    EXPECT_EQ(toolbar->drawingManager.currentColor, (Color{0, 1, 0, 1}));
    EXPECT_TRUE(toolbar->drawingManager.isDrawingPathSelected);
    EXPECT_FALSE(toolbar->drawingManager.isNumberAnnotationSelected);
    EXPECT_TRUE(a.selectedDrawingPathId) << "a hand selection survives the release";
    // Empty space: nothing selected, the user's own choices back.
    click({450, 350});
    EXPECT_FALSE(a.selectedDrawingPathId || a.selectedTextAnnotationId || a.selectedNumberAnnotationId);
    EXPECT_EQ(toolbar->currentStrokeWidthIndex, host.strokeIndex);
    EXPECT_EQ(toolbar->currentTextFontSizeIndex, host.textIndex);

    struct Nearest {
        double value;
        int stroke, text;
    } table[] = {{8, 3, 0}, {36, 4, 3}, {3, 1, 0}, {6, 2, 0}, {10, 3, 0}, {17, 4, 0}, {24, 4, 1}, {32, 4, 2}, {100, 4, 4}};
    for (const auto& n : table) {
        EXPECT_EQ(Toolbar::indexForStrokeWidth(n.value), n.stroke) << n.value;
        EXPECT_EQ(Toolbar::indexForTextSize(n.value), n.text) << n.value;
    }
}

TEST_F(AnnotationEditorTest, HandDragsAndTheEditIcon) {
    tool(DrawMode::line(false));
    stroke({{100, 100}, {200, 150}});
    const auto original = a.drawingPaths[0].path;
    tool(DrawMode::hand());
    const auto steps = a.undoStack.size();
    editor.toolMouseDown({150, 125});
    EXPECT_EQ(a.undoStack.size(), steps + 1) << "every grab takes a step";
    editor.annotationMouseDragged({60, 125}, false);
    EXPECT_EQ(path(0).bounds().minX(), 10);
    editor.annotationMouseDragged({0, 125}, false); // stops at the inner frame's left side
    EXPECT_EQ(path(0).bounds().minX(), 0);
    editor.annotationMouseDragged({10, 125}, false); // and moves back at once
    EXPECT_EQ(path(0).bounds().minX(), 10);
    editor.annotationMouseUp({10, 125});
    EXPECT_EQ(a.handDragElementType, FrameAnnotations::HandDragElement::none);
    editor.undo();
    EXPECT_EQ(a.drawingPaths[0].path, original) << "the snapshot kept the old outline";
    EXPECT_EQ(original->bounds(), RectL(100, 100, 100, 50));

    // The selected text's edit icon opens it where it is; elsewhere in it, a drag.
    addText({300, 300}, "abcd");
    tool(DrawMode::hand());
    click({300, 300});
    const RectL icon = TextAnnotation::editIconRect(a.textAnnotations[0].boundingRect(metrics));
    editor.toolMouseDown({icon.x + 11, icon.y + 11});
    EXPECT_TRUE(a.isEditingText);
    EXPECT_EQ(a.editingTextPosition, (PointD{300, 300}));
}

// ---- Text editing ----

TEST_F(AnnotationEditorTest, CaretMovesAndEditsByCharacters) {
    tool(DrawMode::text());
    click({200, 200});
    type("ab");
    editor.handleKeyDown(key(Key::deleteKey));
    EXPECT_EQ(a.editingTextContent, "a");
    editor.handleKeyDown(key(Key::leftArrow));
    EXPECT_EQ(caret(), 0u);
    EXPECT_TRUE(editor.handleKeyDown(key(Key::leftArrow)));
    EXPECT_EQ(caret(), 0u);
    editor.handleKeyDown(key(Key::rightArrow));
    EXPECT_TRUE(editor.handleKeyDown(key(Key::forwardDeleteKey)));
    EXPECT_EQ(a.editingTextContent, "a");

    // "e" with a combining acute is one character for the caret and for deleting.
    editor.handleKeyDown(typed("e"));
    editor.handleKeyDown(typed("\xCC\x81"));
    editor.handleKeyDown(typed("x"));
    EXPECT_EQ(a.editingTextContent, "ae\xCC\x81x");
    editor.handleKeyDown(key(Key::leftArrow));
    editor.handleKeyDown(key(Key::leftArrow));
    EXPECT_EQ(caret(), 1u);
    editor.handleKeyDown(key(Key::rightArrow));
    EXPECT_EQ(caret(), 4u);
    editor.handleKeyDown(key(Key::deleteKey));
    EXPECT_EQ(a.editingTextContent, "ax");
    EXPECT_EQ(caret(), 1u);
    editor.handleKeyDown(typed("e\xCC\x81"));
    editor.handleKeyDown(key(Key::leftArrow));
    editor.handleKeyDown(key(Key::forwardDeleteKey));
    EXPECT_EQ(a.editingTextContent, "ax");

    // Up and down by character columns.
    a.editingTextContent = "ab\ncdef";
    a.editingCursorIndex.reset();
    editor.handleKeyDown(key(Key::upArrow));
    EXPECT_EQ(caret(), 2u);
    editor.handleKeyDown(key(Key::downArrow));
    EXPECT_EQ(caret(), 5u) << "between d and e";
    a.editingTextContent = "\xC3\xA9\xC3\xA9\xC3\xA9\nxyz";
    a.editingCursorIndex = a.editingTextContent.size() - 1; // before z
    editor.handleKeyDown(key(Key::upArrow));
    EXPECT_EQ(caret(), 4u) << "column 2 of a line of two-byte letters";
    a.editingTextContent = "one line";
    a.editingCursorIndex = 3;
    editor.handleKeyDown(key(Key::upArrow));
    editor.handleKeyDown(key(Key::downArrow));
    EXPECT_EQ(caret(), 3u);
}

TEST_F(AnnotationEditorTest, CommitAndCancel) {
    tool(DrawMode::text());
    // Only white space: no annotation, no entry, no step.
    click({200, 200});
    type("  \n ");
    editor.handleKeyDown(key(Key::returnKey));
    EXPECT_TRUE(a.textAnnotations.empty());
    EXPECT_TRUE(a.zOrder.empty());
    EXPECT_TRUE(a.undoStack.empty());
    EXPECT_GE(host.shownCursors, 1);
    EXPECT_EQ(host.cursors.back(), AnnotationHost::Cursor::arrow);
    // Trimmed on commit.
    click({200, 200});
    type("  hello\n");
    editor.handleKeyDown(key(Key::returnKey));
    ASSERT_EQ(a.textAnnotations.size(), 1u);
    EXPECT_EQ(a.textAnnotations[0].text, "hello");
    EXPECT_FALSE(a.selectedTextAnnotationId);

    // Cancelling restores the stored text, which followed the keys until then.
    const Uuid hello = a.textAnnotations[0].id;
    editor.startInlineEditing(a.textAnnotations[0].position, a.textAnnotations[0]);
    editor.handleKeyDown(typed("!"));
    EXPECT_EQ(a.textAnnotations[0].text, "hello!");
    editor.changeTextFontSize(hello, 4);
    EXPECT_EQ(a.editingTextFontSize, 48);
    editor.handleKeyDown(key(Key::escapeKey));
    EXPECT_EQ(a.textAnnotations[0].text, "hello");
    EXPECT_EQ(a.textAnnotations[0].fontSize, 28) << "the size chosen while editing is dropped";

    // Committing unchanged is one step, and the text goes to the front of its layer.
    addText({100, 100}, "second");
    const auto steps = a.undoStack.size();
    tool(DrawMode::hand());
    click({200, 200});
    const RectL icon = TextAnnotation::editIconRect(a.textAnnotations[0].boundingRect(metrics));
    editor.toolMouseDown({icon.x + 11, icon.y + 11});
    editor.handleKeyDown(key(Key::returnKey));
    EXPECT_EQ(a.undoStack.size(), steps + 2) << "the grab and the edit";
    EXPECT_EQ(a.textAnnotations.back().id, hello);
    EXPECT_EQ(a.zOrder.back().id, hello);
    // Sizes of new texts come from the toolbar's index, clamped.
    toolbar->currentTextFontSizeIndex = 7;
    editor.startInlineEditing({200, 100}, std::nullopt);
    EXPECT_EQ(a.editingTextFontSize, 48);
    editor.cancelTextEditing();
    toolbar->currentTextFontSizeIndex = -1;
    editor.startInlineEditing({200, 100}, std::nullopt);
    EXPECT_EQ(a.editingTextFontSize, 14);
    editor.cancelTextEditing();
}

TEST_F(AnnotationEditorTest, EditingMendsKeepHistoryWhole) {
    tool(DrawMode::text());
    addText({200, 200}, "gone");
    // Emptying an existing text and pressing Return removes it as one undoable step.
    tool(DrawMode::hand());
    click({200, 200});
    const RectL icon = TextAnnotation::editIconRect(a.textAnnotations[0].boundingRect(metrics));
    editor.toolMouseDown({icon.x + 11, icon.y + 11});
    for (int i = 0; i < 4; ++i) editor.handleKeyDown(key(Key::deleteKey));
    editor.handleKeyDown(key(Key::returnKey));
    EXPECT_TRUE(a.textAnnotations.empty());
    EXPECT_TRUE(a.zOrder.empty());
    editor.undo();
    ASSERT_EQ(a.textAnnotations.size(), 1u);
    EXPECT_EQ(a.textAnnotations[0].text, "gone");

    // A cancelled or empty edit leaves the redo history as it was.
    editor.undo();
    ASSERT_TRUE(toolbar->canRedo);
    const auto redo = a.redoStack.size();
    tool(DrawMode::text());
    click({400, 100});
    editor.handleKeyDown(key(Key::escapeKey));
    EXPECT_EQ(a.redoStack.size(), redo);
    EXPECT_TRUE(toolbar->canRedo);
    click({400, 100});
    type("   ");
    editor.handleKeyDown(key(Key::returnKey));
    EXPECT_EQ(a.redoStack.size(), redo);
    editor.redo();
    EXPECT_EQ(a.textAnnotations.size(), 1u);
    // A kept text is a change: the redo history goes.
    editor.undo();
    addText({400, 100}, "new");
    EXPECT_TRUE(a.redoStack.empty());
}

TEST_F(AnnotationEditorTest, TextStaysInTheFrameAndTheCaretBlinks) {
    host.frame = RectL(-3, -3, 106, 106); // inner (0, 0, 100, 100)
    // 200 wide: its left edge on the area's left edge, whatever the point.
    EXPECT_EQ(editor.clampTextPosition({90, 50}, std::string(20, 'w'), 10).x, 100);
    EXPECT_EQ(editor.clampTextPosition({0, 0}, "", 20), (PointD{5, 12})) << "empty measures as W";
    tool(DrawMode::text());
    click({50, 50});
    const int before = host.redraws;
    EXPECT_TRUE(a.cursorVisible);
    scheduler.advance(0.5);
    EXPECT_FALSE(a.cursorVisible);
    scheduler.advance(0.5);
    EXPECT_TRUE(a.cursorVisible);
    EXPECT_EQ(host.redraws, before + 2);
    editor.handleKeyDown(key(Key::escapeKey));
    scheduler.advance(2);
    EXPECT_EQ(scheduler.pendingCount(), 0u) << "no caret timer after the edit";
}

// While a text is typed it stands where its commit will put it, its box inside the frame too.
TEST_F(AnnotationEditorTest, TheTextBeingTypedLiesWhereItWillStay) {
    const RectL inner(0, 0, 500, 400);
    auto inside = [&](const RectL& r) {
        return r.minX() >= inner.minX() && r.minY() >= inner.minY() && r.maxX() <= inner.maxX() && r.maxY() <= inner.maxY();
    };
    auto holds = [](const RectL& box, const RectL& r) {
        return box.minX() <= r.minX() && box.minY() <= r.minY() && box.maxX() >= r.maxX() && box.maxY() >= r.maxY();
    };
    tool(DrawMode::text());
    for (const PointD at : {PointD{2, 398}, PointD{499, 1}}) {
        click(at);
        EXPECT_TRUE(inside(editor.editingLayout().frameBox)) << "the empty box at " << at.x;
        type("Hello there");
        const EditingTextLayout shown = editor.editingLayout();
        EXPECT_TRUE(inside(shown.textBox)) << at.x;
        EXPECT_TRUE(inside(shown.frameBox)) << at.x;
        EXPECT_TRUE(holds(shown.frameBox, shown.textBox)) << at.x;
        editor.handleKeyDown(key(Key::returnKey));
        ASSERT_FALSE(a.textAnnotations.empty());
        EXPECT_EQ(a.textAnnotations.back().boundingRect(metrics), shown.textBox) << "committed where it was typed, at " << at.x;
    }
}

// ---- Keys ----

TEST_F(AnnotationEditorTest, KeysWhileEditing) {
    tool(DrawMode::text());
    click({200, 200});
    struct Row {
        Key key;
        bool consumed;
        std::string content;
    };
    Key superA = typed("a");
    superA.control = true;
    Key home = key(-1);
    home.function = true;
    Key copy = typed("c");
    copy.command = true;
    copy.charactersIgnoringModifiers = "c";
    const Row rows[] = {
        {typed("a"), true, "a"},
        {key(Key::returnKey, true), true, "a\n"},
        {typed("b"), true, "a\nb"},
        {superA, true, "a\nb"},
        {home, true, "a\nb"},
        {typed("\xEF\x9C\x80"), true, "a\nb"},         // U+F700
        {typed("\xF0\x9F\x98\x80"), true, "a\nb"},     // an emoji
        {typed("\t\x7F\xE2\x80\x8B"), true, "a\nb"},   // control and format characters
        {typed("\xC3\xBC"), true, "a\nb\xC3\xBC"},
        {copy, false, "a\nb\xC3\xBC"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(editor.handleKeyDown(row.key), row.consumed) << row.content;
        EXPECT_EQ(a.editingTextContent, row.content);
    }
    // Ctrl+Z while editing is the toolbar's undo.
    EXPECT_TRUE(editor.handleKeyDown(commandZ(false)));
    EXPECT_TRUE(toolbar->canRedo);
}

TEST_F(AnnotationEditorTest, KeysOnTheSelection) {
    // Nothing selected: arrows, Delete and Ctrl+Z with empty stacks pass on.
    for (const Key& k : {key(Key::leftArrow), key(Key::deleteKey), commandZ(false), commandZ(true)})
        EXPECT_FALSE(editor.handleKeyDown(k));

    host.frame = RectL(-3, -3, 106, 106);
    tool(DrawMode::number());
    click({80, 50});
    tool(DrawMode::hand());
    click({80, 50});
    EXPECT_TRUE(editor.handleKeyDown(key(Key::rightArrow, true)));
    EXPECT_EQ(a.numberAnnotations[0].position, (PointD{90, 50}));
    editor.handleKeyDown(key(Key::rightArrow, true));
    EXPECT_EQ(a.numberAnnotations[0].position, (PointD{100, 50})) << "stops at the inner edge";
    EXPECT_TRUE(editor.handleKeyDown(commandZ(false)));
    EXPECT_TRUE(editor.handleKeyDown(commandZ(false)));
    EXPECT_EQ(a.numberAnnotations[0].position, (PointD{80, 50}));
    EXPECT_TRUE(editor.handleKeyDown(commandZ(true)));
    EXPECT_EQ(a.numberAnnotations[0].position, (PointD{90, 50}));

    // Paths move by whole points, without a clamp; Delete removes the selection.
    tool(DrawMode::line(false));
    stroke({{10, 10}, {90, 10}});
    tool(DrawMode::hand());
    click({50, 10});
    for (int i = 0; i < 20; ++i) editor.handleKeyDown(key(Key::downArrow));
    EXPECT_EQ(path(0).bounds(), RectL(10, -10, 80, 0));
    const Key nudgeWithCtrl = key(Key::upArrow, false, true);
    EXPECT_FALSE(editor.handleKeyDown(nudgeWithCtrl));
    EXPECT_TRUE(editor.handleKeyDown(key(Key::deleteKey)));
    EXPECT_TRUE(a.drawingPaths.empty());
}

TEST_F(AnnotationEditorTest, RightClickSelectsAndEnablesTheMenu) {
    // No tool, or outside the inner frame: passed on.
    EXPECT_TRUE(editor.rightMouseDown({50, 50}).passOn);
    tool(DrawMode::freehand());
    EXPECT_TRUE(editor.rightMouseDown({-1, 50}).passOn);

    addText({150, 100}, "T");
    tool(DrawMode::freehand());
    toolbar->currentStrokeWidthIndex = 2;
    stroke({{10, 100}, {300, 100}});
    a.drawingPaths[0].strokeWidth = 3; // between 2 and 4: the lower index
    tool(DrawMode::number());
    click({150, 130});
    tool(DrawMode::freehand());
    const auto front = editor.rightMouseDown({150, 130});
    ASSERT_TRUE(front.menu);
    EXPECT_FALSE(front.menu->bringToFront);
    EXPECT_TRUE(front.menu->sendToBack);
    EXPECT_TRUE(toolbar->drawingManager.isNumberAnnotationSelected);
    const auto back = editor.rightMouseDown({30, 100});
    ASSERT_TRUE(back.menu);
    EXPECT_TRUE(back.menu->bringToFront);
    EXPECT_FALSE(back.menu->sendToBack);
    EXPECT_EQ(toolbar->currentStrokeWidthIndex, 1);
    EXPECT_FALSE(a.selectedNumberAnnotationId);
    editor.bringSelectedAnnotationToFront();
    EXPECT_EQ(a.zOrder.back().kind, K::drawingPath);
    // Empty spot: nothing selected, the user's choices shown, no menu.
    const auto empty = editor.rightMouseDown({400, 350});
    EXPECT_FALSE(empty.passOn);
    EXPECT_FALSE(empty.menu);
    EXPECT_FALSE(a.selectedDrawingPathId);
    EXPECT_EQ(toolbar->currentStrokeWidthIndex, host.strokeIndex);
}

} // namespace
