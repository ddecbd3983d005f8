#include "ToolbarTypes.h"

#include "models/Localization.h"

namespace orvessa {
namespace {

constexpr std::array<DrawMode, 11> toolboxOrder{
    DrawMode::hand(),         DrawMode::freehand(),    DrawMode::highlight(),    DrawMode::line(false),
    DrawMode::line(true),     DrawMode::square(false), DrawMode::square(true),   DrawMode::circle(false),
    DrawMode::circle(true),   DrawMode::number(),      DrawMode::text(),
};

struct Tooltip {
    const char* key;
    const char* english;
};

// By toolbox index.
constexpr Tooltip toolTooltips[] = {
    {"tooltip_hand", "Select & Move"},     {"tooltip_freehand", "Freehand"},
    {"tooltip_highlight", "Highlight"},    {"tooltip_line", "Line"},
    {"tooltip_arrow", "Arrow"},            {"tooltip_square", "Square"},
    {"tooltip_filled_square", "Filled Square"}, {"tooltip_circle", "Circle"},
    {"tooltip_filled_circle", "Filled Circle"}, {"tooltip_number", "Number"},
    {"tooltip_text", "Text"},
};

// By button kind, after `tool`.
constexpr Tooltip buttonTooltips[] = {
    {"tooltip_select_color", "Select Color"},
    {"tooltip_spotlight_size", "Spotlight Size"},
    {"tooltip_laser_pointer_size", "Laser Pointer Size"},
    {"tooltip_zoom_size", "Zoom Size"},
    {"tooltip_stroke_width_size", "Stroke Width Size"},
    {"tooltip_text_size_size", "Font Size"},
    {"tooltip_drawing_tools", "Drawing Tools"},
    {"tooltip_undo", "Undo"},
    {"tooltip_redo", "Redo"},
    {"tooltip_clear_all", "Clear All"},
    {"tooltip_color_picker", "Color Picker"},
    {"tooltip_spotlight", "Spotlight"},
    {"tooltip_laser_pointer", "Laser Pointer"},
    {"tooltip_zoom_pointer", "Zoom Pointer"},
    {"tooltip_stroke_width", "Stroke Width"},
    {"tooltip_text_size", "Font Size"},
    {"tooltip_timer", "Timer"},
    {"tooltip_pause_play", "Pause/Play"},
    {"tooltip_close", "Close"},
    {"tooltip_position_rotate", "Rotate Toolbar Position"},
};
static_assert(std::size(buttonTooltips) == std::size_t(detail::ButtonKind::positionRotate));

} // namespace

ToolbarPosition next(ToolbarPosition position) {
    switch (position) {
    case ToolbarPosition::bottom: return ToolbarPosition::right;
    case ToolbarPosition::right: return ToolbarPosition::top;
    case ToolbarPosition::top: return ToolbarPosition::left;
    case ToolbarPosition::left: return ToolbarPosition::bottom;
    }
    return ToolbarPosition::bottom;
}

std::optional<int> DrawMode::index() const {
    for (std::size_t i = 0; i < toolboxOrder.size(); ++i)
        if (toolboxOrder[i] == *this) return int(i);
    return std::nullopt;
}

std::optional<DrawMode> DrawMode::fromIndex(int index) {
    if (index < 0 || index >= int(toolboxOrder.size())) return std::nullopt;
    return toolboxOrder[std::size_t(index)];
}

std::optional<DrawMode> DrawMode::lastToolFromIndex(std::optional<int> index) {
    if (!index || *index < 1) return std::nullopt;
    return fromIndex(*index);
}

std::string ToolbarButton::ButtonType::tooltipText() const {
    const Tooltip& tooltip = isTool() ? toolTooltips[drawMode().index().value_or(0)]
                                      : buttonTooltips[std::size_t(kind()) - 1];
    return localizedString(tooltip.key, tooltip.english);
}

} // namespace orvessa
