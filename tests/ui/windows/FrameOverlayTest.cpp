// The frame overlay's lifecycle through the application state, offscreen: built, rebuilt with its
// annotations kept, removed; its colours, the frame hint and the frame rectangle it fills in.
#include "ui/views/FrameHarness.h"

#include "platform/ui/X11Windows.h"
#include "services/toolbar/Toolbar.h"
#include "ui/views/FrameBorderView.h"
#include "ui/views/FrameView.h"
#include "ui/windows/FrameBorderWindow.h"
#include "ui/windows/FrameOverlay.h"
#include "ui/windows/OverrideRedirectWindow.h"

#include <QApplication>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <algorithm>

using namespace orvessa;
using namespace orvessa::test;

namespace {

class FrameOverlayTest : public testing::Test {
protected:
    void SetUp() override {
        x11::setCompositorActiveForTesting(true);
        h.launch();
        h.store->setBool("FrameHintShown", true);
    }
    void TearDown() override { x11::setCompositorActiveForTesting(std::nullopt); }

    AppState& s() { return *h.state; }
    FrameOverlay* overlay() { return h.parts.frameOverlay(); }
    FrameView* view() { return overlay() ? overlay()->frameView() : nullptr; }
    std::size_t observers(const char* name) { return h.center.observerCount(name); }

    // A path, a text and a badge with one undo step each, the next badge 3.
    void draw() {
        FrameAnnotations& a = view()->annotations();
        a.undoStack.push_back(a.drawingPaths);
        a.textUndoStack.push_back(a.textAnnotations);
        a.numberUndoStack.push_back(a.numberAnnotations);
        a.zOrderUndoStack.push_back(a.zOrder);
        DrawingPath path;
        TextAnnotation text;
        text.text = "Hello";
        NumberAnnotation badge;
        badge.number = 2;
        a.drawingPaths.push_back(path);
        a.textAnnotations.push_back(text);
        a.numberAnnotations.push_back(badge);
        a.zOrder = {{AnnotationElement::Kind::drawingPath, path.id},
                    {AnnotationElement::Kind::text, text.id},
                    {AnnotationElement::Kind::number, badge.id}};
        a.numberCounter = 3;
        drawn = a.getDrawingState();
    }
    void expectDrawn() {
        const FrameAnnotations& a = view()->annotations();
        EXPECT_EQ(a.drawingPaths.size(), 1u);
        EXPECT_EQ(a.textAnnotations, drawn.textAnnotations);
        EXPECT_EQ(a.numberAnnotations, drawn.numberAnnotations);
        EXPECT_EQ(a.zOrder, drawn.zOrder);
        EXPECT_EQ(a.numberCounter, 3);
        EXPECT_TRUE(a.canUndo());
        EXPECT_EQ(a.zOrderUndoStack.size(), 1u);
    }

    FrameHarness h;
    FrameAnnotations::DrawingState drawn;
};

} // namespace

TEST_F(FrameOverlayTest, TheFirstBuildRestoresTheFrameOfTheRatioOrFillsInTheDefault) {
    s().frameRectByRatio = {{"21:9", {0.1, 0.1, 0.5, 0.5}}};
    s().createFrameOverlay();
    ASSERT_TRUE(overlay());
    EXPECT_EQ(s().frameRect.get(), RectL(144, 90, 720, 450));
    EXPECT_EQ(view()->calculateFrameRect(), RectL(144, 90, 720, 450));
    EXPECT_TRUE(overlay()->window()->isVisible());
    EXPECT_TRUE(overlay()->borderWindow()->isVisible());
    EXPECT_EQ(overlay()->borderWindow()->frameRect(), RectL(144, 90, 720, 450));
    // The toolbar model and its window come first, following the view comes last.
    const auto log = h.viewParts.take();
    EXPECT_EQ(log.front(), "makeToolbarWindow(0,0,1440,900) on 1");
    EXPECT_EQ(log.back(), "startAutoFollowIfConditionsMet");
    EXPECT_EQ(s().toolbar->toolbarSize, 32);

    s().removeFrameOverlay();
    s().frameRect = std::nullopt;
    s().frameRectByRatio.set({});
    s().createFrameOverlay();
    const double height = 1440 * 9.0 / 21;
    EXPECT_EQ(s().frameRect.get(), RectL(0, (900 - height) / 2, 1440, height)) << "filled in from the default";
}

