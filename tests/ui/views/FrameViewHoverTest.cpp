// The frame view under the pointer, offscreen: hover with its cursors and the pointer hidden under
// the presenter pointers (a recording stands in for the X server's hide and show), Alt over a
// corner, whether the frame's windows take the mouse, and presses and drags reaching the frame's
// move through the view and the border.
#include "FrameHarness.h"
#include "RecordingCursors.h"

#include "platform/input/Cursors.h"
#include "platform/ui/X11Windows.h"
#include "services/toolbar/Toolbar.h"
#include "ui/views/FrameBorderView.h"
#include "ui/views/FrameView.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

using namespace orvessa;
using namespace orvessa::test;

namespace {

const RectL kFrame(200, 100, 800, 600);

class FrameViewHoverTest : public testing::Test {
protected:
    void SetUp() override {
        Cursors::setBackendForTesting(&cursors);
        x11::setCompositorActiveForTesting(true);
        h.launch();
        s().frameRect = kFrame;
        interactivity = h.center.addObserver(FrameView::frameInteractivityChanged, nullptr, [this](const Notification& n) {
            if (const bool* value = n.value<bool>("object")) posted.push_back(*value);
        });
    }
    void TearDown() override {
        view.reset();
        x11::setCompositorActiveForTesting(std::nullopt);
        Cursors::setBackendForTesting(nullptr);
    }

    AppState& s() { return *h.state; }
    FrameView& make(const char* ratio = "16:9") {
        view = std::make_unique<FrameView>(kBlue, kDisplay, *AspectRatio::preset(ratio), kDim, s(), 1, kFrame, nullptr, toolbar,
                                           h.viewParts);
        h.scheduler.runPending();
        return *view;
    }
    Qt::CursorShape shape() const { return view->cursor().shape(); }
    // A mouse event at a display-local point.
    static QMouseEvent event(QEvent::Type type, PointD p, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = {}) {
        const QPointF at(p.x, kDisplay.height - p.y);
        return QMouseEvent(type, at, at, Qt::LeftButton, buttons, modifiers);
    }

    FrameHarness h;
    RecordingCursors cursors;
    std::shared_ptr<Toolbar> toolbar = Toolbar::create();
    std::unique_ptr<FrameView> view;
    ObserverToken interactivity;
    std::vector<bool> posted;
};

} // namespace

TEST_F(FrameViewHoverTest, TheCountSendsOneHideAndOneShowAndDropsAShowWithoutAHide) {
    Cursors::hide();
    Cursors::hide();
    Cursors::show();
    EXPECT_TRUE(Cursors::isHidden());
    Cursors::show();
    Cursors::show();
    EXPECT_FALSE(Cursors::isHidden());
    EXPECT_EQ(cursors.sent, (std::vector<std::string>{"hide", "show"}));
}

TEST_F(FrameViewHoverTest, UnderTheSpotlightThePointerHidesInsideTheFrameAndShowsOverAnEdgeOrOutside) {
    FrameView& v = make();
    s().isSpotlightActive = true;
    v.mouseMoved({600, 400}, false);
    v.mouseMoved({610, 410}, false);
    EXPECT_TRUE(v.isCursorHidden);
    EXPECT_EQ(cursors.sent, std::vector<std::string>{"hide"}) << "hidden once";

    v.mouseMoved({205, 400}, false);
    EXPECT_FALSE(v.isCursorHidden);
    EXPECT_EQ(shape(), Qt::SizeHorCursor) << "the left side's cursor";
    EXPECT_TRUE(s().isHoveringFrameBorder.get());
    EXPECT_EQ(posted.back(), true) << "the band takes the mouse";

    v.mouseMoved({600, 400}, false);
    v.mouseMoved({100, 400}, false);
    EXPECT_FALSE(v.isCursorHidden);
    EXPECT_EQ(shape(), Qt::ArrowCursor);
    EXPECT_FALSE(s().isHoveringFrameBorder.get());
    EXPECT_EQ(posted.back(), false);
    EXPECT_EQ(cursors.sent, (std::vector<std::string>{"hide", "show", "hide", "show"}));
}

