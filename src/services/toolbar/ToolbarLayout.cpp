#include "ToolbarLayout.h"

#include <algorithm>

namespace orvessa {
namespace {

constexpr double sidePadding = 20; // between the frame and the bar
constexpr double gap = 8;      // between two buttons
constexpr double windowMargin = 10;

bool isHorizontal(ToolbarPosition position) {
    return position == ToolbarPosition::bottom || position == ToolbarPosition::top;
}

} // namespace

bool canToolbarBePlacedOutside(const RectL& frameRect, const RectL& displayBounds, ToolbarPosition position,
                               double padding, double thickness) {
    switch (position) {
    case ToolbarPosition::bottom: return displayBounds.minY() <= frameRect.minY() - padding - thickness;
    case ToolbarPosition::top: return frameRect.maxY() + padding + thickness <= displayBounds.maxY();
    case ToolbarPosition::right: return frameRect.maxX() + padding + thickness <= displayBounds.maxX();
    case ToolbarPosition::left: return displayBounds.minX() <= frameRect.minX() - padding - thickness;
    }
    return false;
}

std::vector<RectL> toolbarSquares(const RectL& frameRect, const RectL& displayBounds, ToolbarPosition position,
                                  double size, int count) {
    const double length = count * size + (count - 1) * gap;
    // A bar longer than the display along its side lies along a side across it, the first of the
    // two that has room outside the frame.
    auto roomAlong = [&](ToolbarPosition side) {
        return (isHorizontal(side) ? displayBounds.width : displayBounds.height) - 2 * windowMargin;
    };
    if (length > roomAlong(position)) {
        const ToolbarPosition across[2] = {isHorizontal(position) ? ToolbarPosition::right : ToolbarPosition::bottom,
                                           isHorizontal(position) ? ToolbarPosition::left : ToolbarPosition::top};
        if (length <= roomAlong(across[0]))
            position = canToolbarBePlacedOutside(frameRect, displayBounds, across[0], sidePadding, size) ||
                               !canToolbarBePlacedOutside(frameRect, displayBounds, across[1], sidePadding, size)
                           ? across[0]
                           : across[1];
    }
    const bool horizontal = isHorizontal(position);

    const bool outside = canToolbarBePlacedOutside(frameRect, displayBounds, position, sidePadding, size);
    // The coordinate across the bar.
    double across = 0;
    switch (position) {
    case ToolbarPosition::bottom:
        across = outside ? frameRect.minY() - sidePadding - size : frameRect.minY() + sidePadding;
        break;
    case ToolbarPosition::top:
        across = outside ? frameRect.maxY() + sidePadding : frameRect.maxY() - sidePadding - size;
        break;
    case ToolbarPosition::right:
        across = outside ? frameRect.maxX() + sidePadding : frameRect.maxX() - sidePadding - size;
        break;
    case ToolbarPosition::left:
        across = outside ? frameRect.minX() - sidePadding - size : frameRect.minX() + sidePadding;
        break;
    }

    // Centred on the frame, then shifted along the side as far as it takes for the bar's window to
    // stay on the display (a bar that cannot fit keeps its start, the close button, on it); a frame
    // too thin for a bar inside it has the bar pulled onto the display across as well.
    const double middle = horizontal ? frameRect.x + frameRect.width / 2 : frameRect.y + frameRect.height / 2;
    const double lowest = (horizontal ? displayBounds.minX() : displayBounds.minY()) + windowMargin;
    const double highest = (horizontal ? displayBounds.maxX() : displayBounds.maxY()) - windowMargin;
    const double start = std::max(lowest, std::min(middle - length / 2, highest - length));
    const double acrossLowest = horizontal ? displayBounds.minY() : displayBounds.minX();
    const double acrossHighest = horizontal ? displayBounds.maxY() : displayBounds.maxX();
    across = std::max(acrossLowest, std::min(across, acrossHighest - size));

    std::vector<RectL> squares;
    squares.reserve(std::size_t(std::max(count, 0)));
    for (int k = 0; k < count; ++k) {
        const double along = start + k * (size + gap);
        squares.push_back(horizontal ? RectL(along, across, size, size) : RectL(across, along, size, size));
    }
    return squares;
}

std::optional<RectL> buttonsUnion(const std::vector<ToolbarButton>& buttons) {
    if (buttons.empty()) return std::nullopt;
    double minX = buttons.front().rect.minX(), minY = buttons.front().rect.minY();
    double maxX = buttons.front().rect.maxX(), maxY = buttons.front().rect.maxY();
    for (const auto& button : buttons) {
        minX = std::min(minX, button.rect.minX());
        minY = std::min(minY, button.rect.minY());
        maxX = std::max(maxX, button.rect.maxX());
        maxY = std::max(maxY, button.rect.maxY());
    }
    return RectL(minX, minY, maxX - minX, maxY - minY);
}

std::optional<RectL> toolbarWindowFrame(const std::vector<ToolbarButton>& buttons) {
    auto bounds = buttonsUnion(buttons);
    if (!bounds) return std::nullopt;
    return RectL(bounds->x - windowMargin, bounds->y - windowMargin, bounds->width + 2 * windowMargin,
                 bounds->height + 2 * windowMargin);
}

} // namespace orvessa
