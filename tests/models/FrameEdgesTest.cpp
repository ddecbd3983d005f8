// The frame's bands, the presses the frame view takes, the border's handles and the tool cursors'
// images.
#include "models/FrameEdges.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvessa;

namespace {
const RectL frame(100, 100, 400, 300); // minX 100, maxX 500, minY 100, maxY 400
} // namespace

TEST(FrameEdges, TheBandUnderAPoint) {
    struct Case {
        PointD point;
        FrameEdge edge;
    };
    const Case cases[] = {
        {{100, 415}, FrameEdge::topLeft},    // 15 above the top-left corner
        {{100, 85}, FrameEdge::none},        // 15 below the bottom-left corner
        {{120, 400}, FrameEdge::top},        // on the top edge, 20 right of minX
        {{119, 400}, FrameEdge::topLeft},    // 19 right of it
        {{105, 415}, FrameEdge::topLeft},    // 15 above the top edge, 5 right of minX
        {{105, 385}, FrameEdge::none},       // inside, just below the top-left corner
        {{100, 419.9}, FrameEdge::topLeft},
        {{100, 420}, FrameEdge::none},       // a zone's maximum edge is not its own
        {{90, 90}, FrameEdge::bottomLeft},   // its minimum edge is
        {{510, 250}, FrameEdge::none},
        {{509.9, 250}, FrameEdge::right},
        {{95, 250}, FrameEdge::left},
        {{480, 110}, FrameEdge::bottomRight},
        {{479.9, 105}, FrameEdge::bottom},
        {{300, 110}, FrameEdge::none},       // the bottom band reaches 10 into the frame
        {{300, 250}, FrameEdge::none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(edgeForPoint(c.point, frame), c.edge) << c.point.x << "," << c.point.y;
    EXPECT_EQ(edgeBands(frame).size(), 8u);
    // A frame under 40 points has no side bands.
    EXPECT_EQ(edgeBands(RectL(0, 0, 30, 30)).size(), 4u);
}

TEST(FrameEdges, ThePressesTheFrameViewTakes) {
    struct Case {
        const char* what;
        PointD point;
        std::optional<DrawMode> tool;
        bool taken;
    };
    const Case cases[] = {
        {"well inside, no tool", {300, 250}, std::nullopt, false},
        {"well inside, a tool", {300, 250}, DrawMode::freehand(), true},
        {"well inside, the hand", {300, 250}, DrawMode::hand(), true},
        {"inside the text tool's area", {300, 250}, DrawMode::text(), true},
        {"outside, away from the side lines", {700, 600}, DrawMode::freehand(), false},
        {"within 10 of a side line", {95, 250}, std::nullopt, true},
        // The side lines are unbounded: level with the left side far above the frame.
        {"level with a side, far away", {105, 1000}, std::nullopt, true},
    };
    for (const auto& c : cases) EXPECT_EQ(frameViewTakesPoint(c.point, frame, c.tool), c.taken) << c.what;
    // Between the inset and the band's reach, a tool takes nothing outside the inner frame.
    EXPECT_FALSE(frameViewTakesPoint({600, 250}, frame, DrawMode::freehand()));
    EXPECT_EQ(innerFrameRect(frame), RectL(103, 103, 394, 294));
}

TEST(FrameEdges, HandlesInDrawingOrderWithTheirGlyphs) {
    const auto handles = frameHandles(frame, FrameEdge::left, false, false);
    const FrameEdge order[] = {FrameEdge::bottomLeft, FrameEdge::bottomRight, FrameEdge::topLeft, FrameEdge::topRight,
                               FrameEdge::bottom,     FrameEdge::top,         FrameEdge::left,    FrameEdge::right};
    ASSERT_EQ(handles.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(handles[i].edge, order[i]);
        const bool corner = i < 4;
        const bool hovered = order[i] == FrameEdge::left;
        EXPECT_EQ(handles[i].hovered, hovered);
        EXPECT_EQ(handles[i].size, corner ? (hovered ? 18 : 12) : (hovered ? 15 : 10));
        // A corner moves the frame: four triangles; a side resizes: a double arrow of five lines.
        EXPECT_EQ(handles[i].triangles.size(), corner ? 4u : 0u);
        EXPECT_EQ(handles[i].lines.size(), corner ? 0u : 5u);
    }
    EXPECT_EQ(handles[2].center, (PointD{100, 400}));
    EXPECT_EQ(handles[7].center, (PointD{500, 250}));
    // The downward triangle of a 12-point corner: tip 3.6 below the centre, 2.16 deep.
    EXPECT_NEAR(handles[0].triangles[0][0].y, 100 - 3.6, 1e-9);
    EXPECT_NEAR(handles[0].triangles[0][1].y, 100 - 3.6 + 2.16, 1e-9);

    // With Alt the corners resize: a diagonal double arrow out of the corner and back.
    const auto resizing = frameHandles(frame, FrameEdge::topRight, true, false);
    const FrameHandle& topRight = resizing[3];
    ASSERT_EQ(topRight.lines.size(), 5u);
    EXPECT_TRUE(topRight.triangles.empty());
    const double a = 0.6 * 18 / 2.8;
    EXPECT_NEAR(topRight.lines[0][1].x, 500 + a, 1e-9);
    EXPECT_NEAR(topRight.lines[0][1].y, 400 + a, 1e-9);
    EXPECT_NEAR(topRight.lines[1][1].x, 500 + a - 0.35 * 0.6 * 18, 1e-9); // back towards the centre
    // A side keeps its straight arrow with Alt.
    EXPECT_EQ(resizing[6].lines.size(), 5u);

    EXPECT_TRUE(frameHandles(frame, FrameEdge::none, false, true).empty()) << "Full Screen has no handles";
}

TEST(FrameEdges, TheToolCursorImages) {
    struct Case {
        double width;
        bool highlight;
        double diameter, alpha, side;
    };
    const Case cases[] = {
        {1, false, 8, 1, 10},  {2, false, 8, 1, 10},    {8, false, 12, 1, 14},
        {12, false, 16, 1, 18}, {12, true, 58, 0.35, 60}, {1, true, 8.5, 0.35, 10.5},
    };
    for (const auto& c : cases) {
        const DotCursorImage image = drawingDotCursorImage(c.width, c.highlight);
        EXPECT_EQ(image.diameter, c.diameter) << c.width << c.highlight;
        EXPECT_EQ(image.alpha, c.alpha);
        EXPECT_EQ(image.side, c.side);
    }
    EXPECT_TRUE(dotCursorOutlineIsBlack(Color{1, 0.9, 0, 1}));
    EXPECT_FALSE(dotCursorOutlineIsBlack(Color{0, 0, 0.5, 1}));
}

TEST(FrameEdges, TheToolTheToolboxReopensWith) {
    EXPECT_EQ(DrawMode::lastToolFromIndex(4), DrawMode::line(true));
    EXPECT_EQ(DrawMode::lastToolFromIndex(10), DrawMode::text());
    for (std::optional<int> index : {std::optional<int>(0), std::optional<int>(11), std::optional<int>(-1), std::optional<int>()})
        EXPECT_EQ(DrawMode::lastToolFromIndex(index), std::nullopt);
}
