#include "ToolbarRenderer.h"

#include "models/ColorQt.h"
#include "platform/ui/SymbolPainter.h"
#include "services/appearance/Theme.h"
#include "services/pointers/PointerMath.h"
#include "services/toolbar/Toolbar.h"
#include "ui/components/Typography.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace orvessa {
namespace {

constexpr const char* kClose = "xmark";
constexpr double kSymbolScale = 0.65;

Color withAlpha(Color color, double alpha) {
    color.alpha = alpha;
    return color;
}

// White in dark, the label colour in light.
Color ink(const ToolbarAppearance& appearance) { return appearance.dark ? Color{1, 1, 1, 1} : appearance.label; }

// Fixed for a 0.01 visibility test.
bool shown(double alpha) { return alpha > 0.01; }

ToolbarIcon symbol(std::string name) {
    ToolbarIcon icon;
    icon.symbol = std::move(name);
    return icon;
}

ToolbarIcon colorDot(const Color& color) {
    ToolbarIcon icon;
    icon.kind = ToolbarIcon::Kind::colorDot;
    icon.color = color;
    return icon;
}

ToolbarIcon text(std::string value, double fontSize) {
    ToolbarIcon icon;
    icon.kind = ToolbarIcon::Kind::text;
    icon.text = std::move(value);
    icon.fontSize = fontSize;
    return icon;
}

ToolbarIcon strokeLine(double width, double hoverGrowth) {
    ToolbarIcon icon;
    icon.kind = ToolbarIcon::Kind::strokeLine;
    icon.lineWidth = width;
    icon.hoverGrowth = hoverGrowth;
    return icon;
}

ToolbarIcon sizeDot(int index) {
    ToolbarIcon icon;
    icon.kind = ToolbarIcon::Kind::sizeDot;
    icon.sizeFactor = 0.3 + 0.175 * index;
    return icon;
}

std::string wholeNumber(double value) { return std::to_string(static_cast<long>(value)); }

// A square of side `side` centred on `rect`, its origin on whole points.
QRectF centredSquare(const QRectF& rect, double side) {
    const QPointF centre = rect.center();
    return QRectF(std::round(centre.x() - side / 2), std::round(centre.y() - side / 2), side, side);
}

} // namespace

ToolbarAppearance ToolbarAppearance::of(const Theme& theme) { return {theme.isDark(), theme.labelColor()}; }

double ToolbarButtonLook::scale() const {
    if (activeHover()) return 1.15;
    return highlighted ? 1.05 : 1.0;
}

std::optional<Color> ToolbarButtonLook::background(bool dark) const {
    if (activeHover()) return dark ? Color{1, 1, 1, 0.08} : Color{1, 1, 1, 0.15};
    if (highlighted) return dark ? Color{1, 1, 1, 0.1} : Color{0.5, 0.5, 0.5, 0.15};
    return std::nullopt;
}

std::string ToolbarRenderer::positionRotateSymbol(ToolbarPosition position) {
    switch (position) {
    case ToolbarPosition::bottom: return "inset.filled.righthalf.rectangle";
    case ToolbarPosition::right: return "inset.filled.tophalf.rectangle";
    case ToolbarPosition::top: return "inset.filled.lefthalf.rectangle";
    case ToolbarPosition::left: return "inset.filled.bottomhalf.rectangle";
    }
    return {};
}

std::string ToolbarRenderer::toolSymbol(const DrawMode& mode) {
    switch (mode.kind()) {
    case DrawMode::Kind::hand: return "hand.tap.fill";
    case DrawMode::Kind::freehand: return "pencil.tip";
    case DrawMode::Kind::highlight: return "highlighter";
    case DrawMode::Kind::line: return mode.arrow() ? "line.diagonal.arrow" : "line.diagonal";
    case DrawMode::Kind::square: return mode.filled() ? "square.fill" : "square";
    case DrawMode::Kind::circle: return mode.filled() ? "circle.fill" : "circle";
    case DrawMode::Kind::number: return "1.circle";
    case DrawMode::Kind::text: return "character.textbox";
    }
    return {};
}

std::string ToolbarRenderer::zoomLevelText(int index) { return zoomLabel(zoomLevelForIndex(index)); }

