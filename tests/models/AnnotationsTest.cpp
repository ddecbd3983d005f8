// The annotation records, their measuring and drawing geometry, the painting order and the drawing
// state a rebuilt overlay takes over; texts measured with fixed metrics.
#include "models/FrameAnnotations.h"
#include "support/FixedTextMetrics.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvessa;

namespace {

const test::FixedTextMetrics metrics;

AnnotationElement element(AnnotationElement::Kind kind, const Uuid& id) { return {kind, id}; }

} // namespace

TEST(Annotations, MeasuringText) {
    const TextMeasurement empty = TextAnnotation::measureText("", 20, metrics);
    EXPECT_EQ(empty.lines, std::vector<std::string>{""});
    EXPECT_EQ(empty.maxLineWidth, 0);
    EXPECT_EQ(empty.totalHeight, 24);
    EXPECT_EQ(empty.lineHeight, 24);

    const TextMeasurement three = TextAnnotation::measureText("ab\n\nxyz", 10, metrics);
    EXPECT_EQ(three.lines, (std::vector<std::string>{"ab", "", "xyz"}));
    EXPECT_EQ(three.lineWidths, (std::vector<double>{20, 0, 30}));
    EXPECT_EQ(three.maxLineWidth, 30);
    EXPECT_EQ(three.totalHeight, 36);
    EXPECT_EQ(TextAnnotation::measureText("a\n", 10, metrics).lines.size(), 2u) << "a trailing line feed adds a line";

    // Lines centred on the position, the top one under the block's top edge; an empty one keeps its place.
    TextAnnotation text;
    text.text = "ab\n\nxyz";
    text.fontSize = 10;
    text.position = {100, 200};
    const RectL block = text.boundingRect(metrics);
    EXPECT_EQ(block, RectL(85, 182, 30, 36));
    const auto lines = textLineRects(three, block, 100);
    EXPECT_EQ(lines[0], RectL(90, 206, 20, 12));
    EXPECT_TRUE(lines[1].isEmpty());
    EXPECT_EQ(lines[2], RectL(85, 182, 30, 12));
    EXPECT_EQ(TextAnnotation::editIconRect(block), RectL(104, 207, 22, 22));
    EXPECT_TRUE(text.contains({82, 200}, 4, metrics));
    EXPECT_FALSE(text.contains({80, 200}, 4, metrics));
}

TEST(Annotations, RecordsAreTheSameByTheirId) {
    TextAnnotation a, b;
    b.id = a.id;
    b.text = "changed";
    EXPECT_EQ(a, b);
    TextAnnotation c = a;
    c.id = Uuid::random();
    EXPECT_NE(a, c);
    NumberAnnotation one, two;
    EXPECT_NE(one, two);
    two.id = one.id;
    two.number = 9;
    EXPECT_EQ(one, two);
    // A badge of 36 shows its digits at 25.2, bold, of equal width, white.
    const TextAttributes digits = NumberAnnotation::numberTextAttributes(0.7 * 36);
    EXPECT_NEAR(digits.fontSize, 25.2, 1e-12);
    EXPECT_EQ(digits.weight, TextAttributes::Weight::bold);
    EXPECT_TRUE(digits.monospacedDigits);
    EXPECT_EQ(digits.color, (Color{1, 1, 1, 1}));
}

TEST(Annotations, TheEditingBoxAndTheCaret) {
    // One character at 28: the box is raised to 80 wide, centred on the position.
    const auto one = editingTextLayout("W", 28, {300, 300}, std::nullopt, true, metrics);
    EXPECT_EQ(one.frameBox.x, 260);
    EXPECT_EQ(one.frameBox.width, 80);
    EXPECT_NEAR(one.frameBox.height, 1.2 * 28 + 8, 1e-9);
    // At 14 it is also raised to 30 high.
    const auto small = editingTextLayout("W", 14, {300, 300}, std::nullopt, false, metrics);
    EXPECT_EQ(small.frameBox, RectL(260, 285, 80, 30));
    EXPECT_FALSE(small.caret);
    // An empty text: the caret stands at position.x + 1 on the only line.
    const auto empty = editingTextLayout("", 20, {300, 300}, std::nullopt, true, metrics);
    ASSERT_TRUE(empty.caret);
    EXPECT_EQ((*empty.caret)[0], (PointD{301, 288 + 2}));
    EXPECT_EQ((*empty.caret)[1], (PointD{301, 288 + 2 + 24 - 4}));
    // After "ab" of "ab\ncd" (caret index 2): the first line, 20 right of its left edge.
    const auto first = editingTextLayout("ab\ncd", 20, {300, 300}, 2, true, metrics);
    EXPECT_EQ((*first.caret)[0].x, 300 - 10 + 20 + 1);
    EXPECT_EQ((*first.caret)[0].y, 324 - 24 + 2);
    // At the start of the second line.
    const auto second = editingTextLayout("ab\ncd", 20, {300, 300}, 3, true, metrics);
    EXPECT_EQ((*second.caret)[0].x, 300 - 10 + 0 + 1);
    EXPECT_EQ((*second.caret)[0].y, 324 - 48 + 2);
}

