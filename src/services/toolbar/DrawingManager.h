#pragma once
// The drawing toolbox: whether it is open and shows tools or colours, the current and the last tool,
// the drawing colour, what the hand tool has selected, which toolbox button is hovered, and where the
// toolbox buttons lie. Owned by the toolbar; main thread only.
#include "models/Color.h"
#include "models/ToolbarTypes.h"

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace orvessa {

class DrawingManager {
public:
    static constexpr int colorCount = 11;
    // Tools, stroke width, colour picker, undo, redo, clear.
    static constexpr int toolButtonCount = 16;

    bool isExpanded = false;
    bool isColorMode = false;
    // 0 closed, 1 open; the toolbox opens and closes at once.
    double animationProgress = 0;
    // None while the toolbox is closed.
    std::optional<DrawMode> currentDrawMode;
    bool isTextAnnotationSelected = false;
    bool isDrawingPathSelected = false;
    bool isNumberAnnotationSelected = false;
    // The tool the toolbox opens with; never the hand.
    std::optional<DrawMode> lastDrawMode;
    // Among the toolbox buttons without the close button: 0 = the first tool or colour.
    std::optional<int> hoveredToolIndex;
    bool hoveredUndoButton = false;
    bool hoveredRedoButton = false;
    bool hoveredClearButton = false;
    bool hoveredColorButton = false;
    Color currentColor;

    DrawingManager();

    bool isDrawToolActive() const { return currentDrawMode.has_value(); }

    // White, black, then red, orange, yellow, green, blue, purple, pink, brown and gray as the desktop
    // shows them in the given appearance.
    static std::array<Color, colorCount> predefinedColors(bool darkAppearance);

    // The toolbox buttons after the close button, which the toolbar adds: the tools, stroke width,
    // colour picker, undo, redo and clear, or one button per preset colour in colour mode, the
    // colours taken in the given appearance so a click selects the colour shown. Empty while closed.
    std::vector<ToolbarButton> calculateToolButtonRectsForPosition(const RectL& frameRect, const RectL& displayBounds,
                                                                   double toolbarSize, ToolbarPosition position,
                                                                   bool darkAppearance) const;
    // The action of a toolbox button: a tool, a colour, undo, redo, clear or the colour picker.
    static std::optional<ToolbarAction> handleDrawingToolClick(const ToolbarButton::ButtonType& button);

    // Opens or closes the toolbox at once, in tool mode, then calls `onUpdate`. Opening selects the
    // last tool (freehand the first time); closing remembers the current tool unless it is the hand.
    void toggleExpansion(const std::function<void()>& onUpdate);
    void toggleColorMode(const std::function<void()>& onUpdate);

private:
    std::vector<RectL> calculateMenuRectsForPosition(const RectL& frameRect, const RectL& displayBounds, int toolCount,
                                                     double toolbarSize, ToolbarPosition position) const;
};

} // namespace orvessa
