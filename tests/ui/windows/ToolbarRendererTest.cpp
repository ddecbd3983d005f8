// What each toolbar button shows for the model and the state: its highlight, hover, visibility,
// disabled state, scale, background and icon.
#include "services/toolbar/Toolbar.h"
#include "ui/windows/ToolbarRenderer.h"

#include <gtest/gtest.h>

#include <clocale>

using namespace orvessa;

namespace {

using Kind = ToolbarButton::ButtonType::Kind;

ToolbarButtonLook lookOf(const Toolbar& toolbar, ToolbarButton::ButtonType type, std::optional<ToolbarRenderState> state = {},
                         std::size_t index = 0) {
    return ToolbarRenderer::look({RectL(0, 0, 32, 32), type}, index, toolbar, state);
}

ToolbarRenderState mirroring(bool paused) {
    ToolbarRenderState state;
    state.isMirroring = true;
    state.isMirroringPaused = paused;
    return state;
}

} // namespace

TEST(ToolbarRenderer, AHoveredUndoThatCannotUndoIsDisabledUnscaledAndWithoutBackground) {
    auto toolbar = Toolbar::create();
    toolbar->drawingManager.animationProgress = 1;
    toolbar->drawingManager.hoveredUndoButton = true;
    const ToolbarButtonLook undo = lookOf(*toolbar, Kind::undo);
    EXPECT_TRUE(undo.visible);
    EXPECT_TRUE(undo.disabled);
    EXPECT_FALSE(undo.activeHover());
    EXPECT_EQ(undo.scale(), 1.0);
    EXPECT_FALSE(undo.background(false));
    EXPECT_EQ(undo.icon.symbol, "arrow.uturn.left");

    toolbar->canUndo = true;
    const ToolbarButtonLook enabled = lookOf(*toolbar, Kind::undo);
    EXPECT_EQ(enabled.scale(), 1.15);
    EXPECT_EQ(enabled.background(true), (Color{1, 1, 1, 0.08}));
    EXPECT_EQ(enabled.background(false), (Color{1, 1, 1, 0.15}));
}

TEST(ToolbarRenderer, PauseIsDisabledWhileIdleAndShowsPlayHighlightedWhilePaused) {
    auto toolbar = Toolbar::create();
    struct Case {
        std::optional<ToolbarRenderState> state;
        bool disabled, highlighted;
        const char* symbol;
    };
    for (const Case& c : {Case{std::nullopt, true, false, "pause"}, Case{ToolbarRenderState{}, true, false, "pause"},
                          Case{mirroring(false), false, false, "pause"}, Case{mirroring(true), false, true, "play"}}) {
        const ToolbarButtonLook pause = lookOf(*toolbar, Kind::pausePlay, c.state);
        EXPECT_EQ(pause.disabled, c.disabled);
        EXPECT_EQ(pause.highlighted, c.highlighted);
        EXPECT_EQ(pause.icon.symbol, c.symbol);
    }
    const ToolbarButtonLook paused = lookOf(*toolbar, Kind::pausePlay, mirroring(true));
    EXPECT_EQ(paused.scale(), 1.05);
    EXPECT_EQ(paused.background(false), (Color{0.5, 0.5, 0.5, 0.15}));
    EXPECT_EQ(paused.background(true), (Color{1, 1, 1, 0.1}));
}

TEST(ToolbarRenderer, VisibilityFollowsTheToolboxAndTheSizeMenuProgress) {
    auto toolbar = Toolbar::create();
    struct Case {
        double toolbox, sizeMenu;
        bool tool, undo, closeMenu, sizeEntry;
    };
    const Case cases[] = {
        {0, 0, false, false, false, false},
        {1, 0, true, true, true, false},
        {0.5, 0, true, false, true, false},  // undo needs (p - 0.8) x 5 > 0.01
        {0.801, 0, true, false, true, false},
        {0.9, 0, true, true, true, false},
        {1, 0.005, true, true, false, false}, // a size menu's own progress decides the close button
        {0, 0.5, false, false, true, true},
    };
    for (const Case& c : cases) {
        toolbar->drawingManager.animationProgress = c.toolbox;
        toolbar->sizeMenuAnimationProgress = c.sizeMenu;
        EXPECT_EQ(lookOf(*toolbar, ToolbarButton::ButtonType::tool(DrawMode::freehand())).visible, c.tool) << c.toolbox;
        EXPECT_EQ(lookOf(*toolbar, Kind::undo).visible, c.undo) << c.toolbox;
        EXPECT_EQ(lookOf(*toolbar, Kind::closeMenu).visible, c.closeMenu) << c.toolbox << " " << c.sizeMenu;
        EXPECT_EQ(lookOf(*toolbar, ToolbarButton::ButtonType::laserSize(2)).visible, c.sizeEntry);
        EXPECT_TRUE(lookOf(*toolbar, Kind::spotlight).visible) << "always";
    }
}

