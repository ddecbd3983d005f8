// The drawings over the frame keep their place in it whatever moves the frame or changes its size:
// a drag of a corner, a resize from a corner with Alt, the popup's position grid and typed size,
// a display going away, fitting the frame to the active window and the frame-opacity control; the
// live drawings, the states undo and redo bring back, and a text being typed. Offscreen, through
// the application state, its frame overlay and the popup's actions. And the toolbar's undo button
// shows what the current frame view can undo.
#include "ui/views/FrameHarness.h"

#include "app/AppSessionActions.h"
#include "app/ShellParts.h"
#include "controllers/MenuBarActions.h"
#include "platform/ui/X11Windows.h"
#include "services/toolbar/Toolbar.h"
#include "state/SessionHarness.h"
#include "support/FakeDesktopWindows.h"
#include "ui/views/FrameView.h"
#include "ui/windows/DisplayIDIndicator.h"
#include "ui/windows/FrameOverlay.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

using namespace orvessa;
using namespace orvessa::test;

namespace {

// The frame on the right display (1920 x 1080), 16:9.
const RectL kRightFrame(400, 200, 800, 450);

// Where a point of one frame lies in another: at the same fractions of it.
PointD placedIn(PointD p, const RectL& from, const RectL& to) {
    return {to.x + (p.x - from.x) / from.width * to.width, to.y + (p.y - from.y) / from.height * to.height};
}

class DrawingsFollowTheFrame : public testing::Test {
protected:
    void SetUp() override {
        x11::setCompositorActiveForTesting(true);
        h.make = [this](DefaultsStore& store, DisplayList& list, NotificationCenter& notifications) {
            AppStateServices services = h.startupServices();
            services.parts = &h.parts;
            services.desktop = &desktop;
            services.makeCaptureController = [this](DisplayList& d) { return std::make_shared<RecordingController>(d, log); };
            return std::make_unique<AppState>(store, list, notifications, std::move(services));
        };
        h.launch();
        h.store->setBool("FrameHintShown", true);
        s().selectedDisplay = 3;
        s().selectedAspectRatio = *AspectRatio::preset("16:9");
        s().frameRect = kRightFrame;
        s().showFrame = true;
        s().createFrameOverlay();
        actions = std::make_unique<AppSessionActions>(
            AppSessionActions::Environment{s(), *h.permissions, h.parts, shellParts, badge, {}, {}, {}, {}});
    }
    void TearDown() override {
        if (s().isMirroring.get()) s().stopCapture();
        x11::setCompositorActiveForTesting(std::nullopt);
    }

    AppState& s() { return *h.state; }
    FrameView& view() { return *h.parts.frameOverlay()->frameView(); }
    AnnotationEditor& editor() { return view().annotationEditor(); }
    FrameAnnotations& a() { return view().annotations(); }
    RectL frame() { return view().calculateFrameRect(); }

    // A freehand stroke across the frame's inside, from and to fractions of the frame; its id.
    Uuid stroke(PointD from, PointD to) {
        const RectL f = frame();
        auto at = [&](PointD q) { return PointD{f.x + q.x * f.width, f.y + q.y * f.height}; };
        s().toolbar->drawingManager.currentDrawMode = DrawMode::freehand();
        editor().toolMouseDown(at(from));
        editor().annotationMouseDragged(at({(from.x + to.x) / 2, (from.y + to.y) / 2}), false);
        editor().annotationMouseUp(at(to));
        const Uuid id = a().drawingPaths.back().id;
        outlines[id] = *a().drawingPaths.back().path;
        return id;
    }
    const DrawingPath* path(const Uuid& id) {
        for (const DrawingPath& p : a().drawingPaths)
            if (p.id == id) return &p;
        return nullptr;
    }
    // Whether the stroke is drawn, every point where its place in `from` puts it in `to`.
    void expectStrokeIn(const Uuid& id, const RectL& from, const RectL& to, const std::string& what) {
        const DrawingPath* p = path(id);
        ASSERT_TRUE(p) << what;
        const auto& now = p->path->elements();
        const AnnotationPath expected = outlines.at(id).mapped([&](PointD q) { return placedIn(q, from, to); });
        ASSERT_EQ(now.size(), expected.elements().size()) << what;
        for (std::size_t i = 0; i < now.size(); ++i)
            for (std::size_t k = 0; k < 3; ++k) {
                EXPECT_NEAR(now[i].points[k].x, expected.elements()[i].points[k].x, 1e-6) << what << ", element " << i;
                EXPECT_NEAR(now[i].points[k].y, expected.elements()[i].points[k].y, 1e-6) << what << ", element " << i;
            }
    }