TEST(Annotations, TheArrowhead) {
    AnnotationPath path;
    path.moveTo({0, 0});
    path.lineTo({100, 0});
    const auto arrow = arrowheadFor(path, 12);
    ASSERT_TRUE(arrow);
    EXPECT_EQ(arrow->headLength, 20) << "1.5 x 12 + 10 capped at 20";
    EXPECT_NEAR(arrow->shaftEnd.x, 86, 1e-9) << "the shaft ends 14 before the tip";
    EXPECT_EQ(arrow->outlineWidth, 6);
    EXPECT_NEAR(arrow->side1.x, 100 - 20 * std::cos(M_PI / 6), 1e-9);
    EXPECT_NEAR(arrow->side1.y, 10, 1e-9);
    EXPECT_NEAR(arrow->side2.y, -10, 1e-9);
    EXPECT_EQ(arrowheadFor(path, 1)->headLength, 11.5);
    EXPECT_EQ(arrowheadFor(path, 1)->outlineWidth, 1);
    AnnotationPath dot;
    dot.moveTo({5, 5});
    EXPECT_FALSE(arrowheadFor(dot, 4)) << "fewer than two elements";
}

TEST(Annotations, PathBoundsFollowTheCurveNotItsControlPoints) {
    AnnotationPath path;
    path.moveTo({0, 0});
    path.curveTo({100, 0}, {0, 100}, {100, 100});
    const RectL bounds = path.bounds();
    EXPECT_EQ(bounds.x, 0);
    EXPECT_EQ(bounds.width, 100);
    EXPECT_NEAR(bounds.height, 75, 1e-9) << "the curve's top is 3/4 of its control points' height";
    EXPECT_EQ(AnnotationPath().bounds(), RectL());
    AnnotationPath line;
    line.moveTo({10, 20});
    line.lineTo({50, 20});
    EXPECT_EQ(line.bounds(), RectL(10, 20, 40, 0));
}

TEST(Annotations, ThePaintingOrder) {
    using Step = FrameAnnotations::DrawStep;
    using Kind = Step::Kind;
    using Element = AnnotationElement::Kind;
    FrameAnnotations a;
    DrawingPath pathA, pathC;
    TextAnnotation textB;
    NumberAnnotation badgeD;
    a.drawingPaths = {pathA, pathC};
    a.textAnnotations = {textB};
    a.numberAnnotations = {badgeD};
    // A, B, C, D with a stroke in progress: A, B, C, the stroke, D.
    a.zOrder = {element(Element::drawingPath, pathA.id), element(Element::text, textB.id),
                element(Element::drawingPath, pathC.id), element(Element::number, badgeD.id)};
    EXPECT_EQ(a.drawingOrder(true, false),
              (std::vector<Step>{{Kind::drawingPath, 0}, {Kind::text, 0}, {Kind::drawingPath, 1}, {Kind::currentStroke}, {Kind::number, 0}}));
    // The same with a text being edited: its overlay directly above the topmost text.
    EXPECT_EQ(a.drawingOrder(true, true),
              (std::vector<Step>{{Kind::drawingPath, 0}, {Kind::text, 0}, {Kind::editingOverlay}, {Kind::drawingPath, 1},
                                 {Kind::currentStroke}, {Kind::number, 0}}));
    // B only, with a stroke and an edit: the stroke first, then B, then the overlay.
    a.zOrder = {element(Element::text, textB.id)};
    EXPECT_EQ(a.drawingOrder(true, true), (std::vector<Step>{{Kind::currentStroke}, {Kind::text, 0}, {Kind::editingOverlay}}));
    // Nothing stored: the stroke, then the overlay.
    a.zOrder.clear();
    EXPECT_EQ(a.drawingOrder(true, true), (std::vector<Step>{{Kind::currentStroke}, {Kind::editingOverlay}}));
    // An entry whose annotation is gone draws nothing.
    a.zOrder = {element(Element::drawingPath, Uuid::random()), element(Element::number, badgeD.id)};
    EXPECT_EQ(a.drawingOrder(false, false), (std::vector<Step>{{Kind::number, 0}}));
}