TEST_F(FrameOverlayTest, RebuildsKeepEverythingDrawnAndOneObservationEach) {
    s().showFrame = true;
    s().createFrameOverlay();
    FrameOverlay* first = overlay();
    draw();
    QPointer<FrameView> previous = view();
    for (int i = 0; i < 5; ++i) {
        s().showOverlay = i % 2 == 0;
        s().createFrameOverlay();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(overlay(), first) << "one overlay, updated in place";
        EXPECT_NE(view(), previous.data());
        EXPECT_FALSE(previous) << "the old view is released";
        previous = view();
        expectDrawn();
    }
    EXPECT_EQ(observers("FramePositionChanged"), 1u);
    EXPECT_EQ(observers(FrameView::frameInteractivityChanged), 2u) << "the overlay and its border window";
    EXPECT_EQ(observers(FrameView::toolbarActionTriggered), 1u) << "the current frame view";

    // A display change takes them along too.
    orvessa::Display moved{1, "LEFT", RectR(0, 0, 1280, 800), RectG(0, 0, 1280, 800), {1280, 800}};
    h.displays.set({{moved}, 1, 1.0});
    ASSERT_TRUE(view());
    EXPECT_EQ(view()->displayBounds(), RectL(0, 0, 1280, 800));
    expectDrawn();

    // Switching the frame off and on starts empty.
    s().showFrame = false;
    s().toggleFrame();
    EXPECT_FALSE(overlay());
    EXPECT_EQ(observers("FramePositionChanged"), 0u);
    EXPECT_EQ(observers(FrameView::frameInteractivityChanged), 0u);
    EXPECT_EQ(observers(FrameView::toolbarActionTriggered), 0u);
    s().showFrame = true;
    s().toggleFrame();
    EXPECT_TRUE(view()->annotations().zOrder.empty());
    EXPECT_EQ(view()->annotations().numberCounter, 1);
}

TEST_F(FrameOverlayTest, ARebuildCommitsATextBeingTyped) {
    s().showFrame = true;
    s().createFrameOverlay();
    AnnotationEditor& editor = view()->annotationEditor();
    const RectL inner = innerFrameRect(view()->calculateFrameRect());
    editor.pushPairedUndoSnapshot();
    editor.startInlineEditing({inner.x + inner.width / 2, inner.y + inner.height / 2}, std::nullopt);
    AnnotationKey typed;
    typed.characters = "Hi";
    editor.handleKeyDown(typed);
    s().createFrameOverlay();
    const FrameAnnotations& a = view()->annotations();
    EXPECT_FALSE(a.isEditingText);
    ASSERT_EQ(a.textAnnotations.size(), 1u);
    EXPECT_EQ(a.textAnnotations[0].text, "Hi");
    EXPECT_EQ(a.zOrder.size(), 1u);
    EXPECT_EQ(a.textUndoStack.size(), 1u) << "the edit's own step, and no other";
}

// Drawing stays on through a rebuild of the overlay, for new settings or a new display: the new
// view takes the keys as the old one did (else typing, Escape and Ctrl+Z go nowhere).
TEST_F(FrameOverlayTest, TheViewOfARebuildWhileDrawingTakesTheKeys) {
    s().showFrame = true;
    s().createFrameOverlay();
    s().toolbar->drawingManager.currentDrawMode = DrawMode::text();
    view()->setupKeyboardMonitor();
    const std::vector<std::pair<const char*, std::function<void()>>> rebuilds = {
        {"new settings", [&] { s().createFrameOverlay(); }},
        {"a display change", [&] {
             h.displays.set({{orvessa::Display{1, "LEFT", RectR(0, 0, 1280, 800), RectG(0, 0, 1280, 800), {1280, 800}}}, 1, 1.0});
         }}};
    for (const auto& [name, rebuild] : rebuilds) {
        QPointer<FrameView> before = view();
        rebuild();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(view() && view() != before.data()) << name;
        EXPECT_TRUE(view()->isKeyboardMonitorInstalled()) << name;
    }
    s().toolbar->drawingManager.currentDrawMode = std::nullopt;
    s().createFrameOverlay();
    EXPECT_FALSE(view()->isKeyboardMonitorInstalled()) << "not drawing: the keys stay with whoever has them";
}

TEST_F(FrameOverlayTest, AfterCloseTheOverlayAnswersNothing) {
    s().createFrameOverlay();
    FrameOverlay& shown = *overlay();
    shown.close();
    EXPECT_FALSE(shown.getFrameRect());
    EXPECT_FALSE(shown.window());
    EXPECT_FALSE(shown.borderWindow());
    s().frameRect = RectL(10, 10, 100, 100);
    h.center.post("FramePositionChanged");
    h.center.post(FrameView::frameInteractivityChanged, nullptr, {{"object", true}});
    EXPECT_FALSE(shown.getFrameRect());
    EXPECT_NO_FATAL_FAILURE(shown.resetFramePosition());
    EXPECT_NO_FATAL_FAILURE(shown.clearDrawings());
}

