// Moving and resizing the frame by its bands, on the manual clock: which presses move and which
// resize, the arithmetic of every step under the ratio rules and the display's limits, how often the
// frame is announced, and how the annotations follow it.
#include "state/AppStateHarness.h"

#include "platform/foundation/ManualScheduler.h"
#include "services/notifications/NotificationManager.h"
#include "ui/views/FrameGesture.h"
#include "ui/views/FrameViewParts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvessa;
using namespace orvessa::test;
using Edge = FrameEdge;

namespace {

// The display of the state's main display (1440 x 900) and a frame on it.
const RectL kDisplay(0, 0, 1440, 900);
const RectL kFrame(200, 100, 800, 600);

class RecordingToolbarWindow final : public FrameToolbarWindow {
public:
    void updateFrameRect(const RectL& rect) override { frames.push_back(rect); }
    std::vector<RectL> frames;
};

// The view as the gesture sees it, recording what it is asked.
class RecordingHost final : public FrameGesture::Host {
public:
    // The view's frame: as a test sets it, else the state's.
    RectL calculateFrameRect() const override {
        if (frame) return *frame;
        return state && state->frameRect.get() ? *state->frameRect.get() : kFrame;
    }
    void setClosedHandCursor() override { log.push_back("closedHand"); }
    void setArrowCursor() override { log.push_back("arrow"); }
    void updateCursorForEdge(Edge edge, bool dragging) override {
        log.push_back("edgeCursor(" + std::to_string(int(edge)) + (dragging ? ",dragging)" : ")"));
    }
    void setNeedsDisplay() override { ++redraws; }
    void updateInteractivity(PointD) override { log.push_back("updateInteractivity"); }
    bool isHoveringBorder() const override { return hovering; }
    FrameToolbarWindow* toolbarWindow() const override { return toolbar; }

    std::optional<RectL> frame;
    const AppState* state = nullptr;
    std::vector<std::string> log;
    int redraws = 0;
    bool hovering = false;
    FrameToolbarWindow* toolbar = nullptr;
};

void expectRect(const RectL& actual, const RectL& expected, double tolerance = 1e-9) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.width, expected.width, tolerance);
    EXPECT_NEAR(actual.height, expected.height, tolerance);
}

class FrameGestureTest : public testing::Test {
protected:
    void SetUp() override {
        h.launch();
        s().frameRect = kFrame;
        host.state = &s();
        for (const char* name : {FrameGesture::framePositionChanged, FrameGesture::highFrequencyEnable,
                                 FrameGesture::highFrequencyDisable})
            observers.push_back(h.center.addObserver(name, nullptr, [this, name](const Notification&) { posted.push_back(name); }));
    }

    AppState& s() { return *h.state; }
    FrameGesture& gesture(const AspectRatio& ratio = *AspectRatio::preset("16:9")) {
        made = std::make_unique<FrameGesture>(s(), h.center, annotations, kDisplay, ratio, host);
        return *made;
    }
    int count(const std::string& name) const { return int(std::count(posted.begin(), posted.end(), name)); }
    // A resize from `edge`: pressed at `from`, dragged by (dx, dy).
    RectL resize(FrameGesture& g, Edge edge, PointD from, double dx, double dy) {
        g.press(from, edge, false);
        g.drag({from.x + dx, from.y + dy});
        return *s().frameRect.get();
    }

    AppStateHarness h;
    FrameAnnotations annotations;
    RecordingHost host;
    std::unique_ptr<FrameGesture> made;
    std::vector<ObserverToken> observers;
    std::vector<std::string> posted;
};

} // namespace

