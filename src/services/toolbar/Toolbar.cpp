#include "Toolbar.h"

#include "ToolbarAppState.h"
#include "ToolbarLayout.h"
#include "platform/foundation/Scheduler.h"

#include <algorithm>
#include <cmath>

namespace orvessa {
namespace {

using ButtonType = ToolbarButton::ButtonType;
using ButtonKind = ButtonType::Kind;
using ActionKind = ToolbarAction::Kind;

constexpr int sizeMenuEntries = 5;
constexpr int animationSteps = 60;
constexpr double animationInterval = 0.005;

// Cubic ease-in-out.
double eased(double t) { return t < 0.5 ? 4 * t * t * t : 1 - std::pow(2 - 2 * t, 3) / 2; }

ToolbarAction toggleActionOf(Toolbar::SizeMenuType menu) {
    switch (menu) {
    case Toolbar::SizeMenuType::spotlight: return ActionKind::toggleSpotlight;
    case Toolbar::SizeMenuType::laser: return ActionKind::toggleLaserPointer;
    case Toolbar::SizeMenuType::zoom: return ActionKind::toggleZoomPointer;
    case Toolbar::SizeMenuType::strokeWidth: return ActionKind::toggleStrokeWidthMenu;
    case Toolbar::SizeMenuType::textSize: return ActionKind::toggleTextSizeMenu;
    }
    return ActionKind::toggleSpotlight;
}

ButtonType sizeButtonOf(Toolbar::SizeMenuType menu, int index) {
    switch (menu) {
    case Toolbar::SizeMenuType::spotlight: return ButtonType::spotlightSize(index);
    case Toolbar::SizeMenuType::laser: return ButtonType::laserSize(index);
    case Toolbar::SizeMenuType::zoom: return ButtonType::zoomSize(index);
    case Toolbar::SizeMenuType::strokeWidth: return ButtonType::strokeWidthSize(index);
    case Toolbar::SizeMenuType::textSize: return ButtonType::textSizeSize(index);
    }
    return ButtonType::spotlightSize(index);
}

} // namespace

double Toolbar::strokeWidthForIndex(int index) { return strokeWidths[std::size_t(std::clamp(index, 0, 4))]; }

double Toolbar::textSizeForIndex(int index) { return textFontSizes[std::size_t(std::clamp(index, 0, 4))]; }

namespace {
int nearestIndex(const std::array<double, 5>& table, double value) {
    int best = 0;
    for (int i = 1; i < 5; ++i)
        if (std::fabs(table[std::size_t(i)] - value) < std::fabs(table[std::size_t(best)] - value)) best = i;
    return best;
}
} // namespace

int Toolbar::indexForStrokeWidth(double width) { return nearestIndex(strokeWidths, width); }

int Toolbar::indexForTextSize(double size) { return nearestIndex(textFontSizes, size); }

std::shared_ptr<Toolbar> Toolbar::create() { return std::shared_ptr<Toolbar>(new Toolbar()); }

Toolbar::~Toolbar() = default;

void Toolbar::setAppState(ToolbarAppState* appState) {
    appState_ = appState;
    if (!appState_) return;
    drawingManager.currentColor = appState_->drawingColor();
    toolbarSize = size(appState_->toolbarSize());
    currentStrokeWidthIndex = appState_->strokeWidth();
    currentTextFontSizeIndex = appState_->textFontSize();
}

ToolbarPosition Toolbar::position() const { return appState_ ? appState_->toolbarPosition() : ToolbarPosition::bottom; }

bool& Toolbar::menuFlag(SizeMenuType menu) {
    switch (menu) {
    case SizeMenuType::spotlight: return isSpotlightSizeMenuExpanded;
    case SizeMenuType::laser: return isLaserSizeMenuExpanded;
    case SizeMenuType::zoom: return isZoomSizeMenuExpanded;
    case SizeMenuType::strokeWidth: return isStrokeWidthMenuExpanded;
    case SizeMenuType::textSize: return isTextSizeMenuExpanded;
    }
    return isSpotlightSizeMenuExpanded;
}

std::optional<Toolbar::SizeMenuType> Toolbar::firstOpenSizeMenu() const {
    if (isSpotlightSizeMenuExpanded) return SizeMenuType::spotlight;
    if (isLaserSizeMenuExpanded) return SizeMenuType::laser;
    if (isZoomSizeMenuExpanded) return SizeMenuType::zoom;
    if (isStrokeWidthMenuExpanded) return SizeMenuType::strokeWidth;
    if (isTextSizeMenuExpanded) return SizeMenuType::textSize;
    return std::nullopt;
}

std::vector<ToolbarButton> Toolbar::calculateButtonRects(const RectL& frameRect, const RectL& displayBounds) const {
    if (sizeMenuAnimationProgress > 0)
        if (auto menu = firstOpenSizeMenu()) return sizeMenuButtons(*menu, frameRect, displayBounds);
    if (drawingManager.animationProgress > 0) return toolboxButtons(frameRect, displayBounds);
    return calculateButtonPositions(frameRect, displayBounds, position());
}

std::vector<ToolbarButton> Toolbar::calculateButtonPositions(const RectL& frameRect, const RectL& displayBounds,
                                                             ToolbarPosition position) const {
    static constexpr ButtonKind order[] = {ButtonKind::positionRotate, ButtonKind::spotlight, ButtonKind::laserPointer,
                                           ButtonKind::zoomPointer,    ButtonKind::timer,     ButtonKind::pausePlay,
                                           ButtonKind::main};
    const auto squares = toolbarSquares(frameRect, displayBounds, position, toolbarSize, int(std::size(order)));
    std::vector<ToolbarButton> buttons;
    for (std::size_t k = 0; k < std::size(order); ++k) buttons.push_back({squares[k], order[k]});
    return buttons;
}

std::vector<ToolbarButton> Toolbar::sizeMenuButtons(SizeMenuType menu, const RectL& frameRect,
                                                    const RectL& displayBounds) const {
    const auto squares = toolbarSquares(frameRect, displayBounds, position(), toolbarSize, sizeMenuEntries + 1);
    std::vector<ToolbarButton> buttons{{squares[0], ButtonKind::closeMenu}};
    for (int k = 0; k < sizeMenuEntries; ++k) buttons.push_back({squares[std::size_t(k) + 1], sizeButtonOf(menu, k)});
    return buttons;
}

std::vector<ToolbarButton> Toolbar::toolboxButtons(const RectL& frameRect, const RectL& displayBounds) const {
    const ToolbarPosition side = position();
    const int items = drawingManager.isColorMode ? DrawingManager::colorCount : DrawingManager::toolButtonCount;
    const RectL close = toolbarSquares(frameRect, displayBounds, side, toolbarSize, items + 1).front();
    const bool dark = appState_ && appState_->isDarkAppearance();
    auto tools = drawingManager.calculateToolButtonRectsForPosition(frameRect, displayBounds, toolbarSize, side, dark);

    const auto& mode = drawingManager.currentDrawMode;
    const bool textLike = mode && (*mode == DrawMode::text() || *mode == DrawMode::number());
    const bool handOnText = mode && *mode == DrawMode::hand() &&
                            (drawingManager.isTextAnnotationSelected || drawingManager.isNumberAnnotationSelected);
    if (!drawingManager.isColorMode && (textLike || handOnText)) {
        auto stroke = std::find_if(tools.begin(), tools.end(),
                                   [](const ToolbarButton& b) { return b.type.kind() == ButtonKind::strokeWidth; });
        if (stroke != tools.end()) stroke->type = ButtonKind::textSize;
    }

    std::vector<ToolbarButton> buttons{{close, ButtonKind::closeMenu}};
    buttons.insert(buttons.end(), tools.begin(), tools.end());
    return buttons;
}

std::optional<ToolbarAction> Toolbar::handleClick(const PointD& point, const std::vector<ToolbarButton>& buttons) const {
    for (const auto& button : buttons) {
        if (!button.rect.contains(point)) continue;
        if (auto action = DrawingManager::handleDrawingToolClick(button.type)) return action;
        const ButtonType& type = button.type;
        switch (type.kind()) {
        case ButtonKind::spotlightSize: return ToolbarAction::selectSpotlightSize(type.sizeIndex());
        case ButtonKind::laserSize: return ToolbarAction::selectLaserSize(type.sizeIndex());
        case ButtonKind::zoomSize: return ToolbarAction::selectZoomSize(type.sizeIndex());
        case ButtonKind::strokeWidthSize: return ToolbarAction::selectStrokeWidth(type.sizeIndex());
        case ButtonKind::textSizeSize: return ToolbarAction::selectTextSize(type.sizeIndex());
        case ButtonKind::main: return ToolbarAction(ActionKind::toggleToolbox);
        case ButtonKind::spotlight: return ToolbarAction(ActionKind::toggleSpotlight);
        case ButtonKind::laserPointer: return ToolbarAction(ActionKind::toggleLaserPointer);
        case ButtonKind::zoomPointer: return ToolbarAction(ActionKind::toggleZoomPointer);
        case ButtonKind::strokeWidth: return ToolbarAction(ActionKind::toggleStrokeWidthMenu);
        case ButtonKind::textSize: return ToolbarAction(ActionKind::toggleTextSizeMenu);
        case ButtonKind::timer: return ToolbarAction(ActionKind::toggleTimer);
        case ButtonKind::pausePlay: return ToolbarAction(ActionKind::togglePausePlay);
        case ButtonKind::positionRotate: return ToolbarAction(ActionKind::rotatePosition);
        case ButtonKind::closeMenu:
            if (auto menu = firstOpenSizeMenu()) return toggleActionOf(*menu);
            if (drawingManager.isExpanded) return ToolbarAction(ActionKind::toggleToolbox);
            continue; // a close button with nothing to close lets the next button decide
        default: continue;
        }
    }
    return std::nullopt;
}

void Toolbar::clearHoverState() {
    hoveredMainButton = hoveredSpotlightButton = hoveredLaserPointerButton = hoveredZoomPointerButton = false;
    hoveredStrokeWidthButton = hoveredTimerButton = hoveredPausePlayButton = hoveredPositionRotateButton = false;
    hoveredTextSizeButton = hoveredCloseMenuButton = false;
    hoveredSpotlightSizeIndex = hoveredLaserSizeIndex = hoveredZoomSizeIndex = std::nullopt;
    hoveredStrokeWidthSizeIndex = hoveredTextSizeIndex = std::nullopt;
    drawingManager.hoveredToolIndex.reset();
    drawingManager.hoveredUndoButton = drawingManager.hoveredRedoButton = false;
    drawingManager.hoveredClearButton = drawingManager.hoveredColorButton = false;
}

void Toolbar::updateHoverState(const PointD& point, const std::vector<ToolbarButton>& buttons) {
    clearHoverState();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const ToolbarButton& button = buttons[i];
        if (!button.rect.contains(point)) continue;
        const int index = button.type.sizeIndex();
        switch (button.type.kind()) {
        // The toolbox list starts with its close button.
        case ButtonKind::tool:
        case ButtonKind::color: drawingManager.hoveredToolIndex = int(i) - 1; break;
        case ButtonKind::spotlightSize: hoveredSpotlightSizeIndex = index; break;
        case ButtonKind::laserSize: hoveredLaserSizeIndex = index; break;
        case ButtonKind::zoomSize: hoveredZoomSizeIndex = index; break;
        case ButtonKind::strokeWidthSize: hoveredStrokeWidthSizeIndex = index; break;
        case ButtonKind::textSizeSize: hoveredTextSizeIndex = index; break;
        case ButtonKind::undo: drawingManager.hoveredUndoButton = true; break;
        case ButtonKind::redo: drawingManager.hoveredRedoButton = true; break;
        case ButtonKind::clear: drawingManager.hoveredClearButton = true; break;
        case ButtonKind::colorPicker: drawingManager.hoveredColorButton = true; break;
        case ButtonKind::spotlight: hoveredSpotlightButton = true; break;
        case ButtonKind::laserPointer: hoveredLaserPointerButton = true; break;
        case ButtonKind::zoomPointer: hoveredZoomPointerButton = true; break;
        case ButtonKind::strokeWidth: hoveredStrokeWidthButton = true; break;
        case ButtonKind::textSize: hoveredTextSizeButton = true; break;
        case ButtonKind::timer: hoveredTimerButton = true; break;
        case ButtonKind::pausePlay: hoveredPausePlayButton = true; break;
        case ButtonKind::closeMenu: hoveredCloseMenuButton = true; break;
        case ButtonKind::positionRotate: hoveredPositionRotateButton = true; break;
        case ButtonKind::main: hoveredMainButton = true; break;
        }
    }
}