TEST_F(FrameOverlayTest, TheFrameIsRedWhileMirroringAndBlueOtherwiseAtItsOpacity) {
    s().frameOpacity = 0.5;
    s().isMirroring = true;
    s().createFrameOverlay();
    EXPECT_EQ(overlay()->frameColor(), (Color{1, 0, 0, 0.5}));
    EXPECT_EQ(view()->frameColor, (Color{1, 0, 0, 0.5}));
    s().isMirroring = false;
    s().createFrameOverlay();
    EXPECT_EQ(overlay()->frameColor(), (Color{0, 0, 1, 0.5}));
    // The dimming is the overlay colour only with the focus overlay on.
    EXPECT_EQ(view()->overlayColor.alpha, 0);
    s().showOverlay = true;
    s().createFrameOverlay();
    EXPECT_EQ(view()->overlayColor, s().overlayColor.get());
}

TEST_F(FrameOverlayTest, AFrameMovedElsewhereMovesTheBorderWithIt) {
    s().createFrameOverlay();
    s().frameRect = RectL(300, 200, 400, 300);
    EXPECT_NE(overlay()->borderWindow()->frameRect(), RectL(300, 200, 400, 300)) << "it follows the notification";
    h.center.post("FramePositionChanged");
    EXPECT_EQ(overlay()->borderWindow()->frameRect(), RectL(300, 200, 400, 300));
    EXPECT_EQ(overlay()->borderWindow()->view()->frameRect(), RectL(300, 200, 400, 300));
    // Resetting the position returns to the default and the border follows.
    overlay()->resetFramePosition();
    EXPECT_FALSE(s().frameRect.get());
    EXPECT_EQ(overlay()->borderWindow()->frameRect(), RectL(0, (900 - 1440 * 9.0 / 21) / 2, 1440, 1440 * 9.0 / 21));
}

TEST_F(FrameOverlayTest, ToggleAndRemoval) {
    s().isMirroring = true;
    s().createFrameOverlay();
    s().showFrame = false;
    s().toggleFrame();
    EXPECT_TRUE(overlay()) << "a run keeps its frame";
    EXPECT_TRUE(s().hasPendingSave);
    s().isMirroring = false;
    h.viewParts.take();
    s().toggleFrame();
    EXPECT_FALSE(overlay());
    // Removing again still orders the toolbar's window out and stops following.
    s().removeFrameOverlay();
    EXPECT_EQ(h.viewParts.take(), (std::vector<std::string>{"toolbar.orderOut", "stopAutoFollowActiveWindow", "toolbar.orderOut",
                                                            "stopAutoFollowActiveWindow"}));
    // The toolbar's window is kept for the next overlay.
    s().createFrameOverlay();
    const auto log = h.viewParts.take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "makeToolbarWindow(0,0,1440,900) on 1"), 0);
    EXPECT_EQ(log.front(), "toolbar.updateDisplayID(1)");
}

TEST_F(FrameOverlayTest, SwitchingDrawingAndPointersOffClearsEverything) {
    s().createFrameOverlay();
    draw();
    s().toolbar->toggleExpansion({});
    s().isSpotlightActive = true;
    s().isZoomPointerActive = true;
    s().disableDrawingAndPointers();
    EXPECT_FALSE(s().isSpotlightActive.get());
    EXPECT_FALSE(s().isZoomPointerActive.get());
    EXPECT_FALSE(s().toolbar->isExpanded());
    EXPECT_FALSE(s().toolbar->isDrawToolActive());
    EXPECT_TRUE(view()->annotations().zOrder.empty());
    EXPECT_FALSE(view()->annotations().canUndo());
}

TEST_F(FrameOverlayTest, TheFrameHintOnceAfterQuickRebuilds) {
    h.store->setBool("FrameHintShown", false);
    auto hints = [] {
        int shown = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            shown += widget->objectName() == "FrameHintDialog" && widget->isVisible();
        return shown;
    };
    for (int i = 0; i < 3; ++i) s().createFrameOverlay();
    h.scheduler.advance(0.4);
    EXPECT_EQ(hints(), 0) << "half a second later";
    h.scheduler.advance(0.1);
    EXPECT_EQ(hints(), 1);
    EXPECT_TRUE(h.store->boolForKey("FrameHintShown"));
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "FrameHintDialog") widget->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    s().createFrameOverlay();
    h.scheduler.advance(1);
    EXPECT_EQ(hints(), 0);
}

TEST(FrameOverlayModeless, ADisplayWithoutAModeShowsNothing) {
    FrameHarness h(modelessDisplay());
    h.launch();
    h.state->createFrameOverlay();
    ASSERT_TRUE(h.parts.frameOverlay());
    EXPECT_FALSE(h.parts.frameOverlay()->window()->isVisible());
    EXPECT_FALSE(h.parts.frameOverlay()->borderWindow()->isVisible());
    EXPECT_EQ(h.parts.frameOverlay()->window()->size(), QSize(0, 0));
}
