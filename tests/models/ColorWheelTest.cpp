// The colour wheel's maths: where a press chooses, where the marker goes, the sliders' texts.
#include "models/ColorWheel.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvessa;

TEST(ColorWheel, PressesChooseHueAndSaturationAndTheMarkerFollows) {
    constexpr double size = 200;
    const struct {
        const char* name;
        ColorWheel::Point press;
        std::optional<ColorWheel::Selection> chosen;
    } cases[] = {
        {"centre", {100, 100}, ColorWheel::Selection{0, 0}},
        {"right rim", {200, 100}, ColorWheel::Selection{0, 1}},
        {"bottom rim", {100, 200}, ColorWheel::Selection{0.25, 1}},
        {"left rim", {0, 100}, ColorWheel::Selection{0.5, 1}},
        {"top rim", {100, 0}, ColorWheel::Selection{0.75, 1}},
        {"half way down-right", {100 + 50 / std::sqrt(2.0), 100 + 50 / std::sqrt(2.0)}, ColorWheel::Selection{0.125, 0.5}},
        {"corner of the square", {2, 2}, std::nullopt},
        {"outside", {250, 100}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto chosen = ColorWheel::selectionAt(c.press, size);
        ASSERT_EQ(chosen.has_value(), c.chosen.has_value()) << c.name;
        if (!chosen) continue;
        EXPECT_NEAR(chosen->hue, c.chosen->hue, 1e-9) << c.name;
        EXPECT_NEAR(chosen->saturation, c.chosen->saturation, 1e-9) << c.name;
        EXPECT_LT(chosen->hue, 1) << c.name;
        const auto marker = ColorWheel::position(chosen->hue, chosen->saturation, size);
        EXPECT_NEAR(marker.x, c.press.x, 1e-9) << c.name;
        EXPECT_NEAR(marker.y, c.press.y, 1e-9) << c.name;
    }
    // A grey has no hue: saturation 0 puts the marker on the centre whatever the hue.
    const auto grey = ColorWheel::position(0, 0, size);
    EXPECT_EQ(grey.x, 100);
    EXPECT_EQ(grey.y, 100);
    EXPECT_FALSE(ColorWheel::selectionAt({0, 0}, 0)) << "a wheel without size chooses nothing";
}

TEST(ColorWheel, SliderTextsAreWholePercentCutOff) {
    const std::pair<double, const char*> cases[] = {{0.999, "99%"}, {0.5, "50%"}, {1, "100%"}, {0, "0%"},
                                                    {0.29, "29%"}, {0.005, "0%"}, {0.57, "57%"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(ColorWheel::percentText(value), text) << value;
}