TEST(ToolbarRenderer, SizeMenusShowTheirEntriesWithTheLinesCapped) {
    auto toolbar = Toolbar::create();
    toolbar->sizeMenuAnimationProgress = 1;
    toolbar->currentSpotlightSizeIndex = 2;
    const double factors[] = {0.3, 0.475, 0.65, 0.825, 1.0};
    const double strokeLines[] = {1, 2, 4, 8, 8};
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); // a decimal comma where the system has it
    const char* zoom[] = {"1.5x", "2.0x", "3.0x", "4.0x", "5.0x"};
    const char* texts[] = {"14", "20", "28", "36", "48"};
    for (int k = 0; k < 5; ++k) {
        const ToolbarButtonLook dot = lookOf(*toolbar, ToolbarButton::ButtonType::spotlightSize(k));
        EXPECT_EQ(dot.icon.kind, ToolbarIcon::Kind::sizeDot);
        EXPECT_DOUBLE_EQ(dot.icon.sizeFactor, factors[k]);
        EXPECT_EQ(dot.highlighted, k == 2);
        EXPECT_EQ(dot.scale(), k == 2 ? 1.05 : 1.0);
        EXPECT_EQ(lookOf(*toolbar, ToolbarButton::ButtonType::strokeWidthSize(k)).icon.lineWidth, strokeLines[k]);
        EXPECT_EQ(lookOf(*toolbar, ToolbarButton::ButtonType::zoomSize(k)).icon.text, zoom[k]);
        EXPECT_EQ(lookOf(*toolbar, ToolbarButton::ButtonType::textSizeSize(k)).icon.text, texts[k]);
    }
    std::setlocale(LC_NUMERIC, "C");
    // The toolbox's stroke-width button caps its line at 6 (the width it stands for is 12).
    toolbar->currentStrokeWidthIndex = 4;
    EXPECT_EQ(lookOf(*toolbar, Kind::strokeWidth).icon.lineWidth, 6);
    toolbar->isStrokeWidthMenuExpanded = true;
    EXPECT_EQ(lookOf(*toolbar, Kind::strokeWidth).icon.symbol, "xmark");
}

TEST(ToolbarRenderer, ButtonsShowTheirStateAndSymbols) {
    auto toolbar = Toolbar::create();
    EXPECT_EQ(lookOf(*toolbar, Kind::main).icon.symbol, "paintbrush");
    toolbar->toggleExpansion([] {});
    EXPECT_EQ(lookOf(*toolbar, Kind::main).icon.symbol, "xmark");
    EXPECT_TRUE(lookOf(*toolbar, Kind::main).highlighted);
    // The current tool is highlighted; the hovered one is the list's index one past the tool index.
    const auto freehand = ToolbarButton::ButtonType::tool(DrawMode::freehand());
    EXPECT_TRUE(lookOf(*toolbar, freehand).highlighted);
    EXPECT_EQ(lookOf(*toolbar, freehand).icon.symbol, "pencil.tip");
    toolbar->drawingManager.hoveredToolIndex = 1;
    EXPECT_TRUE(lookOf(*toolbar, freehand, {}, 2).hovered);
    EXPECT_FALSE(lookOf(*toolbar, freehand, {}, 1).hovered);
    toolbar->isLaserSizeMenuExpanded = true;
    EXPECT_EQ(lookOf(*toolbar, Kind::laserPointer).icon.symbol, "xmark");
    EXPECT_EQ(lookOf(*toolbar, Kind::spotlight).icon.symbol, "flashlight.on.fill");
    ToolbarRenderState timer;
    timer.isCountdownTimerActive = true;
    EXPECT_TRUE(lookOf(*toolbar, Kind::timer, timer).highlighted);
    EXPECT_FALSE(lookOf(*toolbar, Kind::timer).highlighted);

    const std::pair<ToolbarPosition, const char*> rotations[] = {
        {ToolbarPosition::bottom, "inset.filled.righthalf.rectangle"},
        {ToolbarPosition::right, "inset.filled.tophalf.rectangle"},
        {ToolbarPosition::top, "inset.filled.lefthalf.rectangle"},
        {ToolbarPosition::left, "inset.filled.bottomhalf.rectangle"},
    };
    for (const auto& [side, symbol] : rotations) {
        ToolbarRenderState state;
        state.toolbarPosition = side;
        EXPECT_EQ(lookOf(*toolbar, Kind::positionRotate, state).icon.symbol, symbol);
    }
    EXPECT_EQ(lookOf(*toolbar, Kind::positionRotate).icon.symbol, std::string(rotations[0].second)) << "bottom without a state";
}
