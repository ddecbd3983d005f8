// The numbers behind the presenter pointers, the countdown and the keystroke display, on the manual
// clock and a measurer of fixed metrics.
#include "models/Localization.h"
#include "platform/foundation/ManualScheduler.h"
#include "services/pointers/KeystrokeEngine.h"
#include "services/pointers/PointerMath.h"
#include "services/toolbar/ToolbarTimer.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvessa;

TEST(LaserPointer, CirclesAndAlphaBySize) {
    const struct {
        double size;
        std::size_t circles;
        double largest; // times the size
    } cases[] = {{5, 9, 1.625}, {10, 9, 1.75}, {15, 10, 1.875}, {20, 10, 2.0}, {25, 11, 2.125}};
    for (const auto& c : cases) {
        const auto circles = laserCircles(c.size);
        ASSERT_EQ(circles.size(), c.circles) << c.size;
        EXPECT_NEAR(circles.front().diameter, c.largest * c.size, 1e-9);
        for (std::size_t i = 1; i < circles.size(); ++i) EXPECT_LT(circles[i].diameter, circles[i - 1].diameter);
        for (const auto& circle : circles) EXPECT_LE(circle.alpha, 0.3 + 1e-12);
        EXPECT_NEAR(circles.back().alpha, 0.3, 1e-12) << "the core";
        EXPECT_NEAR(laserHaloRadius(c.size), c.largest * c.size / 2 + c.size / 2, 1e-9);
    }
    EXPECT_TRUE(laserCircles(0).empty());
    EXPECT_EQ(laserSizeForIndex(0), 5.0);
    EXPECT_EQ(laserSizeForIndex(5), std::nullopt);
    EXPECT_EQ(spotlightRadiusForIndex(4), 250.0);
    EXPECT_EQ(spotlightRadiusForIndex(-1), std::nullopt);
}

TEST(SpotlightPointer, GradientRadii) {
    const RectL frame(0, 0, 1000, 800);
    const auto middle = spotlightGradient({500, 400}, 100, frame);
    ASSERT_TRUE(middle);
    EXPECT_DOUBLE_EQ(middle->startRadius, 95);
    EXPECT_DOUBLE_EQ(middle->endRadius, 130);
    // A farthest corner nearer than 1.3 R ends the ramp there.
    const auto corner = spotlightGradient({10, 10}, 100, RectL(0, 0, 100, 80));
    ASSERT_TRUE(corner);
    EXPECT_NEAR(corner->endRadius, std::hypot(90, 70), 1e-9);
    // The whole frame within 0.95 R: nothing is shaded (drawn literally it would invert).
    EXPECT_EQ(spotlightGradient({50, 40}, 200, RectL(0, 0, 100, 80)), std::nullopt);
}

TEST(ZoomPointer, LevelsLabelsAndCrop) {
    const std::pair<int, const char*> levels[] = {{0, "1.5x"}, {1, "2.0x"}, {2, "3.0x"}, {3, "4.0x"}, {4, "5.0x"}, {7, "2.0x"}, {-1, "2.0x"}};
    for (const auto& [index, label] : levels) EXPECT_EQ(zoomLabel(zoomLevelForIndex(index)), label) << index;

    // A grab of 240 x 240 around the pointer: radius 60 at 2x, 24 at 5x.
    const auto twice = zoomCrop({120, 120}, 120 / 2.0, 240, 240);
    ASSERT_TRUE(twice);
    EXPECT_EQ(*twice, (RectD{60, 60, 120, 120}));
    const auto five = zoomCrop({120, 120}, 120 / 5.0, 240, 240);
    ASSERT_TRUE(five);
    EXPECT_EQ(*five, (RectD{96, 96, 48, 48}));
    // The pointer moved 70 px since the grab: the crop is cut at the grab's border.
    const auto cut = zoomCrop({190, 120}, 60, 240, 240);
    ASSERT_TRUE(cut);
    EXPECT_EQ(*cut, (RectD{130, 60, 110, 120}));
    EXPECT_EQ(zoomCrop({400, 120}, 60, 240, 240), std::nullopt);
}