TEST(Annotations, TheDrawingStateCarriesEveryListItsHistoryAndTheNextBadge) {
    FrameAnnotations before;
    DrawingPath path;
    TextAnnotation text;
    NumberAnnotation badge;
    badge.number = 1;
    before.undoStack = {{}};
    before.textUndoStack = {{}};
    before.numberUndoStack = {{}};
    before.zOrderUndoStack = {{}};
    before.numberRedoStack = {{badge, badge}};
    before.drawingPaths = {path};
    before.textAnnotations = {text};
    before.numberAnnotations = {badge};
    before.zOrder = {element(AnnotationElement::Kind::drawingPath, path.id), element(AnnotationElement::Kind::text, text.id),
                     element(AnnotationElement::Kind::number, badge.id)};
    before.numberCounter = 2;
    before.selectedTextAnnotationId = text.id;

    FrameAnnotations after;
    after.setDrawingState(before.getDrawingState());
    EXPECT_EQ(after.drawingPaths.size(), 1u);
    EXPECT_EQ(after.drawingPaths[0].path, path.path) << "the outline is shared, not copied";
    EXPECT_EQ(after.textAnnotations, before.textAnnotations);
    EXPECT_EQ(after.numberAnnotations, before.numberAnnotations);
    EXPECT_EQ(after.zOrder, before.zOrder);
    EXPECT_EQ(after.numberCounter, 2);
    EXPECT_EQ(after.numberRedoStack.size(), 1u);
    EXPECT_TRUE(after.canUndo());
    EXPECT_TRUE(after.canRedo());
    EXPECT_FALSE(after.selectedTextAnnotationId) << "the selection is not carried";

    after.clearAllDrawing();
    EXPECT_TRUE(after.zOrder.empty());
    EXPECT_FALSE(after.canUndo());
    EXPECT_FALSE(after.canRedo());
    EXPECT_EQ(after.numberCounter, 1);

    // Resetting the frame drops the paths only, the others keep their order.
    before.removeDrawingPaths();
    EXPECT_TRUE(before.drawingPaths.empty());
    EXPECT_EQ(before.zOrder, (std::vector<AnnotationElement>{element(AnnotationElement::Kind::text, text.id),
                                                            element(AnnotationElement::Kind::number, badge.id)}));
    EXPECT_EQ(before.undoStack.size(), 1u) << "the history stays";
}

// What the frame's moves rely on beyond the lists themselves: outlines shared between states stay
// shared, a frame without area places nothing, and the history an edit set aside, the stroke being
// drawn and the text being edited follow too.
TEST(Annotations, PlacedForAnotherFrameEachPointKeepsItsFractionsOfIt) {
    const RectL from(100, 100, 400, 200), to(0, 50, 800, 100);
    AnnotationPath outline;
    outline.moveTo({100, 100});
    outline.curveTo({500, 300}, {200, 150}, {300, 250});
    DrawingPath path;
    path.path = std::make_shared<AnnotationPath>(outline);
    path.strokeWidth = 6;
    FrameAnnotations a;
    a.frame = from;
    a.drawingPaths = {path};
    a.undoStack = {{}, {path}};
    a.redoSetAside = FrameAnnotations::RedoHistory{{{path}}, {{TextAnnotation{Uuid::random(), "t", {300, 200}, 20, {}}}}, {}, {}};
    a.textAnnotations = {TextAnnotation{Uuid::random(), "Hi", {300, 150}, 28, {}}};
    a.numberAnnotations = {NumberAnnotation{Uuid::random(), 1, {500, 300}, 36, {}}};
    a.currentDrawingPath = outline;
    a.shapeStartPoint = PointD{100, 300};
    a.editingTextPosition = {200, 200};

    a.placeInFrame(RectL(5, 5, 0, 0));
    EXPECT_EQ(a.frame, from) << "nowhere to place them";
    EXPECT_EQ(a.drawingPaths[0].path, path.path);

    a.placeInFrame(to);
    EXPECT_EQ(a.frame, to);
    const auto& placed = a.drawingPaths[0].path->elements();
    EXPECT_EQ(placed[0].points[0], (PointD{0, 50}));
    EXPECT_EQ(placed[1].points[0], (PointD{200, 75})) << "control points too";
    EXPECT_EQ(placed[1].points[2], (PointD{800, 150}));
    EXPECT_EQ(a.drawingPaths[0].strokeWidth, 6) << "sizes stay";
    EXPECT_EQ(a.undoStack[1][0].path, a.drawingPaths[0].path) << "one placed outline for the live list and its snapshot";
    EXPECT_EQ(a.redoSetAside->paths[0][0].path, a.drawingPaths[0].path);
    EXPECT_EQ(a.redoSetAside->texts[0][0].position, (PointD{400, 100}));
    EXPECT_EQ(a.textAnnotations[0].position, (PointD{400, 75}));
    EXPECT_EQ(a.textAnnotations[0].fontSize, 28);
    EXPECT_EQ(a.numberAnnotations[0].position, (PointD{800, 150}));
    EXPECT_EQ(a.currentDrawingPath->elements()[1].points[2], (PointD{800, 150}));
    EXPECT_EQ(a.shapeStartPoint, (PointD{0, 150}));
    EXPECT_EQ(a.editingTextPosition, (PointD{200, 100}));
    EXPECT_EQ(*path.path, outline) << "the outline placed before is left as it was";

    // A state taken over keeps the frame it was placed for until it is placed anew.
    FrameAnnotations next;
    next.frame = from;
    next.setDrawingState(a.getDrawingState());
    EXPECT_EQ(next.frame, to);
    next.placeInFrame(from);
    EXPECT_EQ(next.drawingPaths[0].path->elements()[1].points[2], (PointD{500, 300}));
}
