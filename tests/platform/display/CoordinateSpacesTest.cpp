// The conversions between coordinate spaces, on worked examples of the tracker, follower, resizer and capture.
#include "platform/display/CoordinateSpaces.h"
#include "platform/display/DisplayList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvessa;

TEST(CoordinateSpaces, WindowBoundsBecomeDisplayLocal) {
    EXPECT_EQ(CoordinateSpaces::toL(RectG(10, 20, 300, 200), RectG(0, 0, 1440, 900)), RectL(10, 680, 300, 200));
    const RectG secondary(1440, -200, 1920, 1080);
    EXPECT_EQ(CoordinateSpaces::toL(RectG(1500, 0, 400, 300), secondary), RectL(60, 580, 400, 300));
    EXPECT_EQ(CoordinateSpaces::toG(RectL(60, 580, 400, 300), secondary), RectG(1500, 0, 400, 300));
}

TEST(CoordinateSpaces, GlobalYDownAndYUpMirrorAboutTheMainDisplay) {
    const CoordinateSpaces spaces(RectR(0, 0, 1440, 900), 1.0);
    EXPECT_EQ(spaces.toC(RectG(200, 100, 1000, 600)), RectC(200, 200, 1000, 600));
    const CoordinateSpaces tall(RectR(0, 0, 1200, 900), 1.0);
    EXPECT_EQ(tall.toG(RectC(100, 50, 800, 600)), RectG(100, 250, 800, 600));
    EXPECT_EQ(tall.cPointToG(tall.gPointToC({30, 40})), (PointD{30, 40}));
}

TEST(CoordinateSpaces, RootPixelsAndPointsFollowTheMainDisplayAndScale) {
    const CoordinateSpaces spaces(RectR(100, 50, 2880, 1800), 2.0);
    EXPECT_EQ(spaces.toG(RectR(300, 250, 200, 100)), RectG(100, 100, 100, 50));
    EXPECT_EQ(spaces.toR(RectG(100, 100, 100, 50)), RectR(300, 250, 200, 100));
    EXPECT_EQ(spaces.rootPointToG({100, 50}), (PointD{0, 0}));
    EXPECT_EQ(CoordinateSpaces::toT(RectL(100, 200, 800, 450), 1080), RectT(100, 430, 800, 450));
    EXPECT_EQ(CoordinateSpaces::toL(RectT(100, 430, 800, 450), 1080), RectL(100, 200, 800, 450));
}

TEST(CoordinateSpaces, SourceRectangleBecomesRootPixels) {
    // The origin rounds to the nearest pixel; the size is the output size.
    EXPECT_EQ(CoordinateSpaces::sourcePixels(RectT(105, 435, 790, 440), RectR(1920, 0, 3840, 2160), 2.0, 1580, 880),
              (PixelRect{2130, 870, 1580, 880}));
    EXPECT_EQ(CoordinateSpaces::sourcePixels(RectT(3.6, 1075.6, 2.8, 0.8), RectR(0, 0, 3840, 2160), 2.0, 5, 1),
              (PixelRect{7, 2151, 5, 1}));
    EXPECT_EQ(CoordinateSpaces::outputPixels(0.8, 2.0), 1);
    EXPECT_EQ(CoordinateSpaces::outputPixels(2.8, 2.0), 5);
    EXPECT_EQ(CoordinateSpaces::outputPixels(std::numeric_limits<double>::quiet_NaN(), 2.0), 1);
    EXPECT_EQ(CoordinateSpaces::outputPixels(-4, 1.0), 1);
}

TEST(DisplayList, BackingScaleAndMainDisplayOfASnapshot) {
    FakeDisplayList displays(FakeDisplayList::single(9, 800, 600, 2.0));
    EXPECT_DOUBLE_EQ(displays.backingScale(9), 2.0);
    EXPECT_DOUBLE_EQ(displays.backingScale(12345), 2.0);
    EXPECT_EQ(displays.snapshot().main()->rootBounds, RectR(0, 0, 1600, 1200));
    int changes = 0;
    auto subscription = displays.onChanged([&] { ++changes; });
    displays.set(FakeDisplayList::single(3, 1024, 768, 1.0));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(displays.snapshot().mainDisplayID, 3u);
    EXPECT_DOUBLE_EQ(FakeDisplayList().backingScale(1), 1.0);
}