TEST(Countdown, TextsAnglesAndColours) {
    using Ring = CountdownDisplay::RingColor;
    const struct {
        double remaining, interval;
        const char* text;
        bool red;
        Ring ring;
        double span;
    } cases[] = {
        {5, 5, "00:05", true, Ring::red, 360},
        {10, 60, "00:10", true, Ring::red, 60},
        {30, 60, "00:30", false, Ring::amber, 180},
        {31, 60, "00:31", false, Ring::accent, 186},
        {45, 90, "00:45", false, Ring::accent, 180},
        {3600, 3600, "01:00:00", false, Ring::accent, 360},
        {3599, 3600, "59:59", false, Ring::accent, 359.9},
        {12.7, 0.5, "00:12", false, Ring::amber, 0}, // no arc below a second
    };
    for (const auto& c : cases) {
        const auto display = countdownDisplay(c.remaining, c.interval);
        EXPECT_EQ(display.text, c.text);
        EXPECT_EQ(display.redText, c.red) << c.text;
        EXPECT_EQ(display.ringColor, c.ring) << c.text;
        EXPECT_DOUBLE_EQ(display.startDegrees, 270);
        EXPECT_NEAR(display.spanDegrees, c.span, 1e-9) << c.text;
    }
}

TEST(Countdown, DialogStartsFromTheLastIntervalKeptInRange) {
    const std::pair<double, int> cases[] = {{NAN, 60}, {INFINITY, 60}, {-5, 0}, {86400, 86399}, {1e12, 86399}, {90.9, 90}, {0, 0}};
    for (const auto& [stored, shown] : cases) EXPECT_EQ(timerDialogInitialSeconds(stored), shown) << stored;
}

namespace {

struct FakeDialogs final : TimerDialogs {
    int initial = -1;
    std::function<void(int)> onStart;
    int completed = 0;
    void showIntervalDialog(int initialSeconds, std::function<void(int)> start) override {
        initial = initialSeconds;
        onStart = std::move(start);
    }
    void showCompletedDialog() override { ++completed; }
};

struct CountdownFixture : ::testing::Test {
    ManualScheduler clock;
    Published<bool> active{false};
    Published<double> interval{60}, remaining{0}, lastUsed{NAN};
    int saves = 0, ticks = 0;
    CountdownAppState state{active, interval, remaining, lastUsed, [this] { ++saves; }};
    FakeDialogs dialogs;
    std::shared_ptr<ToolbarTimer> timer = ToolbarTimer::create();
    void SetUp() override {
        timer->setAppState(&state);
        timer->setDialogs(&dialogs);
        timer->setOnTimerTick([this] { ++ticks; });
    }
};

} // namespace

TEST_F(CountdownFixture, RunsDownAndOpensTheDialogOneSecondAfterZero) {
    timer->showTimerIntervalDialog();
    EXPECT_EQ(dialogs.initial, 60) << "a stored NaN shows a minute";
    EXPECT_EQ(saves, 0) << "nothing is stored before Start";
    dialogs.onStart(3);
    EXPECT_EQ(lastUsed.get(), 3);
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(active.get());
    EXPECT_EQ(remaining.get(), 3);
    EXPECT_EQ(ticks, 1);
    for (double expected : {2.0, 1.0, 0.0}) {
        clock.advance(1.0);
        EXPECT_EQ(remaining.get(), expected);
        EXPECT_EQ(dialogs.completed, 0);
    }
    clock.advance(1.0); // n + 1 seconds after the start
    EXPECT_FALSE(active.get());
    EXPECT_EQ(dialogs.completed, 1);
    EXPECT_FALSE(timer->isRunning());
    clock.advance(5.0);
    EXPECT_EQ(dialogs.completed, 1);
}

TEST_F(CountdownFixture, StopEndsWithoutDialogAndAGoneStateDoesNothing) {
    timer->startTimer(90);
    clock.advance(2.0);
    EXPECT_EQ(remaining.get(), 88);
    timer->stopTimer();
    EXPECT_FALSE(active.get());
    EXPECT_EQ(remaining.get(), 0);
    clock.advance(3.0);
    EXPECT_EQ(dialogs.completed, 0);

    timer->setAppState(nullptr);
    timer->startTimer(5);
    timer->showTimerIntervalDialog();
    EXPECT_FALSE(timer->isRunning());
    EXPECT_EQ(dialogs.initial, -1);
    EXPECT_EQ(timer->totalSeconds(), 60);
}