ToolbarButtonLook ToolbarRenderer::look(const ToolbarButton& button, std::size_t index, const Toolbar& toolbar,
                                        const std::optional<ToolbarRenderState>& state) {
    using Kind = ToolbarButton::ButtonType::Kind;
    const DrawingManager& drawing = toolbar.drawingManager;
    const double toolbox = drawing.animationProgress;
    const double sizeMenu = toolbar.sizeMenuAnimationProgress;
    const bool toolHovered = drawing.hoveredToolIndex && static_cast<std::size_t>(*drawing.hoveredToolIndex + 1) == index;
    const int k = button.type.sizeIndex();
    auto at = [](const std::optional<int>& hovered, int value) { return hovered && *hovered == value; };

    ToolbarButtonLook look;
    // A pointer button shows the close symbol while its size menu is open.
    auto pointer = [&look](bool menuOpen, bool hovered, const char* name) {
        look.highlighted = menuOpen;
        look.hovered = hovered;
        look.icon = symbol(menuOpen ? kClose : name);
    };
    switch (button.type.kind()) {
    case Kind::main:
        look.highlighted = toolbar.isExpanded();
        look.hovered = toolbar.hoveredMainButton;
        look.icon = symbol(toolbar.isExpanded() ? kClose : "paintbrush");
        break;
    case Kind::tool:
        look.highlighted = drawing.currentDrawMode == button.type.drawMode();
        look.hovered = toolHovered;
        look.visible = shown(toolbox);
        look.icon = symbol(toolSymbol(button.type.drawMode()));
        break;
    case Kind::color:
        look.hovered = toolHovered;
        look.visible = shown(toolbox);
        look.icon = colorDot(button.type.swatchColor());
        break;
    case Kind::strokeWidth:
        look.hovered = toolbar.hoveredStrokeWidthButton;
        look.icon = toolbar.isStrokeWidthMenuExpanded
                        ? symbol(kClose)
                        : strokeLine(std::min(Toolbar::strokeWidthForIndex(toolbar.currentStrokeWidthIndex), 6.0), 1.15);
        break;
    case Kind::textSize:
        look.hovered = toolbar.hoveredTextSizeButton;
        look.visible = shown(toolbox);
        look.icon = toolbar.isTextSizeMenuExpanded
                        ? symbol(kClose)
                        : text(wholeNumber(Toolbar::textSizeForIndex(toolbar.currentTextFontSizeIndex)), 11);
        break;
    case Kind::colorPicker:
        look.highlighted = drawing.isColorMode;
        look.hovered = drawing.hoveredColorButton;
        look.visible = shown(toolbox);
        look.icon = colorDot(drawing.currentColor);
        break;
    case Kind::undo:
    case Kind::redo:
    case Kind::clear: {
        const Kind kind = button.type.kind();
        look.hovered = kind == Kind::undo   ? drawing.hoveredUndoButton
                       : kind == Kind::redo ? drawing.hoveredRedoButton
                                            : drawing.hoveredClearButton;
        look.visible = shown((toolbox - 0.8) * 5);
        look.disabled = (kind == Kind::undo && !toolbar.canUndo) || (kind == Kind::redo && !toolbar.canRedo);
        look.icon = symbol(kind == Kind::undo ? "arrow.uturn.left" : kind == Kind::redo ? "arrow.uturn.right" : "trash");
        break;
    }
    case Kind::spotlight: pointer(toolbar.isSpotlightSizeMenuExpanded, toolbar.hoveredSpotlightButton, "flashlight.on.fill"); break;
    case Kind::laserPointer: pointer(toolbar.isLaserSizeMenuExpanded, toolbar.hoveredLaserPointerButton, "laser.burst"); break;
    case Kind::zoomPointer: pointer(toolbar.isZoomSizeMenuExpanded, toolbar.hoveredZoomPointerButton, "magnifyingglass"); break;
    case Kind::timer:
        look.highlighted = state && state->isCountdownTimerActive;
        look.hovered = toolbar.hoveredTimerButton;
        look.icon = symbol("timer");
        break;
    case Kind::pausePlay:
        look.highlighted = state && state->isMirroringPaused;
        look.hovered = toolbar.hoveredPausePlayButton;
        look.disabled = !state || !state->isMirroring;
        look.icon = symbol(look.highlighted ? "play" : "pause");
        break;
    case Kind::positionRotate:
        look.hovered = toolbar.hoveredPositionRotateButton;
        look.icon = symbol(positionRotateSymbol(state ? state->toolbarPosition : ToolbarPosition::bottom));
        break;
    case Kind::closeMenu:
        look.hovered = toolbar.hoveredCloseMenuButton;
        look.visible = shown(sizeMenu > 0 ? sizeMenu : toolbox);
        look.icon = symbol(kClose);
        look.divider = true;
        break;
    case Kind::spotlightSize:
    case Kind::laserSize: {
        const bool spotlight = button.type.kind() == Kind::spotlightSize;
        look.highlighted = k == (spotlight ? toolbar.currentSpotlightSizeIndex : toolbar.currentLaserSizeIndex);
        look.hovered = at(spotlight ? toolbar.hoveredSpotlightSizeIndex : toolbar.hoveredLaserSizeIndex, k);
        look.visible = shown(sizeMenu);
        look.icon = sizeDot(k);
        break;
    }
    case Kind::zoomSize:
        look.highlighted = k == toolbar.currentZoomSizeIndex;
        look.hovered = at(toolbar.hoveredZoomSizeIndex, k);
        look.visible = shown(sizeMenu);
        look.icon = text(zoomLevelText(k), 10);
        break;
    case Kind::strokeWidthSize:
        look.highlighted = k == toolbar.currentStrokeWidthIndex;
        look.hovered = at(toolbar.hoveredStrokeWidthSizeIndex, k);
        look.visible = shown(sizeMenu);
        look.icon = strokeLine(std::min(Toolbar::strokeWidthForIndex(k), 8.0), 1.1);
        break;
    case Kind::textSizeSize:
        look.highlighted = k == toolbar.currentTextFontSizeIndex;
        look.hovered = at(toolbar.hoveredTextSizeIndex, k);
        look.visible = shown(sizeMenu);
        look.icon = text(wholeNumber(Toolbar::textSizeForIndex(k)), 11);
        break;
    }
    return look;
}