    FrameHarness h{twoDisplays()};
    FakeDesktopWindows desktop;
    CallLog log;
    ShellParts shellParts;
    DisplayIDIndicator badge; // never shown here
    std::unique_ptr<AppSessionActions> actions;
    std::map<Uuid, AnnotationPath> outlines; // as drawn
};

// The ways the frame moves or changes size while its drawings are kept.
enum class FrameMove { drag, altResize, positionGrid, typedWidth, displayGone, fitToWindow, opacity };
// What is drawn when it moves: two strokes; the second undone before the move and redone after;
// the second undone after the move; a text being typed.
enum class Drawn { live, redoneAfter, undoneAfter, typedText };

std::string caseName(FrameMove move) {
    switch (move) {
    case FrameMove::drag: return "ACornerDragged";
    case FrameMove::altResize: return "ACornerDraggedWithAlt";
    case FrameMove::positionGrid: return "ThePositionGrid";
    case FrameMove::typedWidth: return "ATypedWidth";
    case FrameMove::displayGone: return "ItsDisplayGone";
    case FrameMove::fitToWindow: return "FittedToTheActiveWindow";
    case FrameMove::opacity: return "TheFramesOpacity";
    }
    return {};
}
std::string caseName(Drawn drawings) {
    switch (drawings) {
    case Drawn::live: return "TwoStrokes";
    case Drawn::redoneAfter: return "RedoneAfter";
    case Drawn::undoneAfter: return "UndoneAfter";
    case Drawn::typedText: return "ATextBeingTyped";
    }
    return {};
}

AnnotationKey returnPressed() {
    AnnotationKey key;
    key.keyCode = AnnotationKey::returnKey;
    return key;
}

class EveryMove : public DrawingsFollowTheFrame, public testing::WithParamInterface<std::tuple<FrameMove, Drawn>> {
protected:
    void move(FrameMove how) {
        switch (how) {
        case FrameMove::drag: {
            FrameGesture& g = view().frameGesture();
            g.press({kRightFrame.minX() - 5, kRightFrame.maxY() + 5}, FrameEdge::topLeft, false);
            g.drag({kRightFrame.minX() + 95, kRightFrame.maxY() - 45});
            g.release({kRightFrame.minX() + 95, kRightFrame.maxY() - 45}, frame());
            break;
        }
        case FrameMove::altResize: {
            FrameGesture& g = view().frameGesture();
            g.press({kRightFrame.maxX() - 5, kRightFrame.minY() - 5}, FrameEdge::bottomRight, true);
            g.drag({kRightFrame.maxX() + 155, kRightFrame.minY() - 95});
            g.release({kRightFrame.maxX() + 155, kRightFrame.minY() - 95}, frame());
            break;
        }
        case FrameMove::positionGrid: MenuBarActions::applyPositionToFrame(0, s(), *actions); break;
        case FrameMove::typedWidth: MenuBarActions::handleDimensionChange("600", true, s(), *actions); break;
        case FrameMove::displayGone: h.displays.set({{twoDisplays().displays[0]}, 1, 1.0}); break;
        case FrameMove::fitToWindow:
            desktop.windows = std::vector<WindowInfo>{desktopWindow(5, RectG(1640, 100, 1000, 600), "editor", 4242, "Doc")};
            s().snapFrameToActiveWindow();
            break;
        case FrameMove::opacity: MenuBarActions::updateOpacity(0.5, s(), *actions); break;
        }
    }
};

using FM = FrameMove;
INSTANTIATE_TEST_SUITE_P(Table, EveryMove,
                         testing::Combine(testing::Values(FM::drag, FM::altResize, FM::positionGrid, FM::typedWidth,
                                                          FM::displayGone, FM::fitToWindow, FM::opacity),
                                          testing::Values(Drawn::live, Drawn::redoneAfter, Drawn::undoneAfter, Drawn::typedText)),
                         [](const auto& info) {
                             return caseName(std::get<0>(info.param)) + "_" + caseName(std::get<1>(info.param));
                         });

} // namespace