// Keystrokes.

namespace {

// Every character is 10 wide, every line 20 high (times the font's scale of 16).
struct FixedMeasurer final : TextMeasurer {
    SizeD size(const std::string& text, const TextAttributes& attributes) const override {
        const double s = attributes.fontSize / 16;
        std::size_t glyphs = 0;
        for (unsigned char c : text) glyphs += (c & 0xC0) != 0x80;
        return {10 * s * static_cast<double>(glyphs), 20 * s};
    }
};

struct KeystrokeFixture : ::testing::Test {
    ManualScheduler clock;
    int redraws = 0;
    KeystrokeEngine engine{[this] { ++redraws; }};
    FixedMeasurer measurer;
    const RectL frame{0, 0, 800, 600};
    std::vector<std::vector<std::string>> labels() const {
        std::vector<std::vector<std::string>> result;
        for (const auto& g : engine.groups()) result.push_back(g.labels);
        return result;
    }
    void type(std::initializer_list<const char*> keys, double gap = 0.1) {
        for (const char* key : keys) {
            engine.handleKeyDown(key, false);
            clock.advance(gap);
        }
    }
};

using Labels = std::vector<std::vector<std::string>>;

} // namespace

TEST_F(KeystrokeFixture, GroupsByTimeAndByModifiers) {
    type({"a", "b", "c"});
    clock.advance(0.75);
    type({"d"});
    EXPECT_EQ(labels(), (Labels{{"a", "b", "c"}, {"d"}}));

    engine.handleFlagsChanged({"Shift", "Ctrl"});
    EXPECT_EQ(engine.heldModifiers(), (std::vector<std::string>{"Ctrl", "Shift"}));
    EXPECT_EQ(engine.buildRows().front().groupIndex, std::nullopt) << "the held modifiers alone, first";
    engine.handleKeyDown("c", false);
    clock.advance(1.0); // no time window while modifiers are held
    engine.handleKeyDown("v", false);
    EXPECT_EQ(labels().back(), (std::vector<std::string>{"Ctrl", "Shift", "c", "v"}));
    EXPECT_TRUE(engine.modifiersConsumed());
    EXPECT_NE(engine.buildRows().front().groupIndex, std::nullopt) << "consumed modifiers have no row of their own";
    engine.handleFlagsChanged({});
    EXPECT_FALSE(engine.modifiersConsumed());

    // Named as the interface language's keyboards print them.
    LocalizationManager::shared().setCurrentLanguage(SupportedLanguage::german);
    engine.handleFlagsChanged({"Shift", "Super", "Ctrl"});
    EXPECT_EQ(engine.heldModifiers(), (std::vector<std::string>{"Strg", "Super", "Umschalt"}));
    LocalizationManager::shared().setCurrentLanguage(SupportedLanguage::english);
}

TEST_F(KeystrokeFixture, CapsTenKeysSixGroupsAndRepeats) {
    for (int i = 0; i < 11; ++i) engine.handleKeyDown(std::string(1, char('a' + i)), false);
    ASSERT_EQ(engine.groups().size(), 2u);
    EXPECT_EQ(engine.groups()[0].labels.size(), 10u);
    EXPECT_EQ(engine.groups()[1].labels, (std::vector<std::string>{"k"}));
    engine.handleKeyDown("k", true);
    EXPECT_EQ(engine.groups()[1].labels.size(), 1u) << "a repeat adds no keycap";

    // Seven groups at once: only the newest six are drawn.
    for (int i = 0; i < 59; ++i) engine.handleKeyDown(std::to_string(i), false);
    ASSERT_EQ(engine.groups().size(), 7u);
    const auto rows = engine.layout(frame, measurer, false);
    EXPECT_EQ(engine.groups().size(), 6u);
    EXPECT_EQ(engine.groups().back().labels.back(), "58");
    EXPECT_EQ(rows.size(), 6u);
}

