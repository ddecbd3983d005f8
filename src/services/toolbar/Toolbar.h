#pragma once
// The model of the bar of buttons attached to the frame: which buttons it shows (the main bar, one
// size menu or the drawing toolbox), where they lie, which one is hovered, which size menu is open,
// the chosen sizes and the action a click produces. It draws nothing and owns no window. Made once
// and shared by the frame view and the toolbar window, so it lives in a shared_ptr. Main thread only.
#include "DrawingManager.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvessa {

class Timer;
class ToolbarAppState;

class Toolbar : public std::enable_shared_from_this<Toolbar> {
public:
    enum class SizeMenuType { spotlight, laser, zoom, strokeWidth, textSize };

    static constexpr std::array<double, 5> textFontSizes{14, 20, 28, 36, 48};
    static constexpr std::array<double, 5> strokeWidths{1, 2, 4, 8, 12};
    // The table entries; an index outside 0 to 4 is clamped.
    static double strokeWidthForIndex(int index);
    static double textSizeForIndex(int index);
    // The index of the entry nearest to the value; the lower one on a tie.
    static int indexForStrokeWidth(double width);
    static int indexForTextSize(double size);

    static std::shared_ptr<Toolbar> create();
    ~Toolbar();
    Toolbar(const Toolbar&) = delete;
    Toolbar& operator=(const Toolbar&) = delete;

    DrawingManager drawingManager;
    bool isSpotlightSizeMenuExpanded = false;
    bool isLaserSizeMenuExpanded = false;
    bool isZoomSizeMenuExpanded = false;
    bool isStrokeWidthMenuExpanded = false;
    bool isTextSizeMenuExpanded = false;
    // 0 = size menu hidden, 1 = fully shown.
    double sizeMenuAnimationProgress = 0;
    int currentSpotlightSizeIndex = 1;
    int currentLaserSizeIndex = 1;
    int currentZoomSizeIndex = 1;
    int currentStrokeWidthIndex = 1;
    int currentTextFontSizeIndex = 2;
    // The side of one square button in points.
    double toolbarSize = 32;
    // The running size-menu animation.
    std::shared_ptr<Timer> animationTimer;
    bool hoveredMainButton = false;
    bool hoveredSpotlightButton = false;
    bool hoveredLaserPointerButton = false;
    bool hoveredZoomPointerButton = false;
    bool hoveredStrokeWidthButton = false;
    bool hoveredTimerButton = false;
    bool hoveredPausePlayButton = false;
    bool hoveredPositionRotateButton = false;
    std::optional<int> hoveredSpotlightSizeIndex;
    std::optional<int> hoveredLaserSizeIndex;
    std::optional<int> hoveredZoomSizeIndex;
    std::optional<int> hoveredStrokeWidthSizeIndex;
    bool hoveredTextSizeButton = false;
    std::optional<int> hoveredTextSizeIndex;
    // The close button of a size menu or of the toolbox.
    bool hoveredCloseMenuButton = false;
    // Kept by the frame view from its undo and redo stacks.
    bool canUndo = false;
    bool canRedo = false;

    // The drawing manager's state, as the renderer and the frame view read it.
    bool isExpanded() const { return drawingManager.isExpanded; }
    bool isColorMode() const { return drawingManager.isColorMode; }
    double animationProgress() const { return drawingManager.animationProgress; }
    std::optional<DrawMode> currentDrawMode() const { return drawingManager.currentDrawMode; }
    bool isDrawToolActive() const { return drawingManager.isDrawToolActive(); }
    Color currentColor() const { return drawingManager.currentColor; }

    // Binds the toolbar to the application state (which outlives it, or unbinds it with nullptr) and
    // takes over its drawing colour, button size, stroke width and text size.
    void setAppState(ToolbarAppState* appState);
    ToolbarAppState* appState() const { return appState_; }

    // The buttons shown now, in drawing and hit-test order. Display-local points, y up; the display
    // bounds are (0, 0, width, height).
    std::vector<ToolbarButton> calculateButtonRects(const RectL& frameRect, const RectL& displayBounds) const;
    // The action of a click at `point` (the buttons' space); none on no button that acts.
    std::optional<ToolbarAction> handleClick(const PointD& point, const std::vector<ToolbarButton>& buttons) const;
    // Clears every hover field, then sets those of every button under `point`.
    void updateHoverState(const PointD& point, const std::vector<ToolbarButton>& buttons);
    // Clears every hover field, the toolbar's and the toolbox's.
    void clearHoverState();
    std::optional<std::string> getTooltipText(const ToolbarButton& button) const;

    // Opens or closes one size menu over 60 steps of 0.005 s on the main scheduler, closing the
    // others; `onUpdate` runs after every step and once at the end.
    void toggleSizeMenu(SizeMenuType menu, std::function<void()> onUpdate);
    bool isSizeMenuExpanded(SizeMenuType menu) const { return const_cast<Toolbar*>(this)->menuFlag(menu); }
    void toggleExpansion(const std::function<void()>& onUpdate) { drawingManager.toggleExpansion(onUpdate); }
    void toggleColorMode(const std::function<void()>& onUpdate) { drawingManager.toggleColorMode(onUpdate); }

private:
    Toolbar() = default;
    ToolbarPosition position() const;
    bool& menuFlag(SizeMenuType menu);
    // The open size menu, in the order spotlight, laser, zoom, stroke width, text size.
    std::optional<SizeMenuType> firstOpenSizeMenu() const;
    std::vector<ToolbarButton> calculateButtonPositions(const RectL& frameRect, const RectL& displayBounds,
                                                        ToolbarPosition position) const;
    std::vector<ToolbarButton> sizeMenuButtons(SizeMenuType menu, const RectL& frameRect,
                                               const RectL& displayBounds) const;
    std::vector<ToolbarButton> toolboxButtons(const RectL& frameRect, const RectL& displayBounds) const;

    ToolbarAppState* appState_ = nullptr;
};

} // namespace orvessa
