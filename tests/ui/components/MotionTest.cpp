// The animations' timing curves as functions of time.
#include "ui/components/Motion.h"

#include <gtest/gtest.h>

using namespace orvessa;

TEST(Motion, TheSuccessMarksTimeline) {
    struct Case {
        double seconds;
        double discLow, discHigh; // the disc's scale lies between these
        double tick;
    };
    const Case cases[] = {
        {0, 0.5, 0.5, 0},        // half size, nothing drawn
        {0.29, 0.95, 1.15, 0},    // the spring near or past full size; the tick not begun
        {0.6, 0.9, 1.1, 0.5},     // halfway along the tick: the curve is symmetric
        {0.9, 0.97, 1.03, 1},     // the tick whole; the disc settling
        {Motion::kCheckmarkDuration, 0.99, 1.01, 1},
    };
    for (const Case& c : cases) {
        const Motion::CheckmarkFrame frame = Motion::checkmarkFrame(c.seconds);
        EXPECT_GE(frame.discScale, c.discLow) << c.seconds;
        EXPECT_LE(frame.discScale, c.discHigh) << c.seconds;
        EXPECT_NEAR(frame.tickProgress, c.tick, 1e-6) << c.seconds;
    }
}

TEST(Motion, CurvesAtTheirEndsAndInBetween) {
    EXPECT_EQ(Motion::easeInOut(-1), 0);
    EXPECT_EQ(Motion::easeInOut(2), 1);
    EXPECT_LT(Motion::easeInOut(0.25), 0.25) << "slow in";
    EXPECT_GT(Motion::easeInOut(0.75), 0.75) << "slow out";
    // A swing of 2 s: up in the first period, back down in the second, and again.
    EXPECT_NEAR(Motion::swing(2.0, 2.0), 1, 1e-9);
    EXPECT_NEAR(Motion::swing(4.0, 2.0), 0, 1e-9);
    EXPECT_NEAR(Motion::swing(1.0, 2.0), Motion::swing(3.0, 2.0), 1e-9);
    EXPECT_GT(Motion::spring(0.29, 0.5, 0.6), 1) << "an underdamped spring overshoots";
}