TEST_F(KeystrokeFixture, FadesAndExpiresOnAChainThatStops) {
    engine.handleKeyDown("a", false);
    auto alpha = [&] { return engine.layout(frame, measurer, false).at(0).alpha; };
    EXPECT_DOUBLE_EQ(alpha(), 0);
    clock.advance(0.075);
    EXPECT_NEAR(alpha(), 0.5, 1e-9);
    clock.advance(0.075);
    EXPECT_NEAR(alpha(), 1, 1e-9);
    clock.advance(1.35 - 1e-6);
    EXPECT_NEAR(alpha(), 1, 1e-6) << "fully visible until 1.5 s";
    clock.advance(0.25 + 1e-6);
    EXPECT_NEAR(alpha(), 0.5, 1e-6);
    EXPECT_EQ(engine.nextRedrawDelay(Clock::now()), KeystrokeEngine::redrawInterval);
    clock.advance(0.3);
    EXPECT_TRUE(engine.groups().empty()) << "removed by a redraw tick after 2 s";
    EXPECT_FALSE(engine.isRedrawScheduled()) << "no timer once nothing changes";
    EXPECT_TRUE(engine.layout(frame, measurer, false).empty());

    // Reduce motion: no fade-in, the fade-out stays.
    engine.handleKeyDown("b", false);
    EXPECT_DOUBLE_EQ(engine.layout(frame, measurer, true).at(0).alpha, 1);
    clock.advance(1.75);
    EXPECT_NEAR(engine.layout(frame, measurer, true).at(0).alpha, 0.5, 1e-6);
}

TEST_F(KeystrokeFixture, AHeldKeyKeepsItsGroup) {
    engine.handleKeyDown("x", false);
    engine.setKeyHeld(true);
    clock.advance(5.0);
    ASSERT_EQ(engine.groups().size(), 1u);
    EXPECT_DOUBLE_EQ(engine.layout(frame, measurer, false).at(0).alpha, 1);
    engine.setKeyHeld(false);
    clock.advance(2.5);
    EXPECT_TRUE(engine.groups().empty());
}

TEST_F(KeystrokeFixture, LaysOutBottomCentredAndShrinksToFit) {
    type({"a", "b", "c"});
    auto rows = engine.layout(frame, measurer, false);
    ASSERT_EQ(rows.size(), 1u);
    // Three keycaps of (10 + 24) each, 6 apart: 114 wide, 32 high, 20 above the frame's bottom.
    const auto& caps = rows[0].keycaps;
    ASSERT_EQ(caps.size(), 3u);
    EXPECT_DOUBLE_EQ(caps[0].rect.x, 400 - 57);
    EXPECT_DOUBLE_EQ(caps[0].rect.y, 20);
    EXPECT_DOUBLE_EQ(caps[0].rect.width, 34);
    EXPECT_DOUBLE_EQ(caps[0].rect.height, 32);
    EXPECT_DOUBLE_EQ(caps[1].rect.x, caps[0].rect.maxX() + 6);
    clock.advance(1.0);
    type({"d"});
    rows = engine.layout(frame, measurer, false);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].keycaps[0].label, "d") << "the newest row at the bottom";
    EXPECT_DOUBLE_EQ(rows[1].keycaps[0].rect.y, 20 + 32 + 8);

    // A frame two rows cannot fit in: the oldest group goes, then the rest shrinks.
    rows = engine.layout(RectL(0, 0, 60, 70), measurer, false);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(engine.groups().size(), 1u);
    EXPECT_LT(rows[0].fontScale, 1);
    EXPECT_LE(rows[0].keycaps[0].rect.width, 60 - 32 + 1e-9);
    // No room at all: nothing drawn, nothing dropped.
    type({"e"});
    const auto before = engine.groups().size();
    EXPECT_TRUE(engine.layout(RectL(0, 0, 30, 30), measurer, false).empty());
    EXPECT_EQ(engine.groups().size(), before);
}

TEST_F(KeystrokeFixture, OffClearsOnTheNextEvent) {
    type({"a"});
    engine.handleFlagsChanged({"Ctrl"});
    bool enabled = false;
    engine.isEnabled = [&] { return enabled; };
    engine.handleKeyDown("b", false);
    EXPECT_TRUE(engine.groups().empty());
    EXPECT_FALSE(engine.heldModifiers().empty()) << "held modifiers stay until a modifier event";
    engine.handleFlagsChanged({"Ctrl", "Shift"});
    EXPECT_TRUE(engine.heldModifiers().empty());
    EXPECT_FALSE(engine.isRedrawScheduled());
}