TEST_F(FrameGestureTest, APressOnACornerMovesAndWithAltOrOnASideResizes) {
    struct Case {
        PointD point;
        bool alt;
        Edge edge;
        bool moves;
    };
    const Case cases[] = {
        {{195, 705}, false, Edge::topLeft, true}, // 5 points outside the top-left corner
        {{195, 705}, true, Edge::topLeft, false},
        {{195, 400}, false, Edge::left, false}, // 5 points outside the left side's middle
        {{1005, 95}, false, Edge::bottomRight, true},
        {{600, 695}, true, Edge::top, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.edge));
        s().frameRect = std::nullopt;
        posted.clear();
        host.log.clear();
        FrameGesture& g = gesture();
        ASSERT_EQ(edgeForPoint(c.point, kFrame), c.edge);
        g.press(c.point, c.edge, c.alt);
        EXPECT_EQ(g.isDragging, c.moves);
        EXPECT_EQ(g.isResizing, !c.moves);
        EXPECT_EQ(g.resizeEdge, c.edge);
        EXPECT_EQ(g.initialFrameRect, kFrame);
        EXPECT_EQ(s().frameRect.get(), kFrame) << "a frame not placed yet takes the shown one";
        EXPECT_EQ(posted, std::vector<std::string>{"FrameHighFrequencyTrackingEnable"});
        const std::vector<std::string> moveLog{"closedHand", "updateInteractivity"}, resizeLog{"updateInteractivity"};
        EXPECT_EQ(host.log, c.moves ? moveLog : resizeLog);
    }
    // The corner boxes reach 20 above the top edge, and end 20 inside it.
    EXPECT_EQ(edgeForPoint({205, 715}, kFrame), Edge::topLeft);
    EXPECT_EQ(edgeForPoint({205, 685}, kFrame), Edge::none);
}

TEST_F(FrameGestureTest, EachEdgeChangesItsSides) {
    const RectL r(100, 100, 400, 300);
    struct Case {
        Edge edge;
        RectL expected;
    };
    // The pointer moved by (10, 20).
    const Case cases[] = {
        {Edge::top, {100, 100, 400, 320}},         {Edge::bottom, {100, 120, 400, 280}},
        {Edge::left, {110, 100, 390, 300}},        {Edge::right, {100, 100, 410, 300}},
        {Edge::topLeft, {110, 100, 390, 320}},     {Edge::topRight, {100, 100, 410, 320}},
        {Edge::bottomLeft, {110, 120, 390, 280}},  {Edge::bottomRight, {100, 120, 410, 280}},
        {Edge::none, {100, 100, 400, 300}},
    };
    for (const Case& c : cases) EXPECT_EQ(FrameGesture::resizedByEdge(r, c.edge, 10, 20), c.expected) << int(c.edge);
}