QRectF ToolbarRenderer::containerRect(const std::vector<ToolbarViewButton>& buttons) {
    QRectF united;
    for (const ToolbarViewButton& button : buttons) united = united.isNull() ? button.rect : united.united(button.rect);
    return united.adjusted(-6, -6, 6, 6);
}

QRectF ToolbarRenderer::scaled(const QRectF& rect, double scale) {
    const double w = rect.width() * scale, h = rect.height() * scale;
    return QRectF(rect.center().x() - w / 2, rect.center().y() - h / 2, w, h);
}

void ToolbarRenderer::render(QPainter& painter, const std::vector<ToolbarViewButton>& buttons, const Toolbar& toolbar,
                             const std::optional<ToolbarRenderState>& state, const ToolbarAppearance& appearance) {
    if (buttons.empty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    drawToolbarContainer(painter, containerRect(buttons), appearance);
    // A bar too long for its side lies along another: the divider goes across the bar as it runs.
    const ToolbarPosition chosen = state ? state->toolbarPosition : ToolbarPosition::bottom;
    const bool horizontal = buttons.size() > 1 ? buttons[0].rect.top() == buttons[1].rect.top()
                                               : chosen == ToolbarPosition::bottom || chosen == ToolbarPosition::top;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const ToolbarButtonLook look = ToolbarRenderer::look(buttons[i].button, i, toolbar, state);
        drawButton(painter, buttons[i].rect, look, appearance);
        if (look.divider && look.visible) drawDivider(painter, buttons[i].rect, horizontal, appearance);
    }
    painter.restore();
}

void ToolbarRenderer::drawToolbarContainer(QPainter& painter, const QRectF& container, const ToolbarAppearance& appearance) {
    const bool dark = appearance.dark;
    QPainterPath outer;
    outer.addRoundedRect(container, 12, 12);
    painter.fillPath(outer, toQColor(dark ? Color{0, 0, 0, 0.85} : Color{1, 1, 1, 0.85}));
    painter.strokePath(outer, QPen(toQColor(dark ? Color{1, 1, 1, 0.15} : Color{0, 0, 0, 0.1}), 0.5));
    QPainterPath inner;
    inner.addRoundedRect(container.adjusted(1, 1, -1, -1), 11, 11);
    painter.strokePath(inner, QPen(toQColor(dark ? Color{1, 1, 1, 0.05} : Color{1, 1, 1, 0.3}), 1.0));
}

