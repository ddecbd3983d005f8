#include "DrawingManager.h"

#include "ToolbarLayout.h"
#include "models/SystemColors.h"

namespace orvessa {

DrawingManager::DrawingManager() : currentColor(systemColor(SystemColor::red, false)) {}

std::array<Color, DrawingManager::colorCount> DrawingManager::predefinedColors(bool dark) {
    using S = SystemColor;
    return {
        Color{1, 1, 1, 1},          Color{0, 0, 0, 1},           systemColor(S::red, dark),
        systemColor(S::orange, dark), systemColor(S::yellow, dark), systemColor(S::green, dark),
        systemColor(S::blue, dark),   systemColor(S::purple, dark), systemColor(S::pink, dark),
        systemColor(S::brown, dark),  systemColor(S::gray, dark),
    };
}

std::vector<RectL> DrawingManager::calculateMenuRectsForPosition(const RectL& frameRect, const RectL& displayBounds,
                                                                 int toolCount, double toolbarSize,
                                                                 ToolbarPosition position) const {
    // The bar starts with the toolbar's close button.
    auto squares = toolbarSquares(frameRect, displayBounds, position, toolbarSize, toolCount + 1);
    squares.erase(squares.begin());
    return squares;
}

std::vector<ToolbarButton> DrawingManager::calculateToolButtonRectsForPosition(const RectL& frameRect,
                                                                               const RectL& displayBounds,
                                                                               double toolbarSize,
                                                                               ToolbarPosition position,
                                                                               bool darkAppearance) const {
    if (!(animationProgress > 0)) return {};
    using B = ToolbarButton::ButtonType;
    std::vector<ToolbarButton> buttons;
    if (isColorMode) {
        const auto colors = predefinedColors(darkAppearance);
        const auto rects = calculateMenuRectsForPosition(frameRect, displayBounds, colorCount, toolbarSize, position);
        for (int i = 0; i < colorCount; ++i) buttons.push_back({rects[std::size_t(i)], B::color(colors[std::size_t(i)])});
        return buttons;
    }
    const auto rects = calculateMenuRectsForPosition(frameRect, displayBounds, toolButtonCount, toolbarSize, position);
    std::size_t i = 0;
    for (int index = 0; index < 11; ++index) buttons.push_back({rects[i++], B::tool(*DrawMode::fromIndex(index))});
    for (B::Kind kind : {B::Kind::strokeWidth, B::Kind::colorPicker, B::Kind::undo, B::Kind::redo, B::Kind::clear})
        buttons.push_back({rects[i++], kind});
    return buttons;
}

std::optional<ToolbarAction> DrawingManager::handleDrawingToolClick(const ToolbarButton::ButtonType& button) {
    using K = ToolbarButton::ButtonType::Kind;
    using A = ToolbarAction;
    switch (button.kind()) {
    case K::tool: return A::selectTool(button.drawMode());
    case K::color: return A::selectColor(button.swatchColor());
    case K::undo: return A(A::Kind::undo);
    case K::redo: return A(A::Kind::redo);
    case K::clear: return A(A::Kind::clear);
    case K::colorPicker: return A(A::Kind::colorPicker);
    default: return std::nullopt;
    }
}

void DrawingManager::toggleExpansion(const std::function<void()>& onUpdate) {
    isExpanded = !isExpanded;
    isColorMode = false;
    if (!isExpanded) {
        if (currentDrawMode && *currentDrawMode != DrawMode::hand()) lastDrawMode = currentDrawMode;
        currentDrawMode.reset();
        animationProgress = 0;
    } else {
        currentDrawMode = lastDrawMode.value_or(DrawMode::freehand());
        animationProgress = 1;
    }
    if (onUpdate) onUpdate();
}

void DrawingManager::toggleColorMode(const std::function<void()>& onUpdate) {
    isColorMode = !isColorMode;
    if (onUpdate) onUpdate();
}

} // namespace orvessa