TEST_F(FrameViewHoverTest, LeavingTheDisplayShowsAHiddenPointerAndLetsTheClicksThrough) {
    FrameView& v = make();
    s().isZoomPointerActive = true;
    v.mouseMoved({600, 400}, false);
    ASSERT_TRUE(v.isCursorHidden);
    posted.clear();
    v.mouseExited();
    EXPECT_FALSE(v.isCursorHidden);
    EXPECT_EQ(cursors.sent, (std::vector<std::string>{"hide", "show"}));
    EXPECT_EQ(posted, std::vector<bool>{false});
    EXPECT_EQ(shape(), Qt::ArrowCursor);

    // Without a pointer, an exit posts false all the same.
    s().isZoomPointerActive = false;
    v.mouseMoved({205, 400}, false);
    v.mouseExited();
    EXPECT_EQ(posted.back(), false);
    EXPECT_FALSE(v.isHoveringBorder);
    EXPECT_FALSE(s().isHoveringFrameBorder.get());
}

TEST_F(FrameViewHoverTest, WithoutAPresenterPointerAnEdgeShowsNoPointerThatWasNotHidden) {
    FrameView& v = make();
    v.mouseMoved({205, 400}, false);
    v.mouseMoved({600, 695}, false);
    EXPECT_EQ(shape(), Qt::SizeVerCursor);
    EXPECT_TRUE(cursors.sent.empty());
    // The pointer still hidden when the spotlight went off comes back over an edge.
    s().isSpotlightActive = true;
    v.mouseMoved({600, 400}, false);
    s().isSpotlightActive = false;
    v.mouseMoved({205, 400}, false);
    EXPECT_EQ(cursors.sent, (std::vector<std::string>{"hide", "show"}));
}

TEST_F(FrameViewHoverTest, TheViewsEndShowsThePointerItHid) {
    FrameView& v = make();
    s().isLaserPointerActive = true;
    v.mouseMoved({600, 400}, false);
    view.reset();
    EXPECT_EQ(cursors.sent, (std::vector<std::string>{"hide", "show"}));
    EXPECT_FALSE(Cursors::isHidden());
}

TEST_F(FrameViewHoverTest, FullScreenHasNoEdgeCursorsButItsBandsStillTakeTheMouse) {
    FrameView& v = make("Full Screen");
    const RectL frame = v.calculateFrameRect();
    v.mouseMoved({frame.x + 2, 450}, false);
    EXPECT_FALSE(v.isHoveringBorder);
    EXPECT_EQ(v.hoveredEdge, FrameEdge::none);
    EXPECT_EQ(shape(), Qt::ArrowCursor);
    EXPECT_EQ(posted.back(), true);
}

TEST_F(FrameViewHoverTest, EachToolHasItsCursorInsideTheFrame) {
    FrameView& v = make();
    v.annotations().numberCounter = 3;
    struct Case {
        DrawMode mode;
        Qt::CursorShape shape;
    };
    const Case cases[] = {
        {DrawMode::hand(), Qt::OpenHandCursor},         {DrawMode::text(), Qt::IBeamCursor},
        {DrawMode::line(true), Qt::CrossCursor},        {DrawMode::square(true), Qt::CrossCursor},
        {DrawMode::circle(false), Qt::CrossCursor},     {DrawMode::number(), Qt::BitmapCursor},
        {DrawMode::freehand(), Qt::BitmapCursor},       {DrawMode::highlight(), Qt::BitmapCursor},
    };
    for (const Case& c : cases) {
        toolbar->drawingManager.currentDrawMode = c.mode;
        v.mouseMoved({600, 400}, false);
        EXPECT_EQ(shape(), c.shape) << int(c.mode.kind());
        EXPECT_EQ(posted.back(), true) << "a tool takes the mouse inside the frame";
    }
    toolbar->drawingManager.currentDrawMode = DrawMode::number();
    v.mouseMoved({600, 400}, false);
    EXPECT_EQ(v.cursor().pixmap().cacheKey(), v.numberCursor().pixmap().cacheKey()) << "the badge with the next number, 3";
    toolbar->drawingManager.currentDrawMode = DrawMode::highlight();
    v.mouseMoved({600, 400}, false);
    EXPECT_EQ(v.cursor().pixmap().cacheKey(), v.drawingDotCursor(true).pixmap().cacheKey());
    // Outside where the tools act, the band's cursor or the arrow.
    v.mouseMoved({201.5, 400}, false);
    EXPECT_EQ(shape(), Qt::SizeHorCursor);
    v.mouseMoved({100, 400}, false);
    EXPECT_EQ(shape(), Qt::ArrowCursor);
    EXPECT_EQ(posted.back(), false);
}

