#pragma once
// Paints the toolbar into its window's view: a translucent rounded container behind the buttons,
// then each button with its hover or selection background, its symbol or drawn icon and, for the
// size menus, the size it stands for. What each button shows is one pure function of the model and
// the state (`look`), painted in the view's own y-down coordinates. No state between paints. Main
// thread.
#include "models/Color.h"
#include "models/ToolbarTypes.h"

#include <QRectF>

#include <optional>
#include <string>
#include <vector>

class QPainter;

namespace orvessa {

class Theme;
class Toolbar;

// What the renderer reads of the application state; none without a state.
struct ToolbarRenderState {
    bool isCountdownTimerActive = false;
    bool isMirroringPaused = false;
    bool isMirroring = false;
    ToolbarPosition toolbarPosition = ToolbarPosition::bottom;
};

// The appearance the toolbar is painted in: dark or light, and the label colour of it.
struct ToolbarAppearance {
    bool dark = false;
    Color label{0, 0, 0, 0.85};
    static ToolbarAppearance of(const Theme& theme);
};

// A button where the view paints it (its coordinates, y down).
struct ToolbarViewButton {
    ToolbarButton button;
    QRectF rect;
};

// What one button's icon is.
struct ToolbarIcon {
    enum class Kind { symbol, colorDot, sizeDot, text, strokeLine };
    Kind kind = Kind::symbol;
    std::string symbol;        // symbol
    Color color;               // colorDot
    double sizeFactor = 0;     // sizeDot: the dot's diameter over half the side
    std::string text;          // text
    double fontSize = 0;       // text, unhovered (one more when hovered)
    double lineWidth = 0;      // strokeLine
    double hoverGrowth = 1.1;  // strokeLine: the length's factor when hovered
};

struct ToolbarButtonLook {
    bool highlighted = false;
    bool hovered = false;
    bool visible = true;
    bool disabled = false;
    ToolbarIcon icon;
    // The close button draws the divider to the items after it.
    bool divider = false;

    // Hovered and not disabled.
    bool activeHover() const { return hovered && !disabled; }
    // 1.15 on active hover, else 1.05 when highlighted, else 1.
    double scale() const;
    // The rounded background behind the icon, if any.
    std::optional<Color> background(bool dark) const;
};

class ToolbarRenderer {
public:
    // What the button at `index` of the shown list looks like now.
    static ToolbarButtonLook look(const ToolbarButton& button, std::size_t index, const Toolbar& toolbar,
                                  const std::optional<ToolbarRenderState>& state);
    // The rotation button's symbol: the side after `position`.
    static std::string positionRotateSymbol(ToolbarPosition position);
    static std::string toolSymbol(const DrawMode& mode);
    // "1.5x", "2.0x", ... whatever the locale.
    static std::string zoomLevelText(int index);
    // The container behind the buttons: their union grown by 6 on every side.
    static QRectF containerRect(const std::vector<ToolbarViewButton>& buttons);
    // `rect` scaled about its centre.
    static QRectF scaled(const QRectF& rect, double scale);

    // The container, then every button in order. Nothing for no buttons.
    static void render(QPainter& painter, const std::vector<ToolbarViewButton>& buttons, const Toolbar& toolbar,
                       const std::optional<ToolbarRenderState>& state, const ToolbarAppearance& appearance);

private:
    static void drawToolbarContainer(QPainter& painter, const QRectF& container, const ToolbarAppearance& appearance);
    static void drawButton(QPainter& painter, const QRectF& rect, const ToolbarButtonLook& look,
                           const ToolbarAppearance& appearance);
    static void drawSymbol(QPainter& painter, const std::string& name, const QRectF& rect, bool highlighted, bool hovered,
                           bool disabled, const ToolbarAppearance& appearance);
    static void drawIcon(QPainter& painter, const QRectF& rect, const ToolbarButtonLook& look,
                         const ToolbarAppearance& appearance);
    // Beside the close button of a bar that runs across (`horizontal`) or up.
    static void drawDivider(QPainter& painter, const QRectF& close, bool horizontal, const ToolbarAppearance& appearance);
};

} // namespace orvessa
