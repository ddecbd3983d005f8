// What the toolbar's actions do in an offscreen frame view: the size menus and their tables, the
// stroke width and colour of a selection, clear and clear all, the pointers with the one hide and
// show of the pointer (a recording stands in for the X server's), pausing, rotating the bar, and
// the two resets the application calls.
#include "FrameHarness.h"
#include "RecordingCursors.h"

#include "platform/ui/X11Windows.h"
#include "services/toolbar/Toolbar.h"
#include "services/toolbar/ToolbarTimer.h"
#include "ui/views/FrameView.h"

#include <gtest/gtest.h>

using namespace orvessa;
using namespace orvessa::test;

namespace {

const RectL kToolbarFrame(200, 100, 800, 600);

class FrameToolbarActionsTest : public testing::Test {
protected:
    void SetUp() override {
        Cursors::setBackendForTesting(&cursors);
        x11::setCompositorActiveForTesting(true);
        h.launch();
        s().frameRect = kToolbarFrame;
        view = std::make_unique<FrameView>(Color{0, 0, 1, 1}, kDisplay, *AspectRatio::preset("16:9"), Color{0, 0, 0, 0.4}, s(), 1,
                                           kToolbarFrame, nullptr, toolbar, h.viewParts);
        h.scheduler.runPending();
        h.viewParts.take();
    }
    void TearDown() override {
        view.reset();
        x11::setCompositorActiveForTesting(std::nullopt);
        Cursors::setBackendForTesting(nullptr);
    }
    AppState& s() { return *h.state; }
    FrameAnnotations& a() { return view->annotations(); }
    void act(const ToolbarAction& action) { view->handleToolbarAction(action); }
    void act(ToolbarAction::Kind kind) { view->handleToolbarAction(ToolbarAction(kind)); }
    // What the view asked of the magnifier since the last look.
    std::vector<std::string> zoomCalls() {
        std::vector<std::string> calls;
        for (const std::string& entry : h.viewParts.take())
            if (entry.rfind("zoom.", 0) == 0) calls.push_back(entry);
        return calls;
    }
    // The size menu's animation run to its end.
    void settleMenus() { h.scheduler.advance(1.0); }

    DrawingPath& addPath(double width = 2) {
        DrawingPath path;
        path.strokeWidth = width;
        a().drawingPaths.push_back(path);
        a().zOrder.push_back({AnnotationElement::Kind::drawingPath, path.id});
        return a().drawingPaths.back();
    }
    TextAnnotation& addText() {
        TextAnnotation text;
        text.text = "hi";
        text.position = {500, 400};
        a().textAnnotations.push_back(text);
        a().zOrder.push_back({AnnotationElement::Kind::text, text.id});
        return a().textAnnotations.back();
    }
    NumberAnnotation& addBadge() {
        NumberAnnotation badge;
        badge.number = a().numberCounter++;
        badge.position = {300, 300};
        a().numberAnnotations.push_back(badge);
        a().zOrder.push_back({AnnotationElement::Kind::number, badge.id});
        return a().numberAnnotations.back();
    }

    FrameHarness h;
    RecordingCursors cursors;
    std::shared_ptr<Toolbar> toolbar = Toolbar::create();
    std::unique_ptr<FrameView> view;
};

} // namespace

