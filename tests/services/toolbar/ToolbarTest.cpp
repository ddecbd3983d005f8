// The toolbar model: button layout on every side, clicks, hover and the size-menu animation on the
// manual clock; the drawing toolbox it owns.
#include "platform/foundation/ManualScheduler.h"
#include "services/toolbar/Toolbar.h"
#include "services/toolbar/ToolbarAppState.h"
#include "services/toolbar/ToolbarLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace orvessa;

namespace {

using B = ToolbarButton::ButtonType;
using K = B::Kind;
using A = ToolbarAction;
using AK = A::Kind;
using Menu = Toolbar::SizeMenuType;

struct FakeToolbarState final : ToolbarAppState {
    Color color = Color::fromHex("#336699");
    ToolbarSize size = ToolbarSize::medium;
    int stroke = 3;
    int text = 4;
    ToolbarPosition position = ToolbarPosition::bottom;
    bool dark = false;

    Color drawingColor() const override { return color; }
    ToolbarSize toolbarSize() const override { return size; }
    int strokeWidth() const override { return stroke; }
    int textFontSize() const override { return text; }
    ToolbarPosition toolbarPosition() const override { return position; }
    bool isDarkAppearance() const override { return dark; }
};

const RectL display(0, 0, 1440, 900);
// Room on every side.
const RectL frame(100, 200, 800, 400);

PointD centre(const RectL& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

std::vector<K> kinds(const std::vector<ToolbarButton>& buttons) {
    std::vector<K> result;
    for (const auto& b : buttons) result.push_back(b.type.kind());
    return result;
}

// From the first button's start to the last one's end.
double length(const std::vector<ToolbarButton>& buttons) {
    auto bounds = buttonsUnion(buttons);
    return std::max(bounds->width, bounds->height);
}

// Every hover field that is set, the toolbar's and the toolbox's.
std::string hovered(const Toolbar& t) {
    std::string s;
    auto flag = [&](bool on, const char* name) {
        if (on) s += std::string(name) + " ";
    };
    auto index = [&](const std::optional<int>& i, const char* name) {
        if (i) s += std::string(name) + ":" + std::to_string(*i) + " ";
    };
    flag(t.hoveredMainButton, "main");
    flag(t.hoveredSpotlightButton, "spotlight");
    flag(t.hoveredLaserPointerButton, "laserPointer");
    flag(t.hoveredZoomPointerButton, "zoomPointer");
    flag(t.hoveredStrokeWidthButton, "strokeWidth");
    flag(t.hoveredTimerButton, "timer");
    flag(t.hoveredPausePlayButton, "pausePlay");
    flag(t.hoveredPositionRotateButton, "positionRotate");
    flag(t.hoveredTextSizeButton, "textSize");
    flag(t.hoveredCloseMenuButton, "closeMenu");
    index(t.hoveredSpotlightSizeIndex, "spotlightSize");
    index(t.hoveredLaserSizeIndex, "laserSize");
    index(t.hoveredZoomSizeIndex, "zoomSize");
    index(t.hoveredStrokeWidthSizeIndex, "strokeWidthSize");
    index(t.hoveredTextSizeIndex, "textSizeSize");
    index(t.drawingManager.hoveredToolIndex, "tool");
    flag(t.drawingManager.hoveredUndoButton, "undo");
    flag(t.drawingManager.hoveredRedoButton, "redo");
    flag(t.drawingManager.hoveredClearButton, "clear");
    flag(t.drawingManager.hoveredColorButton, "colorPicker");
    if (!s.empty()) s.pop_back();
    return s;
}

const std::vector<K> mainBar{K::positionRotate, K::spotlight, K::laserPointer, K::zoomPointer,
                             K::timer,          K::pausePlay, K::main};

} // namespace

TEST(ToolbarLayout, EverySideOutsideExactlyFittingAndInsideAtEverySize) {
    FakeToolbarState state;
    auto toolbar = Toolbar::create();
    const ToolbarPosition sides[] = {ToolbarPosition::bottom, ToolbarPosition::right, ToolbarPosition::top,
                                     ToolbarPosition::left};
    for (ToolbarSize size : {ToolbarSize::small, ToolbarSize::medium, ToolbarSize::large}) {
        const double s = orvessa::size(size);
        // The room between the frame and the display edge on the bar's side, and where the bar goes.
        const struct {
            double room;
            bool outside;
        } rooms[] = {{300, true}, {20 + s, true}, {20 + s - 1, false}};
        for (ToolbarPosition side : sides)
            for (const auto& room : rooms) {
                SCOPED_TRACE(std::string(rawValue(side)) + " size " + std::to_string(s) + " room " +
                             std::to_string(room.room));
                const double w = 600, h = 400;
                RectL f;
                switch (side) {
                case ToolbarPosition::bottom: f = RectL(300, room.room, w, h); break;
                case ToolbarPosition::top: f = RectL(300, display.height - room.room - h, w, h); break;
                case ToolbarPosition::right: f = RectL(display.width - room.room - w, 200, w, h); break;
                case ToolbarPosition::left: f = RectL(room.room, 200, w, h); break;
                }
                state.size = size;
                state.position = side;
                toolbar->setAppState(&state);
                const auto buttons = toolbar->calculateButtonRects(f, display);
                ASSERT_EQ(kinds(buttons), mainBar);
                const bool horizontal = side == ToolbarPosition::bottom || side == ToolbarPosition::top;
                for (std::size_t k = 0; k < buttons.size(); ++k) {
                    const RectL& r = buttons[k].rect;
                    EXPECT_EQ(r.width, s);
                    EXPECT_EQ(r.height, s);
                    // One pitch of s + 8 along the bar, rightward or upward.
                    if (k > 0) {
                        EXPECT_EQ(horizontal ? r.x - buttons[k - 1].rect.x : r.y - buttons[k - 1].rect.y, s + 8);
                    }
                }
                EXPECT_EQ(length(buttons), 7 * s + 48);
                const RectL bar = *buttonsUnion(buttons);
                // Centred on the frame along the bar.
                EXPECT_EQ(horizontal ? bar.x + bar.width / 2 : bar.y + bar.height / 2,
                          horizontal ? f.x + f.width / 2 : f.y + f.height / 2);
                // 20 points outside the frame's edge, or 20 points inside it.
                switch (side) {
                case ToolbarPosition::bottom:
                    EXPECT_EQ(room.outside ? f.minY() - bar.maxY() : bar.minY() - f.minY(), 20);
                    break;
                case ToolbarPosition::top:
                    EXPECT_EQ(room.outside ? bar.minY() - f.maxY() : f.maxY() - bar.maxY(), 20);
                    break;
                case ToolbarPosition::right:
                    EXPECT_EQ(room.outside ? bar.minX() - f.maxX() : f.maxX() - bar.maxX(), 20);
                    break;
                case ToolbarPosition::left:
                    EXPECT_EQ(room.outside ? f.minX() - bar.maxX() : bar.minX() - f.minX(), 20);
                    break;
                }
            }
    }
}

TEST(ToolbarLayout, TheBarsAndTheWindowFrameAtTheDefaultSize) {
    auto toolbar = Toolbar::create(); // no state: bottom, 32 points
    const auto mainButtons = toolbar->calculateButtonRects(frame, display);
    EXPECT_EQ(length(mainButtons), 272);
    EXPECT_EQ(mainButtons[0].rect, RectL(364, 148, 32, 32));
    EXPECT_EQ(mainButtons[1].rect.x, 404);
    EXPECT_EQ(toolbarWindowFrame(mainButtons), RectL(354, 138, 292, 52));
    EXPECT_FALSE(toolbarWindowFrame({}));

    toolbar->toggleExpansion({});
    const auto tools = toolbar->calculateButtonRects(frame, display);
    EXPECT_EQ(tools.size(), 17u);
    EXPECT_EQ(tools.front().type.kind(), K::closeMenu);
    EXPECT_EQ(length(tools), 672);
    EXPECT_EQ(tools.front().rect.x, 500 - 336);

    toolbar->toggleColorMode({});
    const auto colours = toolbar->calculateButtonRects(frame, display);
    EXPECT_EQ(colours.size(), 12u);
    EXPECT_EQ(length(colours), 472);

    toolbar->isZoomSizeMenuExpanded = true;
    toolbar->sizeMenuAnimationProgress = 1;
    const auto menu = toolbar->calculateButtonRects(frame, display);
    EXPECT_EQ(kinds(menu), (std::vector<K>{K::closeMenu, K::zoomSize, K::zoomSize, K::zoomSize, K::zoomSize, K::zoomSize}));
    for (int k = 0; k < 5; ++k) EXPECT_EQ(menu[std::size_t(k) + 1].type.sizeIndex(), k);
    EXPECT_EQ(length(menu), 232);
    EXPECT_EQ(toolbarWindowFrame(menu), RectL(500 - 116 - 10, 138, 252, 52));
}

TEST(ToolbarLayout, VerticalBarsRunUpward) {
    FakeToolbarState state;
    state.position = ToolbarPosition::right;
    auto toolbar = Toolbar::create();
    toolbar->setAppState(&state);
    auto buttons = toolbar->calculateButtonRects(frame, display);
    EXPECT_EQ(kinds(buttons), mainBar);
    for (std::size_t k = 1; k < buttons.size(); ++k) EXPECT_GT(buttons[k].rect.y, buttons[k - 1].rect.y);
    EXPECT_EQ(buttons.front().rect.y, 400 - 136); // positionRotate lowest, main highest

    state.position = ToolbarPosition::left;
    toolbar->toggleExpansion({});
    buttons = toolbar->calculateButtonRects(frame, display);
    EXPECT_EQ(buttons.front().type.kind(), K::closeMenu);
    EXPECT_EQ(buttons.front().rect.y, 400 - 336);
    EXPECT_EQ(buttons.back().type.kind(), K::clear);
    EXPECT_EQ(buttons.back().rect.y, 400 + 336 - 32);
}

// Every bar at every size and side, beside a small frame at each edge and corner of the display,
// and beside frames that fill it: all of it on the display, centred on the frame where that leaves
// its window there, else as near as it gets.
TEST(ToolbarLayout, EveryBarStaysOnTheDisplay) {
    const RectL frames[] = {RectL(0, 400, 120, 90),    RectL(1320, 400, 120, 90), RectL(600, 0, 120, 90),
                            RectL(600, 810, 120, 90),  RectL(0, 0, 120, 90),      RectL(1320, 810, 120, 90),
                            RectL(0, 0, 1440, 900),    RectL(0, 0, 60, 900),      RectL(600, 300, 120, 90)};
    enum class Set { main, sizeMenu, toolbox, colours };
    FakeToolbarState state;
    for (const RectL& displayed : {display, RectL(0, 0, 1280, 720)})
        for (ToolbarSize size : {ToolbarSize::small, ToolbarSize::medium, ToolbarSize::large})
            for (ToolbarPosition side : {ToolbarPosition::bottom, ToolbarPosition::right, ToolbarPosition::top, ToolbarPosition::left})
                for (Set set : {Set::main, Set::sizeMenu, Set::toolbox, Set::colours})
                    for (RectL f : frames) {
                        f = RectL(std::min(f.x, displayed.width - f.width), std::min(f.y, displayed.height - f.height),
                                  std::min(f.width, displayed.width), std::min(f.height, displayed.height));
                        SCOPED_TRACE(std::string(rawValue(side)) + " size " + std::to_string(orvessa::size(size)) + " set " +
                                     std::to_string(int(set)) + " frame " + std::to_string(f.x) + "," + std::to_string(f.y) +
                                     " " + std::to_string(f.width) + "x" + std::to_string(f.height) + " on " +
                                     std::to_string(displayed.height));
                        state.size = size;
                        state.position = side;
                        auto toolbar = Toolbar::create();
                        toolbar->setAppState(&state);
                        if (set == Set::toolbox || set == Set::colours) toolbar->toggleExpansion({});
                        if (set == Set::colours) toolbar->toggleColorMode({});
                        if (set == Set::sizeMenu) {
                            toolbar->isLaserSizeMenuExpanded = true;
                            toolbar->sizeMenuAnimationProgress = 1;
                        }
                        const auto buttons = toolbar->calculateButtonRects(f, displayed);
                        ASSERT_FALSE(buttons.empty());
                        const RectL bar = *buttonsUnion(buttons);
                        EXPECT_GE(bar.minX(), displayed.minX());
                        EXPECT_GE(bar.minY(), displayed.minY());
                        EXPECT_LE(bar.maxX(), displayed.maxX());
                        EXPECT_LE(bar.maxY(), displayed.maxY());
                        const bool horizontal = bar.width > bar.height;
                        const double middle = horizontal ? f.x + f.width / 2 : f.y + f.height / 2;
                        const double along = horizontal ? bar.width : bar.height;
                        const double room = horizontal ? displayed.width : displayed.height;
                        // Along the side its window, 10 points around it, is on the display too.
                        const double centred = std::clamp(middle - along / 2, 10.0, room - 10 - along);
                        EXPECT_EQ(horizontal ? bar.x : bar.y, centred);
                    }
}

// The large toolbox is longer than a 720-point display is high: on the left or right it lies
// along the bottom (or the top, when only that has room outside the frame) and draws its divider
// across the bar as it runs.
TEST(ToolbarLayout, ABarLongerThanItsSideLiesAlongASideAcrossIt) {
    const RectL low(0, 0, 1280, 720);
    FakeToolbarState state;
    state.size = ToolbarSize::large;
    for (ToolbarPosition side : {ToolbarPosition::left, ToolbarPosition::right}) {
        state.position = side;
        auto toolbar = Toolbar::create();
        toolbar->setAppState(&state);
        toolbar->toggleExpansion({});
        auto buttons = toolbar->calculateButtonRects(RectL(300, 200, 600, 300), low);
        ASSERT_EQ(buttons.size(), 17u);
        EXPECT_EQ(buttons[1].rect.y, buttons[0].rect.y) << "a row";
        EXPECT_EQ(buttons[0].rect.maxY(), 200 - 20) << "below the frame";
        buttons = toolbar->calculateButtonRects(RectL(300, 0, 600, 300), low);
        EXPECT_EQ(buttons[0].rect.minY(), 300 + 20) << "above a frame at the bottom edge";
        // The main bar fits upright.
        toolbar->toggleExpansion({});
        buttons = toolbar->calculateButtonRects(RectL(300, 200, 600, 300), low);
        EXPECT_EQ(buttons[1].rect.x, buttons[0].rect.x);
    }
}

TEST(ToolbarLayout, TheStrokeWidthButtonBecomesTheTextSizeButtonForTextAndNumbers) {
    struct Case {
        DrawMode mode;
        bool textSelected, numberSelected, pathSelected;
        K expected;
    };
    const Case cases[] = {
        {DrawMode::text(), false, false, false, K::textSize},
        {DrawMode::number(), false, false, false, K::textSize},
        {DrawMode::hand(), true, false, false, K::textSize},
        {DrawMode::hand(), false, true, false, K::textSize},
        {DrawMode::hand(), false, false, true, K::strokeWidth},
        {DrawMode::hand(), false, false, false, K::strokeWidth},
        {DrawMode::freehand(), true, false, false, K::strokeWidth},
    };
    auto toolbar = Toolbar::create();
    toolbar->toggleExpansion({});
    for (const auto& c : cases) {
        SCOPED_TRACE(*c.mode.index());
        auto& dm = toolbar->drawingManager;
        dm.currentDrawMode = c.mode;
        dm.isTextAnnotationSelected = c.textSelected;
        dm.isNumberAnnotationSelected = c.numberSelected;
        dm.isDrawingPathSelected = c.pathSelected;
        const auto buttons = toolbar->calculateButtonRects(frame, display);
        // After the close button and the eleven tools, in the same place.
        EXPECT_EQ(buttons[12].type.kind(), c.expected);
        EXPECT_EQ(buttons[12].rect.x, 164 + 12 * 40);
        EXPECT_EQ(buttons[13].type.kind(), K::colorPicker);
    }
}

TEST(Toolbar, SetAppStateTakesOverColourSizeAndIndices) {
    FakeToolbarState state;
    state.size = ToolbarSize::large;
    auto toolbar = Toolbar::create();
    EXPECT_EQ(toolbar->currentStrokeWidthIndex, 1);
    EXPECT_EQ(toolbar->currentTextFontSizeIndex, 2);
    EXPECT_EQ(toolbar->currentSpotlightSizeIndex, 1);
    EXPECT_EQ(toolbar->currentColor(), Color::fromHex("#FF3B30"));
    toolbar->setAppState(&state);
    EXPECT_EQ(toolbar->currentColor(), state.color);
    EXPECT_EQ(toolbar->toolbarSize, 40);
    EXPECT_EQ(toolbar->currentStrokeWidthIndex, 3);
    EXPECT_EQ(toolbar->currentTextFontSizeIndex, 4);
    state.size = ToolbarSize::small;
    toolbar->setAppState(&state);
    EXPECT_EQ(toolbar->calculateButtonRects(frame, display)[0].rect.width, 24);
}

TEST(Toolbar, SizeTablesClampTheIndex) {
    EXPECT_EQ(Toolbar::strokeWidthForIndex(-1), 1);
    EXPECT_EQ(Toolbar::strokeWidthForIndex(3), 8);
    EXPECT_EQ(Toolbar::strokeWidthForIndex(4), 12);
    EXPECT_EQ(Toolbar::textSizeForIndex(0), 14);
    EXPECT_EQ(Toolbar::textSizeForIndex(2), 28);
    EXPECT_EQ(Toolbar::textSizeForIndex(9), 48);
}

TEST(ToolbarClick, EveryButtonGivesItsAction) {
    auto toolbar = Toolbar::create();
    auto buttons = toolbar->calculateButtonRects(frame, display);
    const AK expected[] = {AK::rotatePosition, AK::toggleSpotlight, AK::toggleLaserPointer, AK::toggleZoomPointer,
                           AK::toggleTimer,    AK::togglePausePlay, AK::toggleToolbox};
    for (std::size_t k = 0; k < buttons.size(); ++k)
        EXPECT_EQ(toolbar->handleClick(centre(buttons[k].rect), buttons)->kind(), expected[k]) << k;
    // Between two buttons, and on a button's far edge, which belongs to the gap.
    EXPECT_FALSE(toolbar->handleClick({buttons[0].rect.maxX() + 4, buttons[0].rect.y + 4}, buttons));
    EXPECT_FALSE(toolbar->handleClick({buttons[0].rect.maxX(), buttons[0].rect.y + 4}, buttons));
    EXPECT_TRUE(toolbar->handleClick({buttons[0].rect.minX(), buttons[0].rect.minY()}, buttons));

    // The toolbox: tools, the stroke width, colour picker, undo, redo, clear.
    toolbar->toggleExpansion({});
    buttons = toolbar->calculateButtonRects(frame, display);
    auto click = [&](std::size_t i) { return toolbar->handleClick(centre(buttons[i].rect), buttons); };
    EXPECT_EQ(click(0)->kind(), AK::toggleToolbox);
    EXPECT_EQ(click(5)->kind(), AK::selectTool);
    EXPECT_EQ(click(5)->drawMode(), DrawMode::line(true));
    const AK rest[] = {AK::toggleStrokeWidthMenu, AK::colorPicker, AK::undo, AK::redo, AK::clear};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(click(12 + i)->kind(), rest[i]);

    // Colours carry the colour shown in the current appearance.
    FakeToolbarState state;
    state.dark = true;
    toolbar->setAppState(&state);
    toolbar->toggleColorMode({});
    buttons = toolbar->calculateButtonRects(frame, display);
    EXPECT_EQ(click(1)->swatchColor(), (Color{1, 1, 1, 1}));
    EXPECT_EQ(click(3)->kind(), AK::selectColor);
    EXPECT_EQ(click(3)->swatchColor(), Color::fromHex("#FF453A"));
    state.dark = false;
    buttons = toolbar->calculateButtonRects(frame, display);
    EXPECT_EQ(click(3)->swatchColor(), Color::fromHex("#FF3B30"));
    EXPECT_EQ(click(11)->swatchColor(), Color::fromHex("#8E8E93"));
}

TEST(ToolbarClick, SizeMenusAndTheirCloseButton) {
    struct Case {
        Menu menu;
        bool Toolbar::*flag;
        AK close, select;
    };
    const Case cases[] = {
        {Menu::spotlight, &Toolbar::isSpotlightSizeMenuExpanded, AK::toggleSpotlight, AK::selectSpotlightSize},
        {Menu::laser, &Toolbar::isLaserSizeMenuExpanded, AK::toggleLaserPointer, AK::selectLaserSize},
        {Menu::zoom, &Toolbar::isZoomSizeMenuExpanded, AK::toggleZoomPointer, AK::selectZoomSize},
        {Menu::strokeWidth, &Toolbar::isStrokeWidthMenuExpanded, AK::toggleStrokeWidthMenu, AK::selectStrokeWidth},
        {Menu::textSize, &Toolbar::isTextSizeMenuExpanded, AK::toggleTextSizeMenu, AK::selectTextSize},
    };
    for (bool toolboxOpen : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(int(c.menu));
            auto toolbar = Toolbar::create();
            if (toolboxOpen) toolbar->toggleExpansion({});
            (*toolbar).*c.flag = true;
            toolbar->sizeMenuAnimationProgress = 1;
            const auto buttons = toolbar->calculateButtonRects(frame, display);
            ASSERT_EQ(buttons.size(), 6u);
            EXPECT_EQ(toolbar->handleClick(centre(buttons[0].rect), buttons)->kind(), c.close);
            const auto chosen = toolbar->handleClick(centre(buttons[4].rect), buttons);
            EXPECT_EQ(chosen->kind(), c.select);
            EXPECT_EQ(chosen->sizeIndex(), 3);
        }
}

TEST(ToolbarClick, ACloseButtonWithNothingOpenLetsTheScanGoOn) {
    auto toolbar = Toolbar::create();
    const RectL r(0, 0, 32, 32);
    EXPECT_FALSE(toolbar->handleClick({16, 16}, {{r, K::closeMenu}}));
    EXPECT_EQ(toolbar->handleClick({16, 16}, {{r, K::closeMenu}, {r, K::timer}})->kind(), AK::toggleTimer);
    // With the toolbox open the close button decides.
    toolbar->toggleExpansion({});
    EXPECT_EQ(toolbar->handleClick({16, 16}, {{r, K::closeMenu}, {r, K::timer}})->kind(), AK::toggleToolbox);
    // An open size menu wins over the toolbox.
    toolbar->isStrokeWidthMenuExpanded = true;
    EXPECT_EQ(toolbar->handleClick({16, 16}, {{r, K::closeMenu}})->kind(), AK::toggleStrokeWidthMenu);
}

TEST(ToolbarHover, EveryButtonUnderThePointerAndNothingElse) {
    auto toolbar = Toolbar::create();
    auto buttons = toolbar->calculateButtonRects(frame, display);
    const char* expected[] = {"positionRotate", "spotlight", "laserPointer", "zoomPointer", "timer", "pausePlay", "main"};
    for (std::size_t k = 0; k < buttons.size(); ++k) {
        toolbar->updateHoverState(centre(buttons[k].rect), buttons);
        EXPECT_EQ(hovered(*toolbar), expected[k]);
    }
    toolbar->updateHoverState({0, 0}, buttons);
    EXPECT_EQ(hovered(*toolbar), "");

    // Overlapping buttons are all hovered; tools and colours count from after the close button.
    const RectL r(0, 0, 32, 32);
    toolbar->updateHoverState({5, 5}, {{RectL(100, 0, 32, 32), K::closeMenu},
                                       {r, B::tool(DrawMode::hand())},
                                       {r, K::spotlight},
                                       {r, K::undo}});
    EXPECT_EQ(hovered(*toolbar), "spotlight tool:0 undo");

    toolbar->toggleExpansion({});
    buttons = toolbar->calculateButtonRects(frame, display);
    const std::pair<std::size_t, const char*> toolbox[] = {
        {0, "closeMenu"}, {1, "tool:0"}, {11, "tool:10"}, {12, "strokeWidth"}, {13, "colorPicker"},
        {14, "undo"},     {15, "redo"},  {16, "clear"},
    };
    for (const auto& [i, name] : toolbox) {
        toolbar->updateHoverState(centre(buttons[i].rect), buttons);
        EXPECT_EQ(hovered(*toolbar), name);
    }
    toolbar->isTextSizeMenuExpanded = true;
    toolbar->sizeMenuAnimationProgress = 1;
    buttons = toolbar->calculateButtonRects(frame, display);
    toolbar->updateHoverState(centre(buttons[3].rect), buttons);
    EXPECT_EQ(hovered(*toolbar), "textSizeSize:2");
    toolbar->clearHoverState();
    EXPECT_EQ(hovered(*toolbar), "");
}

namespace {

struct Animation : ::testing::Test {
    // Runs `steps` ticks of the 0.005 s animation timer.
    void step(int steps) {
        for (int i = 0; i < steps; ++i) scheduler.advance(0.005);
    }
    std::function<void()> counter() {
        return [this] { ++updates; };
    }
    std::vector<K> shown() { return kinds(toolbar->calculateButtonRects(frame, display)); }