void ToolbarRenderer::drawButton(QPainter& painter, const QRectF& rect, const ToolbarButtonLook& look,
                                 const ToolbarAppearance& appearance) {
    if (!look.visible) return;
    const QRectF r = scaled(rect, look.scale());
    if (const auto background = look.background(appearance.dark)) {
        QPainterPath path;
        path.addRoundedRect(r, 6, 6);
        painter.fillPath(path, toQColor(*background));
    }
    drawIcon(painter, r, look, appearance);
}

void ToolbarRenderer::drawSymbol(QPainter& painter, const std::string& name, const QRectF& rect, bool highlighted,
                                 bool hovered, bool disabled, const ToolbarAppearance& appearance) {
    if (!SymbolPainter::has(name)) return;
    const double side = std::min(rect.width(), rect.height()) * kSymbolScale * (hovered ? 1.1 : 1.0);
    const QRectF square = centredSquare(rect, side);
    const Color tint = disabled ? withAlpha(appearance.label, 0.3) : ink(appearance);
    const bool medium = highlighted || hovered;
    // The layer shadow: the symbol once in faint black half a point lower.
    if (!disabled) SymbolPainter::draw(name, painter, square.translated(0, 0.5), QColor(0, 0, 0, 51), medium);
    SymbolPainter::draw(name, painter, square, toQColor(tint), medium);
}

void ToolbarRenderer::drawIcon(QPainter& painter, const QRectF& r, const ToolbarButtonLook& look,
                               const ToolbarAppearance& appearance) {
    const ToolbarIcon& icon = look.icon;
    const bool hovered = look.activeHover();
    const double side = std::min(r.width(), r.height());
    const QColor inkColor = toQColor(ink(appearance));
    switch (icon.kind) {
    case ToolbarIcon::Kind::symbol:
        drawSymbol(painter, icon.symbol, r, look.highlighted, hovered, look.disabled, appearance);
        break;
    case ToolbarIcon::Kind::colorDot:
    case ToolbarIcon::Kind::sizeDot: {
        const double base = icon.kind == ToolbarIcon::Kind::colorDot ? side * 0.55 : icon.sizeFactor * side / 2;
        const double d = base * (hovered ? 1.1 : 1.0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(icon.kind == ToolbarIcon::Kind::colorDot ? toQColor(icon.color) : inkColor);
        painter.drawEllipse(centredSquare(r, d));
        break;
    }
    case ToolbarIcon::Kind::text: {
        painter.setFont(Typography::font(static_cast<int>(icon.fontSize + (hovered ? 1 : 0)), QFont::Medium));
        painter.setPen(inkColor);
        painter.drawText(r, Qt::AlignCenter, QString::fromStdString(icon.text));
        break;
    }
    case ToolbarIcon::Kind::strokeLine: {
        const double length = side * 0.6 * (hovered ? icon.hoverGrowth : 1.0);
        const QPointF centre = r.center();
        QPen pen(inkColor, icon.lineWidth);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.drawLine(QPointF(centre.x() - length / 2, centre.y()), QPointF(centre.x() + length / 2, centre.y()));
        break;
    }
    }
}

void ToolbarRenderer::drawDivider(QPainter& painter, const QRectF& close, bool horizontal, const ToolbarAppearance& appearance) {
    QPen pen(toQColor(ink(appearance)), 0.65);
    painter.setPen(pen);
    if (horizontal) {
        const double x = close.right() + 6;
        painter.drawLine(QPointF(x, close.top() + 4), QPointF(x, close.bottom() - 4));
    } else {
        // Above the close button as the bar is laid out (y up), so before it in the view's y-down space.
        const double y = close.top() - 6;
        painter.drawLine(QPointF(close.left() + 4, y), QPointF(close.right() - 4, y));
    }
}

} // namespace orvessa