TEST_F(FrameToolbarActionsTest, SizeMenuEntriesSetThePointerFromTheirTablesAndKeepTheMenuOpen) {
    struct Case {
        ToolbarAction action;
        const char* applied; // nothing for an index outside the menu
        int Toolbar::*index;
    };
    const Case cases[] = {
        {ToolbarAction::selectSpotlightSize(3), "spotlight.radius(200)", &Toolbar::currentSpotlightSizeIndex},
        {ToolbarAction::selectSpotlightSize(0), "spotlight.radius(50)", &Toolbar::currentSpotlightSizeIndex},
        {ToolbarAction::selectLaserSize(4), "laser.size(25)", &Toolbar::currentLaserSizeIndex},
        {ToolbarAction::selectZoomSize(0), "zoom.level(15/10)", &Toolbar::currentZoomSizeIndex},
        {ToolbarAction::selectZoomSize(4), "zoom.level(50/10)", &Toolbar::currentZoomSizeIndex},
        {ToolbarAction::selectLaserSize(5), nullptr, &Toolbar::currentLaserSizeIndex},
        {ToolbarAction::selectSpotlightSize(-1), nullptr, &Toolbar::currentSpotlightSizeIndex},
        {ToolbarAction::selectZoomSize(7), nullptr, &Toolbar::currentZoomSizeIndex},
    };
    toolbar->isSpotlightSizeMenuExpanded = true;
    for (const Case& c : cases) {
        const int before = (*toolbar).*c.index;
        act(c.action);
        const auto log = h.viewParts.take();
        if (c.applied) {
            EXPECT_EQ(log, std::vector<std::string>{c.applied});
            EXPECT_EQ((*toolbar).*c.index, c.action.sizeIndex());
        } else {
            EXPECT_TRUE(log.empty()) << "index " << c.action.sizeIndex();
            EXPECT_EQ((*toolbar).*c.index, before) << "index " << c.action.sizeIndex();
        }
        EXPECT_TRUE(toolbar->isSpotlightSizeMenuExpanded);
    }
}

TEST_F(FrameToolbarActionsTest, AStrokeWidthResizesTheSelectedPathAsOneStepAndClosesItsMenu) {
    toolbar->drawingManager.currentDrawMode = DrawMode::hand();
    addPath(2);
    const DrawingPath& selected = addPath(2);
    a().selectedDrawingPathId = selected.id;
    toolbar->isStrokeWidthMenuExpanded = true;
    act(ToolbarAction::selectStrokeWidth(2));
    EXPECT_EQ(a().drawingPaths[1].strokeWidth, 4);
    EXPECT_EQ(a().drawingPaths[0].strokeWidth, 2) << "only the selected one";
    EXPECT_EQ(a().undoStack.size(), 1u);
    EXPECT_FALSE(toolbar->isStrokeWidthMenuExpanded);
    EXPECT_EQ(toolbar->currentStrokeWidthIndex, 2);
    EXPECT_EQ(s().strokeWidth.get(), 2);

    // Undone, the path is as it was and stays selected by its id: the next width lands on it again.
    act(ToolbarAction::Kind::undo);
    EXPECT_EQ(a().drawingPaths[1].strokeWidth, 2);
    act(ToolbarAction::selectStrokeWidth(4));
    EXPECT_EQ(a().drawingPaths[1].strokeWidth, 12);
    EXPECT_EQ(a().drawingPaths[0].strokeWidth, 2);
    // Outside the table nothing changes.
    act(ToolbarAction::selectStrokeWidth(9));
    EXPECT_EQ(toolbar->currentStrokeWidthIndex, 4);
    EXPECT_EQ(a().undoStack.size(), 1u);
}

TEST_F(FrameToolbarActionsTest, AColourRecoloursEachSelectedAnnotationAsItsOwnStep) {
    const Color green{0, 1, 0, 1};
    toolbar->drawingManager.currentDrawMode = DrawMode::hand();
    toolbar->drawingManager.isColorMode = true;
    a().selectedDrawingPathId = addPath().id;
    a().selectedTextAnnotationId = addText().id;
    act(ToolbarAction::selectColor(green));
    EXPECT_EQ(a().drawingPaths[0].color, green);
    EXPECT_EQ(a().textAnnotations[0].color, green);
    EXPECT_EQ(s().drawingColor.get(), green);
    EXPECT_EQ(toolbar->currentColor(), green);
    EXPECT_FALSE(toolbar->isColorMode());
    EXPECT_EQ(a().undoStack.size(), 2u) << "two snapshots";
    act(ToolbarAction::Kind::undo);
    act(ToolbarAction::Kind::undo);
    EXPECT_NE(a().drawingPaths[0].color, green);
    EXPECT_NE(a().textAnnotations[0].color, green);

    // Without the hand, only the drawing colour changes.
    toolbar->drawingManager.currentDrawMode = DrawMode::freehand();
    const Color blue{0, 0, 1, 1};
    act(ToolbarAction::selectColor(blue));
    EXPECT_EQ(s().drawingColor.get(), blue);
    EXPECT_NE(a().drawingPaths[0].color, blue);
}

