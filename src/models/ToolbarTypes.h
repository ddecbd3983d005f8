#pragma once
// The toolbar attached to the frame: the side it sits on, the drawing tools, the hit areas it lays
// out and the requests a click produces.
#include "Color.h"
#include "RawEnum.h"
#include "platform/display/Rects.h"

#include <optional>
#include <string>
#include <string_view>

namespace orvessa {

enum class ToolbarPosition { bottom, right, top, left };

template <>
struct RawCases<ToolbarPosition> {
    static constexpr std::array<std::pair<ToolbarPosition, std::string_view>, 4> table{{
        {ToolbarPosition::bottom, "bottom"},
        {ToolbarPosition::right, "right"},
        {ToolbarPosition::top, "top"},
        {ToolbarPosition::left, "left"},
    }};
};

// The side after `position` when the toolbar is rotated: bottom, right, top, left, bottom, ...
ToolbarPosition next(ToolbarPosition position);

// A drawing tool. Lines carry an arrow flag, squares and circles a filled flag.
class DrawMode {
public:
    enum class Kind { line, square, circle, hand, freehand, number, highlight, text };

    static constexpr DrawMode line(bool arrow) { return {Kind::line, arrow}; }
    static constexpr DrawMode square(bool filled) { return {Kind::square, filled}; }
    static constexpr DrawMode circle(bool filled) { return {Kind::circle, filled}; }
    static constexpr DrawMode hand() { return {Kind::hand, false}; }
    static constexpr DrawMode freehand() { return {Kind::freehand, false}; }
    static constexpr DrawMode number() { return {Kind::number, false}; }
    static constexpr DrawMode highlight() { return {Kind::highlight, false}; }
    static constexpr DrawMode text() { return {Kind::text, false}; }

    constexpr Kind kind() const { return kind_; }
    constexpr bool arrow() const { return kind_ == Kind::line && flag_; }
    constexpr bool filled() const { return (kind_ == Kind::square || kind_ == Kind::circle) && flag_; }

    bool operator==(const DrawMode&) const = default;

    // The position in the toolbox: hand, freehand, highlight, line, arrow, square, filled square,
    // circle, filled circle, number, text (0 to 10). Present for every mode.
    std::optional<int> index() const;
    // The tool at a toolbox position; nothing outside 0 to 10.
    static std::optional<DrawMode> fromIndex(int index);
    // The tool the toolbox reopens with for a stored index: the tools 1 to 10; never the hand (0),
    // nothing for other values.
    static std::optional<DrawMode> lastToolFromIndex(std::optional<int> index);

private:
    constexpr DrawMode(Kind kind, bool flag) : kind_(kind), flag_(flag) {}
    Kind kind_;
    bool flag_;
};

namespace detail {
// A case of a toolbar enumeration with its payload: a tool, a colour or a menu entry's index.
template <class Kind>
class ToolbarCase {
public:
    ToolbarCase(Kind kind) : kind_(kind) {}
    Kind kind() const { return kind_; }
    const DrawMode& drawMode() const { return drawMode_; }
    bool operator==(const ToolbarCase&) const = default;
    const Color& swatchColor() const { return color_; }
    int sizeIndex() const { return index_; }

protected:
    static ToolbarCase withTool(Kind kind, DrawMode mode) {
        ToolbarCase value(kind);
        value.drawMode_ = mode;
        return value;
    }
    static ToolbarCase withColor(Kind kind, Color color) {
        ToolbarCase value(kind);
        value.color_ = color;
        return value;
    }
    static ToolbarCase withIndex(Kind kind, int index) {
        ToolbarCase value(kind);
        value.index_ = index;
        return value;
    }

private:
    Kind kind_;
    DrawMode drawMode_ = DrawMode::hand();
    Color color_{};
    int index_ = 0;
};

enum class ButtonKind {
    tool, color, spotlightSize, laserSize, zoomSize, strokeWidthSize, textSizeSize,
    main, undo, redo, clear, colorPicker, spotlight, laserPointer, zoomPointer, strokeWidth, textSize,
    timer, pausePlay, closeMenu, positionRotate,
};
enum class ActionKind {
    selectTool, selectColor, selectSpotlightSize, selectLaserSize, selectZoomSize, selectStrokeWidth, selectTextSize,
    toggleToolbox, undo, redo, clear, colorPicker, toggleSpotlight, toggleLaserPointer, toggleZoomPointer,
    toggleStrokeWidthMenu, toggleTextSizeMenu, toggleTimer, togglePausePlay, rotatePosition,
};
} // namespace detail

// One hit area of the toolbar.
struct ToolbarButton {
    // What a button is. The first seven kinds carry a tool, a colour or a menu entry's index.
    class ButtonType : public detail::ToolbarCase<detail::ButtonKind> {
    public:
        using Kind = detail::ButtonKind;
        using ToolbarCase::ToolbarCase;
        ButtonType(const ToolbarCase& value) : ToolbarCase(value) {}

        static ButtonType tool(DrawMode mode) { return withTool(Kind::tool, mode); }
        static ButtonType color(Color swatch) { return withColor(Kind::color, swatch); }
        static ButtonType spotlightSize(int index) { return withIndex(Kind::spotlightSize, index); }
        static ButtonType laserSize(int index) { return withIndex(Kind::laserSize, index); }
        static ButtonType zoomSize(int index) { return withIndex(Kind::zoomSize, index); }
        static ButtonType strokeWidthSize(int index) { return withIndex(Kind::strokeWidthSize, index); }
        static ButtonType textSizeSize(int index) { return withIndex(Kind::textSizeSize, index); }

        bool isTool() const { return kind() == Kind::tool; }
        // The localised tooltip, looked up on every call.
        std::string tooltipText() const;
    };

    // Display-local points.
    RectL rect;
    ButtonType type;

    bool operator==(const ToolbarButton&) const = default;
};

// The request a toolbar click produces. The first seven kinds carry a tool, a colour or the index of
// the chosen size.
class ToolbarAction : public detail::ToolbarCase<detail::ActionKind> {
public:
    using Kind = detail::ActionKind;
    using ToolbarCase::ToolbarCase;
    ToolbarAction(const ToolbarCase& value) : ToolbarCase(value) {}

    static ToolbarAction selectTool(DrawMode mode) { return withTool(Kind::selectTool, mode); }
    static ToolbarAction selectColor(Color swatch) { return withColor(Kind::selectColor, swatch); }
    static ToolbarAction selectSpotlightSize(int index) { return withIndex(Kind::selectSpotlightSize, index); }
    static ToolbarAction selectLaserSize(int index) { return withIndex(Kind::selectLaserSize, index); }
    static ToolbarAction selectZoomSize(int index) { return withIndex(Kind::selectZoomSize, index); }
    static ToolbarAction selectStrokeWidth(int index) { return withIndex(Kind::selectStrokeWidth, index); }
    static ToolbarAction selectTextSize(int index) { return withIndex(Kind::selectTextSize, index); }
};

} // namespace orvessa