    ManualScheduler scheduler;
    std::shared_ptr<Toolbar> toolbar = Toolbar::create();
    int updates = 0;
};

} // namespace

TEST_F(Animation, OpeningEasesOverSixtyStepsAndUpdatesSixtyOneTimes) {
    toolbar->toggleSizeMenu(Menu::spotlight, counter());
    EXPECT_TRUE(toolbar->isSpotlightSizeMenuExpanded);
    EXPECT_EQ(toolbar->sizeMenuAnimationProgress, 0);
    EXPECT_EQ(shown(), mainBar); // nothing shown before the first step
    const std::pair<int, double> eased[] = {{6, 0.004}, {15, 0.0625}, {30, 0.5}, {45, 0.9375}, {59, 1 - 1.0 / 54000}};
    int done = 0;
    for (const auto& [n, progress] : eased) {
        step(n - done);
        done = n;
        EXPECT_NEAR(toolbar->sizeMenuAnimationProgress, progress, 1e-12) << n;
        EXPECT_EQ(updates, n);
    }
    EXPECT_EQ(shown().front(), K::closeMenu);
    step(1);
    EXPECT_EQ(toolbar->sizeMenuAnimationProgress, 1);
    EXPECT_EQ(updates, 61);
    EXPECT_FALSE(toolbar->animationTimer);
    step(10);
    EXPECT_EQ(updates, 61);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(Animation, AClosingMenuStaysUntilTheLastStepThenTheBarBeforeReturns) {
    toolbar->toggleExpansion({});
    toolbar->toggleSizeMenu(Menu::strokeWidth, counter());
    step(60);
    ASSERT_EQ(shown().size(), 6u);

    toolbar->toggleSizeMenu(Menu::strokeWidth, counter());
    EXPECT_TRUE(toolbar->isStrokeWidthMenuExpanded);
    step(59);
    EXPECT_GT(toolbar->sizeMenuAnimationProgress, 0);
    EXPECT_TRUE(toolbar->isStrokeWidthMenuExpanded);
    EXPECT_EQ(shown().size(), 6u);
    step(1);
    EXPECT_EQ(toolbar->sizeMenuAnimationProgress, 0);
    EXPECT_FALSE(toolbar->isStrokeWidthMenuExpanded);
    EXPECT_EQ(updates, 122);
    EXPECT_EQ(shown().size(), 17u); // the toolbox again
}

TEST_F(Animation, AChosenStrokeWidthReturnsTheToolboxAtOnceAndTheNextMenuShowsAtOnce) {
    toolbar->toggleExpansion({});
    toolbar->toggleSizeMenu(Menu::strokeWidth, counter());
    step(60);
    // What the frame view does when a width is picked.
    toolbar->isStrokeWidthMenuExpanded = false;
    EXPECT_EQ(toolbar->sizeMenuAnimationProgress, 1);
    EXPECT_EQ(shown().size(), 17u);

    toolbar->toggleSizeMenu(Menu::textSize, counter());
    EXPECT_EQ(shown()[1], K::textSizeSize);
    step(60);
    EXPECT_EQ(toolbar->sizeMenuAnimationProgress, 1);
    EXPECT_EQ(shown()[1], K::textSizeSize);
}

TEST_F(Animation, SwitchingMenusReplacesTheOpenOne) {
    toolbar->toggleSizeMenu(Menu::spotlight, counter());
    step(60);
    toolbar->toggleSizeMenu(Menu::laser, counter());
    EXPECT_FALSE(toolbar->isSpotlightSizeMenuExpanded);
    EXPECT_EQ(shown()[1], K::laserSize);
    step(60);
    EXPECT_EQ(toolbar->sizeMenuAnimationProgress, 1);
    EXPECT_TRUE(toolbar->isLaserSizeMenuExpanded);

    // The text-size menu closes the stroke-width menu; the stroke-width menu leaves the text size alone.
    toolbar->isStrokeWidthMenuExpanded = true;
    toolbar->toggleSizeMenu(Menu::textSize, counter());
    EXPECT_FALSE(toolbar->isLaserSizeMenuExpanded);
    EXPECT_FALSE(toolbar->isStrokeWidthMenuExpanded);
    toolbar->toggleSizeMenu(Menu::strokeWidth, counter());
    EXPECT_TRUE(toolbar->isTextSizeMenuExpanded);
    EXPECT_EQ(shown()[1], K::strokeWidthSize);

    // Switching mid-way goes on from where the last animation stood.
    toolbar = Toolbar::create();
    toolbar->toggleSizeMenu(Menu::zoom, counter());
    step(30);
    toolbar->toggleSizeMenu(Menu::spotlight, counter());
    step(1);
    EXPECT_NEAR(toolbar->sizeMenuAnimationProgress, 0.5 + 0.5 * 4 / 216000.0, 1e-12);
    step(59);
    EXPECT_EQ(toolbar->sizeMenuAnimationProgress, 1);
    EXPECT_EQ(shown()[1], K::spotlightSize);
}

TEST_F(Animation, AToolbarDestroyedMidAnimationStopsItsTimer) {
    toolbar->toggleSizeMenu(Menu::zoom, counter());
    step(10);
    toolbar.reset();
    step(60);
    EXPECT_EQ(updates, 10);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST(DrawingManager, OpeningClosingAndColourMode) {
    DrawingManager dm;
    int updates = 0;
    auto update = [&] { ++updates; };
    dm.toggleExpansion(update);
    EXPECT_TRUE(dm.isExpanded);
    EXPECT_EQ(dm.animationProgress, 1);
    EXPECT_EQ(dm.currentDrawMode, DrawMode::freehand()); // the first time

    dm.currentDrawMode = DrawMode::square(true);
    dm.toggleExpansion(update);
    EXPECT_FALSE(dm.isDrawToolActive());
    EXPECT_EQ(dm.animationProgress, 0);
    EXPECT_EQ(dm.lastDrawMode, DrawMode::square(true));

    // The hand is not remembered; colour mode does not survive closing.
    dm.toggleExpansion(update);
    EXPECT_EQ(dm.currentDrawMode, DrawMode::square(true));
    dm.currentDrawMode = DrawMode::hand();
    dm.toggleColorMode(update);
    EXPECT_TRUE(dm.isColorMode);
    dm.toggleExpansion(update);
    dm.toggleExpansion(update);
    EXPECT_EQ(dm.currentDrawMode, DrawMode::square(true));
    EXPECT_FALSE(dm.isColorMode);
    EXPECT_EQ(updates, 6);

    EXPECT_FALSE(DrawingManager::handleDrawingToolClick(K::timer));
    EXPECT_FALSE(DrawingManager::handleDrawingToolClick(K::closeMenu));
    EXPECT_EQ(DrawingManager::handleDrawingToolClick(K::redo)->kind(), AK::redo);

    // Closed: no toolbox buttons.
    dm.toggleExpansion(update);
    EXPECT_TRUE(dm.calculateToolButtonRectsForPosition(frame, display, 32, ToolbarPosition::bottom, false).empty());
}