TEST_F(FrameToolbarActionsTest, ClearTakesTheSelectionOrEverythingAsOneStepThatUndoBringsBack) {
    act(ToolbarAction::Kind::clear);
    EXPECT_FALSE(a().canUndo()) << "an empty view takes no snapshot";

    addPath();
    addText();
    addBadge();
    const NumberAnnotation& second = addBadge();
    a().selectedNumberAnnotationId = second.id;
    act(ToolbarAction::Kind::clear);
    EXPECT_EQ(a().numberAnnotations.size(), 1u) << "only the selected badge";
    EXPECT_EQ(a().drawingPaths.size(), 1u);

    act(ToolbarAction::Kind::clear);
    EXPECT_TRUE(a().drawingPaths.empty());
    EXPECT_TRUE(a().textAnnotations.empty());
    EXPECT_TRUE(a().numberAnnotations.empty());
    EXPECT_TRUE(a().zOrder.empty());
    EXPECT_EQ(a().numberCounter, 1);
    act(ToolbarAction::Kind::undo);
    EXPECT_EQ(a().drawingPaths.size(), 1u);
    EXPECT_EQ(a().textAnnotations.size(), 1u);
    EXPECT_EQ(a().numberAnnotations.size(), 1u);
}

TEST_F(FrameToolbarActionsTest, EachPointerGoesOnAndOffWithItsMenuAndThePointerHidesOnce) {
    act(ToolbarAction::Kind::toggleSpotlight);
    EXPECT_TRUE(s().isSpotlightActive.get());
    EXPECT_TRUE(toolbar->isSpotlightSizeMenuExpanded);
    EXPECT_EQ(cursors.hides(), 1);

    act(ToolbarAction::Kind::toggleLaserPointer);
    EXPECT_FALSE(s().isSpotlightActive.get());
    EXPECT_TRUE(s().isLaserPointerActive.get());
    EXPECT_TRUE(toolbar->isLaserSizeMenuExpanded);
    EXPECT_FALSE(toolbar->isSpotlightSizeMenuExpanded);
    EXPECT_EQ(cursors.hides(), 1) << "still hidden once";
    settleMenus();

    act(ToolbarAction::Kind::toggleLaserPointer);
    settleMenus();
    EXPECT_FALSE(s().isLaserPointerActive.get());
    EXPECT_FALSE(toolbar->isLaserSizeMenuExpanded);
    EXPECT_EQ(cursors.shows(), 1);

    s().isSpotlightActive = true;
    s().isLaserPointerActive = true;
    act(ToolbarAction::Kind::toggleZoomPointer);
    EXPECT_FALSE(s().isSpotlightActive.get());
    EXPECT_FALSE(s().isLaserPointerActive.get());
    EXPECT_TRUE(s().isZoomPointerActive.get());
    EXPECT_EQ(zoomCalls(), std::vector<std::string>{"zoom.start"});
    settleMenus();
    act(ToolbarAction::Kind::toggleZoomPointer);
    settleMenus();
    EXPECT_FALSE(s().isZoomPointerActive.get());
    EXPECT_EQ(zoomCalls(), std::vector<std::string>{"zoom.stop"});
    EXPECT_EQ(cursors.hides(), 2);
    EXPECT_EQ(cursors.shows(), 2);
}