TEST_P(EveryMove, KeepsTheDrawingsInTheirPlaceInTheFrame) {
    const auto [how, drawings] = GetParam();
    const Uuid first = stroke({0.2, 0.2}, {0.4, 0.6});
    const Uuid second = stroke({0.6, 0.3}, {0.8, 0.7});
    const RectL from = frame();
    const PointD textAt{from.x + 0.5 * from.width, from.y + 0.8 * from.height};
    if (drawings == Drawn::redoneAfter) editor().undo();
    if (drawings == Drawn::typedText) {
        s().toolbar->drawingManager.currentDrawMode = DrawMode::text();
        editor().toolMouseDown(textAt);
        editor().annotationMouseUp(textAt);
        editor().insertTypedText("Hi");
        ASSERT_TRUE(a().isEditingText);
    }

    move(how);
    const RectL to = frame();
    if (how == FrameMove::opacity) EXPECT_EQ(to, from);
    else ASSERT_NE(to, from) << "the frame did not move";

    switch (drawings) {
    case Drawn::live:
        expectStrokeIn(first, from, to, "the first");
        expectStrokeIn(second, from, to, "the second");
        break;
    case Drawn::redoneAfter:
        EXPECT_FALSE(path(second));
        editor().redo();
        expectStrokeIn(first, from, to, "the first");
        expectStrokeIn(second, from, to, "the second, redone");
        break;
    case Drawn::undoneAfter:
        editor().undo();
        expectStrokeIn(first, from, to, "the first, the second undone");
        EXPECT_FALSE(path(second));
        editor().redo();
        expectStrokeIn(second, from, to, "the second, redone");
        break;
    case Drawn::typedText: {
        const PointD expected = placedIn(textAt, from, to);
        // A rebuild of the overlay commits the text; a drag leaves it open until Return.
        if (a().isEditingText) {
            EXPECT_NEAR(a().editingTextPosition.x, expected.x, 1e-6);
            EXPECT_NEAR(a().editingTextPosition.y, expected.y, 1e-6);
            editor().handleKeyDown(returnPressed());
        }
        ASSERT_EQ(a().textAnnotations.size(), 1u);
        EXPECT_EQ(a().textAnnotations[0].text, "Hi");
        EXPECT_NEAR(a().textAnnotations[0].position.x, expected.x, 1e-6);
        EXPECT_NEAR(a().textAnnotations[0].position.y, expected.y, 1e-6);
        editor().undo();
        EXPECT_TRUE(a().textAnnotations.empty()) << "the text is one step";
        expectStrokeIn(second, from, to, "the second, under the text");
        break;
    }
    }
}

// The frame put elsewhere while a drag of it is still under way (as the window followed or a
// display change may do): the text being typed, committed by the overlay's rebuild, lies where it
// stood in the frame.
TEST_F(DrawingsFollowTheFrame, ATextCommittedWhileTheFrameIsDraggedLiesInItsPlaceInTheFrame) {
    s().toolbar->drawingManager.currentDrawMode = DrawMode::text();
    const PointD textAt{kRightFrame.x + 0.5 * kRightFrame.width, kRightFrame.y + 0.8 * kRightFrame.height};
    editor().toolMouseDown(textAt);
    editor().annotationMouseUp(textAt);
    editor().insertTypedText("Hi");
    FrameGesture& g = view().frameGesture();
    g.press({kRightFrame.minX() - 5, kRightFrame.maxY() + 5}, FrameEdge::topLeft, false);
    g.drag({kRightFrame.minX() + 45, kRightFrame.maxY() - 15});

    MenuBarActions::applyPositionToFrame(8, s(), *actions);
    const RectL to = frame();
    ASSERT_EQ(to.maxX(), 1920);
    ASSERT_EQ(a().textAnnotations.size(), 1u);
    const PointD expected = placedIn(textAt, kRightFrame, to);
    EXPECT_NEAR(a().textAnnotations[0].position.x, expected.x, 1e-6);
    EXPECT_NEAR(a().textAnnotations[0].position.y, expected.y, 1e-6);
}

// The toolbar outlives the frame views: its undo and redo buttons show what the current one holds.
TEST_F(DrawingsFollowTheFrame, UndoIsLitOnlyWhenTheFrameHasSomethingToUndo) {
    s().showFrame = false;
    s().toggleFrame();
    s().startCapture();
    ASSERT_TRUE(s().isMirroring.get());
    stroke({0.2, 0.2}, {0.4, 0.6});
    stroke({0.6, 0.3}, {0.8, 0.7});
    editor().undo();
    ASSERT_TRUE(s().toolbar->canUndo && s().toolbar->canRedo);

    s().stopCapture();
    ASSERT_FALSE(h.parts.frameOverlay()) << "without the frame shown, the overlay goes with the run";
    s().startCapture();
    ASSERT_TRUE(a().drawingPaths.empty());
    EXPECT_FALSE(s().toolbar->canUndo);
    EXPECT_FALSE(s().toolbar->canRedo);

    // Kept through a rebuild, the history stays undoable.
    stroke({0.2, 0.2}, {0.4, 0.6});
    s().createFrameOverlay();
    EXPECT_TRUE(s().toolbar->canUndo);
    EXPECT_FALSE(s().toolbar->canRedo);
}