TEST_F(FrameGestureTest, TheRatioKeptDependsOnTheLockAndTheKindOfRatio) {
    s().savedRatios = {SavedRatio{"mine", "Mine", 5, 4}};
    const AspectRatio mine = s().savedRatios.get()[0].toAspectRatio();
    const double initial = kFrame.width / kFrame.height;
    struct Case {
        const char* name;
        bool locked;
        bool customSize;
        AspectRatio ratio;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"preset", false, false, *AspectRatio::preset("16:9"), 16.0 / 9},
        {"custom size", false, true, *AspectRatio::preset("16:9"), std::nullopt},
        {"saved ratio", false, false, mine, std::nullopt},
        {"full screen", false, false, *AspectRatio::preset("Full Screen"), std::nullopt},
        {"Custom without a size", false, false, *AspectRatio::preset("Custom"), 1.0},
        {"locked custom size", true, true, *AspectRatio::preset("16:9"), initial},
        {"locked preset", true, false, *AspectRatio::preset("4:3"), 4.0 / 3},
        {"locked saved ratio", true, false, mine, initial},
        {"locked full screen", true, false, *AspectRatio::preset("Full Screen"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s().selectedAspectRatio = c.ratio;
        s().useCustomSize = c.customSize;
        s().lockRatioByRatio = {{c.ratio.id, c.locked}};
        FrameGesture& g = gesture(c.ratio);
        g.initialFrameRect = kFrame;
        const auto ratio = g.resizeRatio();
        ASSERT_EQ(ratio.has_value(), c.expected.has_value());
        if (ratio) {
            EXPECT_NEAR(*ratio, *c.expected, 1e-12);
        }
    }
}

TEST_F(FrameGestureTest, AFrameWithoutHeightAtThePressGivesNoRatioAndTheStepIsDropped) {
    s().useCustomSize = true;
    s().lockRatioByRatio = {{s().selectedAspectRatio.get().id, true}};
    host.frame = RectL(200, 100, 800, 0);
    FrameGesture& g = gesture(*AspectRatio::preset("21:9"));
    g.press({195, 400}, Edge::left, false);
    s().frameRect = kFrame;
    posted.clear();
    g.drag({180, 400});
    EXPECT_EQ(s().frameRect.get(), kFrame) << "nothing stored";
    EXPECT_TRUE(posted.empty()) << "nothing posted";
}

TEST_F(FrameGestureTest, AResizedSideKeepsThePresetRatioWithinTheDisplay) {
    // 16:9, not locked, no custom size: the right side 160 further gives 90 more height.
    s().frameRect = RectL(100, 100, 640, 360);
    FrameGesture& g = gesture();
    expectRect(resize(g, Edge::right, {740, 280}, 160, 0), RectL(100, 100, 800, 450));
    g.release({900, 280}, *s().frameRect.get());

    // Where the display's top would be passed the height stops there and the width follows.
    s().frameRect = RectL(100, 500, 640, 360);
    expectRect(resize(g, Edge::right, {740, 680}, 160, 0), RectL(100, 500, 400 * 16.0 / 9, 400));
    g.release({900, 680}, *s().frameRect.get());

    // The top side: the width follows, the left edge stays; the display's right edge limits it.
    s().frameRect = RectL(1000, 100, 320, 180);
    expectRect(resize(g, Edge::top, {1160, 280}, 0, 90), RectL(1000, 100, 440, 440 * 9.0 / 16));
}

TEST_F(FrameGestureTest, AtACornerTheLargerChangeLeadsAndTheOppositeEdgesStay) {
    s().frameRect = RectL(400, 300, 640, 360);
    FrameGesture& g = gesture();
    // Bottom-right, the width leads (+160 against -10): the top edge stays at 660.
    g.press({1040, 300}, Edge::bottomRight, true);
    g.drag({1200, 290});
    expectRect(*s().frameRect.get(), RectL(400, 660 - 450, 800, 450));
    g.release({1200, 290}, *s().frameRect.get());

    // Top-left, the height leads (+90 against -10): the right edge stays at 1040.
    s().frameRect = RectL(400, 300, 640, 360);
    g.press({400, 660}, Edge::topLeft, true);
    g.drag({410, 750});
    expectRect(*s().frameRect.get(), RectL(1040 - 800, 300, 800, 450));
}

TEST_F(FrameGestureTest, TheFrameStaysOnTheDisplayAndAtLeastFiftyPointsSquare) {
    s().selectedAspectRatio = *AspectRatio::preset("Full Screen");
    s().useCustomSize = true; // a free resize
    FrameGesture& g = gesture(*AspectRatio::preset("16:9"));
    // Shrinking past the minimum yields exactly 50.
    g.press({995, 400}, Edge::right, false);
    g.drag({100, 400});
    EXPECT_EQ(s().frameRect.get()->width, 50);
    g.release({100, 400}, *s().frameRect.get());
    g.press({600, 95}, Edge::bottom, false);
    g.drag({600, 900});
    EXPECT_EQ(s().frameRect.get()->height, 50);
    g.release({600, 900}, *s().frameRect.get());

    // Moved against the display's left edge it stops at 0, and moves back at once.
    s().frameRect = kFrame;
    g.press({195, 705}, Edge::topLeft, false);
    g.drag({-100, 705});
    EXPECT_EQ(s().frameRect.get()->x, 0);
    g.drag({-90, 705});
    EXPECT_EQ(s().frameRect.get()->x, 10);
}

TEST_F(FrameGestureTest, TheCustomSizeFieldsFollowAsRoundedNumbers) {
    s().useCustomSize = true;
    s().frameRect = RectL(100, 100, 800, 400);
    FrameGesture& g = gesture(*AspectRatio::preset("16:9"));
    g.press({905, 300}, Edge::right, false);
    g.drag({917.5, 300});
    EXPECT_EQ(s().customWidth.get(), "813");
    EXPECT_EQ(s().customHeight.get(), "400");
    g.drag({917.25, 300});
    EXPECT_EQ(s().customWidth.get(), "812");
}

TEST_F(FrameGestureTest, TheFrameIsAnnouncedFirstThenAtMostThirtyTimesASecondAndOnRelease) {
    RecordingToolbarWindow toolbar;
    host.toolbar = &toolbar;
    FrameGesture& g = gesture();
    g.press({195, 705}, Edge::topLeft, false);
    h.scheduler.advance(1.0);
    posted.clear();
    g.drag({196, 705});
    EXPECT_EQ(posted, std::vector<std::string>{"FramePositionChanged"}) << "the first step, whatever the clock reads";
    EXPECT_EQ(host.redraws, 1);
    for (int i = 1; i < 120; ++i) {
        h.scheduler.advance(1.0 / 120);
        g.drag({196.0 + i, 705});
    }
    EXPECT_LE(count("FramePositionChanged"), 30);
    EXPECT_GE(count("FramePositionChanged"), 24);
    EXPECT_EQ(s().frameRect.get()->x, kFrame.x + 120) << "every step moves the frame";
    EXPECT_TRUE(h.state->saveSettingsTimer == nullptr || !h.state->saveSettingsTimer->isValid());

    posted.clear();
    host.log.clear();
    const RectL atRelease = *s().frameRect.get();
    g.release({316, 705}, atRelease);
    EXPECT_EQ(posted, (std::vector<std::string>{"FramePositionChanged", "FrameHighFrequencyTrackingDisable"}));
    ASSERT_TRUE(h.state->saveSettingsTimer);
    EXPECT_TRUE(h.state->saveSettingsTimer->isValid()) << "the settings are saved";
    EXPECT_EQ(toolbar.frames, std::vector<RectL>{atRelease});
    EXPECT_EQ(host.log, std::vector<std::string>{"arrow"});
    EXPECT_FALSE(g.isDragging || g.isResizing);
    EXPECT_FALSE(g.lastDragDisplayUpdateTime) << "idle again";

    // The next gesture starts afresh.
    posted.clear();
    g.press({315, 705}, Edge::topLeft, false);
    g.drag({320, 705});
    EXPECT_EQ(count("FramePositionChanged"), 1);
    // Released over a band, the band's cursor.
    host.hovering = true;
    host.log.clear();
    g.release({320, 705}, *s().frameRect.get());
    EXPECT_EQ(host.log, std::vector<std::string>{"edgeCursor(5)"}) << "the top-left corner of the moved frame";
}

TEST_F(FrameGestureTest, ALockedFrameShowsTheToastAndDoesNotMove) {
    s().lockFrame = true;
    NotificationManager::shared().showToast = false;
    FrameGesture& g = gesture();
    g.press({195, 705}, Edge::topLeft, false);
    EXPECT_TRUE(NotificationManager::shared().showToast.get());
    EXPECT_EQ(NotificationManager::shared().toastMessage.get(), "Frame is locked. Please unlock first.");
    EXPECT_EQ(NotificationManager::shared().toastBackgroundColor.get(), NotificationManager::errorBackgroundColor);
    EXPECT_TRUE(posted.empty()) << "no fast tracking";
    EXPECT_FALSE(g.isDragging || g.isResizing);
    g.drag({100, 600});
    EXPECT_EQ(s().frameRect.get(), kFrame);
    h.scheduler.advance(3.0);
    posted.clear();

    // "Full Screen" ignores the press altogether.
    s().lockFrame = false;
    FrameGesture& full = gesture(*AspectRatio::preset("Full Screen"));
    full.press({195, 705}, Edge::topLeft, false);
    EXPECT_FALSE(full.isDragging || full.isResizing);
    EXPECT_TRUE(posted.empty());
}

TEST_F(FrameGestureTest, AStepThatLeadsNowhereFiniteIsIgnored) {
    FrameGesture& g = gesture();
    g.press({195, 705}, Edge::topLeft, false);
    g.drag({std::numeric_limits<double>::quiet_NaN(), 705});
    EXPECT_EQ(s().frameRect.get(), kFrame);
    g.drag({std::numeric_limits<double>::infinity(), 705});
    EXPECT_EQ(s().frameRect.get(), kFrame);
}

TEST_F(FrameGestureTest, AnnotationsMoveWithTheFrameKeepingTheirSizesAndComeBackExactly) {
    AnnotationPath outline;
    outline.moveTo({300, 200});
    outline.lineTo({500, 400});
    outline.curveTo({700, 300}, {550, 500}, {650, 450});
    outline.close();
    DrawingPath path;
    path.path = std::make_shared<AnnotationPath>(outline);
    path.color = Color{0, 1, 0, 1};
    path.mode = DrawMode::square(false);
    path.strokeWidth = 4;
    annotations.drawingPaths = {path};
    TextAnnotation text{Uuid::random(), "Hello", {600, 400}, 28, Color{1, 1, 0, 1}};
    annotations.textAnnotations = {text};
    NumberAnnotation badge{Uuid::random(), 3, {400, 600}, 36, Color{1, 0, 0, 1}};
    annotations.numberAnnotations = {badge};

    // Resized from the right side: the frame doubles its width (16:9 keeps the height in step).
    s().frameRect = RectL(200, 100, 400, 225);
    host.frame = RectL(200, 100, 400, 225);
    FrameGesture& g = gesture();
    g.press({605, 200}, Edge::right, false);
    g.drag({1005, 200});
    const RectL grown = *s().frameRect.get();
    expectRect(grown, RectL(200, 100, 800, 450));
    ASSERT_EQ(annotations.drawingPaths.size(), 1u);
    const DrawingPath& moved = annotations.drawingPaths[0];
    EXPECT_EQ(moved.id, path.id);
    EXPECT_EQ(moved.color, path.color);
    EXPECT_EQ(moved.mode, path.mode);
    EXPECT_EQ(moved.strokeWidth, 4);
    ASSERT_EQ(moved.path->elements().size(), 4u) << "move, line, curve and close stay what they were";
    EXPECT_EQ(moved.path->elements()[3].type, AnnotationPath::Element::Type::close);
    EXPECT_EQ(moved.path->elements()[0].points[0], (PointD{400, 300})) << "(300, 200) at the same place in the frame";
    EXPECT_EQ(annotations.textAnnotations[0].position, (PointD{1000, 700}));
    EXPECT_EQ(annotations.textAnnotations[0].fontSize, 28) << "sizes stay";
    EXPECT_EQ(annotations.numberAnnotations[0].size, 36);
    EXPECT_EQ(annotations.numberAnnotations[0].id, badge.id);

    // A step between redraws stores the frame; the release places the annotations in it.
    h.scheduler.advance(0.001);
    g.drag({1000, 200});
    g.release({1000, 200}, *s().frameRect.get());
    const RectL stored = *s().frameRect.get();
    EXPECT_NEAR(annotations.numberAnnotations[0].position.x, stored.x + 0.5 * stored.width, 1e-9);

    // Dragged back to where it was, everything sits where it started.
    host.frame = stored;
    g.press({stored.maxX() + 5, 200}, Edge::right, false);
    for (int i = 0; i < 37; ++i) {
        h.scheduler.advance(0.04);
        g.drag({stored.maxX() + 5 - (stored.width - 400) * (i + 1) / 37.0, 200});
    }
    g.release({605, 200}, *s().frameRect.get());
    expectRect(*s().frameRect.get(), RectL(200, 100, 400, 225));
    const auto& back = annotations.drawingPaths[0].path->elements();
    for (std::size_t i = 0; i < outline.elements().size(); ++i)
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_NEAR(back[i].points[k].x, outline.elements()[i].points[k].x, 1e-9);
            EXPECT_NEAR(back[i].points[k].y, outline.elements()[i].points[k].y, 1e-9);
        }
    EXPECT_NEAR(annotations.textAnnotations[0].position.x, 600, 1e-9);
    EXPECT_NEAR(annotations.textAnnotations[0].position.y, 400, 1e-9);
    EXPECT_NEAR(annotations.numberAnnotations[0].position.y, 600, 1e-9);
}