TEST_F(FrameToolbarActionsTest, OverTheToolbarThePointerHiddenForAPointerShowsAndInsideTheFrameHidesAgain) {
    // With the frame filling the display the bar lies inside it.
    const RectL whole(0, 0, 1440, 900);
    view->setCustomFrameRect(whole);
    act(ToolbarAction::Kind::toggleSpotlight);
    settleMenus();
    const auto bar = toolbar->calculateButtonRects(whole, kDisplay);
    ASSERT_FALSE(bar.empty());
    const PointD onBar{bar[1].rect.x + bar[1].rect.width / 2, bar[1].rect.y + bar[1].rect.height / 2};
    ASSERT_TRUE(whole.contains(onBar));
    view->mouseMoved(onBar, false);
    EXPECT_FALSE(view->isCursorHidden);
    view->mouseMoved({600, 400}, false);
    EXPECT_TRUE(view->isCursorHidden);
    EXPECT_EQ(cursors.hides(), 2);
    EXPECT_EQ(cursors.shows(), 1);
}

TEST_F(FrameToolbarActionsTest, PausingNeedsMirroringAndTheTimerButtonStopsARunningCountdown) {
    act(ToolbarAction::Kind::togglePausePlay);
    EXPECT_FALSE(s().isMirroringPaused.get()) << "not while idle";
    s().isMirroring = true;
    act(ToolbarAction::Kind::togglePausePlay);
    EXPECT_TRUE(s().isMirroringPaused.get());
    act(ToolbarAction::Kind::togglePausePlay);
    EXPECT_FALSE(s().isMirroringPaused.get());

    ASSERT_TRUE(s().toolbarTimer);
    s().toolbarTimer->startTimer(30);
    ASSERT_TRUE(s().isCountdownTimerActive.get());
    act(ToolbarAction::Kind::toggleTimer);
    EXPECT_FALSE(s().isCountdownTimerActive.get());
}

TEST_F(FrameToolbarActionsTest, RotatingFourTimesSavesAndAnnouncesEachSideAndEndsWhereItBegan) {
    int posts = 0;
    ObserverToken moved = h.center.addObserver("FramePositionChanged", nullptr, [&](const Notification&) { ++posts; });
    const ToolbarPosition sides[] = {ToolbarPosition::right, ToolbarPosition::top, ToolbarPosition::left, ToolbarPosition::bottom};
    for (ToolbarPosition side : sides) {
        act(ToolbarAction::Kind::rotatePosition);
        EXPECT_EQ(s().toolbarPosition.get(), side);
        h.scheduler.advance(1.0);
        EXPECT_EQ(h.store->stringForKey("toolbarPosition"), std::optional<std::string>(std::string(rawValue(side))));
    }
    EXPECT_EQ(posts, 4);
}

TEST_F(FrameToolbarActionsTest, ClosingAllMenusEndsTheToolsThePointersMenusAndTheDrawings) {
    h.store->setBool("ToolboxHintShown", true);
    act(ToolbarAction::Kind::toggleToolbox);
    ASSERT_TRUE(toolbar->isExpanded());
    addPath();
    act(ToolbarAction::Kind::toggleSpotlight);
    h.viewParts.take();
    view->closeAllToolbarMenus();
    settleMenus();
    EXPECT_FALSE(toolbar->isExpanded());
    EXPECT_FALSE(toolbar->isDrawToolActive());
    EXPECT_FALSE(toolbar->isSpotlightSizeMenuExpanded);
    EXPECT_EQ(zoomCalls(), std::vector<std::string>{"zoom.stop"});
    EXPECT_TRUE(a().drawingPaths.empty());
    EXPECT_FALSE(a().canUndo()) << "the history goes too";
    EXPECT_FALSE(view->isCursorHidden);
    EXPECT_EQ(cursors.shows(), 1);
}

TEST_F(FrameToolbarActionsTest, ResettingTheFramePositionDropsThePathsAndKeepsTextsAndBadgesInOrder) {
    addText();
    addPath();
    addBadge();
    view->resetFramePosition();
    EXPECT_FALSE(s().frameRect.get());
    EXPECT_TRUE(a().drawingPaths.empty());
    ASSERT_EQ(a().zOrder.size(), 2u);
    EXPECT_EQ(a().zOrder[0].kind, AnnotationElement::Kind::text);
    EXPECT_EQ(a().zOrder[1].kind, AnnotationElement::Kind::number);
}