std::optional<std::string> Toolbar::getTooltipText(const ToolbarButton& button) const {
    return button.type.tooltipText();
}

void Toolbar::toggleSizeMenu(SizeMenuType menu, std::function<void()> onUpdate) {
    if (animationTimer) animationTimer->invalidate();

    const bool wasOpen = menuFlag(menu);
    switch (menu) {
    case SizeMenuType::spotlight: isLaserSizeMenuExpanded = isZoomSizeMenuExpanded = false; break;
    case SizeMenuType::laser: isSpotlightSizeMenuExpanded = isZoomSizeMenuExpanded = false; break;
    case SizeMenuType::zoom: isSpotlightSizeMenuExpanded = isLaserSizeMenuExpanded = false; break;
    case SizeMenuType::strokeWidth:
        isSpotlightSizeMenuExpanded = isLaserSizeMenuExpanded = isZoomSizeMenuExpanded = false;
        break;
    case SizeMenuType::textSize:
        isSpotlightSizeMenuExpanded = isLaserSizeMenuExpanded = isZoomSizeMenuExpanded = false;
        isStrokeWidthMenuExpanded = false;
        break;
    }
    // A closing menu stays the button set until its last step.
    menuFlag(menu) = true;

    const double start = sizeMenuAnimationProgress;
    const double end = wasOpen ? 0 : 1;
    // The timer runs a copy of its block on every tick, so the step count lives outside it.
    auto step = std::make_shared<int>(0);
    std::weak_ptr<Toolbar> weak = weak_from_this();
    animationTimer = Timer::scheduled(
        animationInterval, true, [weak, menu, wasOpen, start, end, step, onUpdate = std::move(onUpdate)](Timer& timer) {
            auto self = weak.lock();
            if (!self) {
                timer.invalidate();
                return;
            }
            const int n = ++*step;
            self->sizeMenuAnimationProgress = start + (end - start) * eased(double(n) / animationSteps);
            if (onUpdate) onUpdate();
            // A new toggle from within `onUpdate` has taken over.
            if (n < animationSteps || !timer.isValid()) return;
            self->sizeMenuAnimationProgress = end;
            if (wasOpen) self->menuFlag(menu) = false;
            if (onUpdate) onUpdate();
            timer.invalidate();
            if (self->animationTimer.get() == &timer) self->animationTimer.reset();
        });
}

} // namespace orvessa