TEST_F(FrameViewHoverTest, TheHandTracksTheSelectedTextsEditIcon) {
    FrameView& v = make();
    toolbar->drawingManager.currentDrawMode = DrawMode::hand();
    TextAnnotation text{Uuid::random(), "Note", {600, 400}, 28, Color{1, 1, 1, 1}};
    v.annotations().textAnnotations = {text};
    v.annotations().selectedTextAnnotationId = text.id;
    const RectL icon = TextAnnotation::editIconRect(text.boundingRect(QtTextMeasurer::shared()));
    const PointD onIcon{icon.x + icon.width / 2, icon.y + icon.height / 2};
    v.mouseMoved(onIcon, false);
    EXPECT_TRUE(v.hoveredEditIcon);
    v.mouseMoved({300, 200}, false);
    EXPECT_FALSE(v.hoveredEditIcon);
    v.annotations().isEditingText = true;
    v.mouseMoved(onIcon, false);
    EXPECT_FALSE(v.hoveredEditIcon) << "not while the text is edited";
}

TEST_F(FrameViewHoverTest, AltOverACornerTurnsTheOpenHandIntoTheResizeCrosshair) {
    FrameView& v = make();
    FrameBorderView border(kBlue, s(), kDisplay, *AspectRatio::preset("16:9"), &v);
    border.updateFrameRect(kFrame);
    border.mouseMoved({205, 695}, false);
    EXPECT_EQ(shape(), Qt::OpenHandCursor);
    EXPECT_EQ(border.cursor().shape(), Qt::OpenHandCursor) << "the border shows the view's cursor";
    v.flagsChanged(true, {205, 695});
    EXPECT_TRUE(v.isOptionKeyPressed);
    EXPECT_EQ(shape(), Qt::CrossCursor);
    EXPECT_EQ(border.cursor().shape(), Qt::CrossCursor);
    v.flagsChanged(false, {205, 695});
    EXPECT_EQ(shape(), Qt::OpenHandCursor);
}

TEST_F(FrameViewHoverTest, PressesAndDragsOnTheBandsMoveTheFrameThroughTheViewAndTheBorder) {
    FrameView& v = make();
    FrameBorderView border(kBlue, s(), kDisplay, *AspectRatio::preset("16:9"), &v);
    border.updateFrameRect(kFrame);
    // The top-left corner moves the frame.
    QMouseEvent press = event(QEvent::MouseButtonPress, {195, 705}, Qt::LeftButton);
    QCoreApplication::sendEvent(&border, &press);
    EXPECT_TRUE(v.frameGesture().isDragging);
    EXPECT_EQ(shape(), Qt::ClosedHandCursor);
    QMouseEvent drag = event(QEvent::MouseMove, {145, 655}, Qt::LeftButton);
    QCoreApplication::sendEvent(&border, &drag);
    EXPECT_EQ(s().frameRect.get(), RectL(150, 50, 800, 600));
    QMouseEvent release = event(QEvent::MouseButtonRelease, {145, 655}, Qt::NoButton);
    QCoreApplication::sendEvent(&border, &release);
    EXPECT_FALSE(v.frameGesture().isDragging);

    // With Alt the same corner resizes; inside the frame without a tool nothing starts.
    QMouseEvent altPress = event(QEvent::MouseButtonPress, {145, 655}, Qt::LeftButton, Qt::AltModifier);
    v.mouseDown(&altPress);
    EXPECT_TRUE(v.frameGesture().isResizing);
    EXPECT_EQ(v.frameGesture().resizeEdge, FrameEdge::topLeft);
    v.mouseUp(&release);
    QMouseEvent inside = event(QEvent::MouseButtonPress, {600, 400}, Qt::LeftButton);
    v.mouseDown(&inside);
    EXPECT_FALSE(v.frameGesture().isDragging || v.frameGesture().isResizing);
}
