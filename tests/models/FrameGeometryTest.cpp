// The default frame of a ratio on a display, the custom size as typed, and the effective ratio.
#include "models/FrameGeometry.h"

#include <gtest/gtest.h>

#include <limits>

using namespace orvessa;

namespace {
const AspectRatio& preset(const std::string& id) { return *AspectRatio::preset(id); }
} // namespace

TEST(FrameGeometry, CustomSidesReadAsWholeDecimalNumbers) {
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"640", 640}, {"+640", 640}, {"-3", -3}, {"0", 0}, {"007", 7},
        {" 640", std::nullopt}, {"640 ", std::nullopt}, {"12a", std::nullopt}, {"", std::nullopt}, {"+", std::nullopt},
        {"+-3", std::nullopt}, {"1.5", std::nullopt}, {"\u0663", std::nullopt},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"9223372036854775808", std::nullopt}, // 2^63
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(parseCustomSide(text), value) << text;
}

TEST(FrameGeometry, TheEffectiveRatio) {
    const AspectRatio& selected = preset("4:3");
    EXPECT_EQ(effectiveAspectRatio(selected, true, "1280", "720"),
              (AspectRatio{"Custom (1280px \u00D7 720px)", "Custom (1280px \u00D7 720px)", 1280, 720, false}));
    EXPECT_EQ(effectiveAspectRatio(selected, false, "1280", "720"), selected);
    EXPECT_EQ(effectiveAspectRatio(selected, true, "0", "720"), selected);
    EXPECT_EQ(effectiveAspectRatio(selected, true, "1280", "abc"), selected);
    EXPECT_EQ(effectiveAspectRatio(selected, true, "-1280", "720"), selected);
}

TEST(FrameGeometry, TheDefaultFrame) {
    const SizeD display{1512, 982};
    const AspectRatio customWide = SavedRatio{"9F0C7C8E-4B4B-4E0C-9B0B-1D4B6F0E8A11", "Custom wide", 21, 9}.toAspectRatio();
    struct Case {
        AspectRatio ratio;
        SizeD display;
        RectL expected;
    };
    const Case cases[] = {
        {preset("16:9"), display, RectL(0, 65.75, 1512, 850.5)},
        {preset("9:16"), display, RectL(479.8125, 0, 552.375, 982)},
        {preset("Full Screen"), display, RectL(0, 0, 1512, 982)},
        {customSizeRatio(500, 500), display, RectL(506, 241, 500, 500)},
        // Larger than the display: centred, not clamped.
        {customSizeRatio(2000, 1000), display, RectL(-244, -9, 2000, 1000)},
        // "Custom" without a valid size: 500 x 500, no side above the display's.
        {preset("Custom"), display, RectL(506, 241, 500, 500)},
        {preset("Custom"), SizeD{400, 300}, RectL(0, 0, 400, 300)},
        // A saved ratio named like a custom size keeps its ratio: 21:9 spans the full width.
        {customWide, display, RectL(0, (982 - 1512 * 9.0 / 21) / 2, 1512, 1512 * 9.0 / 21)},
        // A display whose mode cannot be read.
        {preset("16:9"), SizeD{0, 0}, RectL(0, 0, 0, 0)},
        {preset("Full Screen"), SizeD{0, 0}, RectL(0, 0, 0, 0)},
        {customSizeRatio(500, 500), SizeD{0, 0}, RectL(-250, -250, 500, 500)},
        {preset("Custom"), SizeD{0, 0}, RectL(0, 0, 0, 0)},
    };
    for (const auto& c : cases) EXPECT_EQ(defaultFrameRect(c.ratio, c.display), c.expected) << c.ratio.id;
    EXPECT_TRUE(isCustomSizeRatio(preset("Custom")));
    EXPECT_TRUE(isCustomSizeRatio(customSizeRatio(1280, 720)));
    EXPECT_FALSE(isCustomSizeRatio(customWide));
}

TEST(FrameGeometry, TheFrameIsThePlacedOneElseTheDefault) {
    const RectL display(0, 0, 1512, 982);
    EXPECT_EQ(calculateFrameRect(RectL(10, 20, 300, 200), preset("Full Screen"), display), RectL(10, 20, 300, 200));
    EXPECT_EQ(calculateFrameRect(std::nullopt, preset("Full Screen"), display), display);
    EXPECT_EQ(calculateFrameRect(std::nullopt, preset("16:9"), display), RectL(0, 65.75, 1512, 850.5));
    // "Custom" without a valid size: 500 x 500 as the capture uses (never a division by zero).
    EXPECT_EQ(calculateFrameRect(std::nullopt, preset("Custom"), display), RectL(506, 241, 500, 500));
}

TEST(FrameGeometry, TheClampKeepsTheFrameOnTheDisplayAndAtLeast50Square) {
    const RectL display(0, 0, 1000, 800);
    const std::pair<RectL, RectL> cases[] = {
        {RectL(-20, -20, 30, 30), RectL(0, 0, 50, 50)},
        {RectL(900, 100, 300, 200), RectL(700, 100, 300, 200)},
        {RectL(100, 100, 300, 200), RectL(100, 100, 300, 200)},
        // 30 wide at the right edge: the minimum wins over the display and passes its edge.
        {RectL(970, 100, 30, 200), RectL(970, 100, 50, 200)},
        {RectL(-50, 700, 2000, 300), RectL(0, 500, 1000, 300)},
    };
    for (const auto& [rect, clamped] : cases) EXPECT_EQ(clampRectToDisplayBounds(rect, display), clamped);
}
