// The picture-in-picture window's geometry rules in global points, y up.
#include "ui/windows/PipGeometry.h"

#include <gtest/gtest.h>

using namespace orvessa;

namespace {
const RectC visible(0, 0, 1440, 875); // a display with a panel of 25 points at its top
} // namespace

TEST(PipGeometry, WidthsOutsideTheRangeAreClamped) {
    for (auto [asked, given] : {std::pair{120.0, 200.0}, {200.0, 200.0}, {320.0, 320.0}, {650.0, 650.0}, {900.0, 650.0}})
        EXPECT_EQ(PipGeometry::clampedWidth(asked), given) << asked;
}

TEST(PipGeometry, OriginsStayEightPointsInside) {
    const SizeD size{320, 180};
    struct Case {
        PointD asked, given;
    } cases[] = {
        {{100, 100}, {100, 100}},
        {{-50, -50}, {8, 8}},
        {{1400, 800}, {1440 - 320 - 8, 875 - 180 - 8}},
        {{1112, 687}, {1112, 687}},
    };
    for (const auto& c : cases) EXPECT_EQ(PipGeometry::clampedOrigin(c.asked, size, visible), c.given) << c.asked.x;
    // Larger than the visible area: the lower bound wins.
    EXPECT_EQ(PipGeometry::clampedOrigin({500, 500}, {2000, 1000}, visible), (PointD{8, 8}));
    // No visible area known: unchanged.
    EXPECT_EQ(PipGeometry::clampedOrigin({-50, 5000}, size, std::nullopt), (PointD{-50, 5000}));
}

TEST(PipGeometry, ANewAspectKeepsTheWidthAndTheVerticalCentre) {
    const RectC wide(400, 300, 320, 180);
    EXPECT_EQ(PipGeometry::withAspectRatio(wide, 4.0 / 3, std::nullopt), RectC(400, 270, 320, 240));
    // The clamp comes after: at the bottom edge the taller window is pushed back up.
    EXPECT_EQ(PipGeometry::withAspectRatio(RectC(400, 8, 320, 180), 4.0 / 3, visible), RectC(400, 8, 320, 240));
}

TEST(PipGeometry, DragStepsStopBeforeTheEdgeAndGoOnFromThere) {
    // The window at (100, 100), 320 x 180; the pointer moves left in steps of 40.
    PipDrag drag;
    PointD origin{100, 100};
    drag.begin({500, 500}, origin);
    std::vector<double> xs;
    for (double pointer = 460; pointer >= 340; pointer -= 40) {
        origin = PipGeometry::clampedOrigin(drag.target({pointer, 500}), {320, 180}, visible);
        drag.moved({pointer, 500}, origin);
        xs.push_back(origin.x);
    }
    EXPECT_EQ(xs, (std::vector<double>{60, 20, 8, 8}));
    // Back to the right: from where the clamp left it, not from where the pointer went.
    origin = PipGeometry::clampedOrigin(drag.target({370, 500}), {320, 180}, visible);
    EXPECT_EQ(origin.x, 38);
    EXPECT_TRUE(drag.isDragging());
    drag.end();
    EXPECT_FALSE(drag.isDragging());
}
