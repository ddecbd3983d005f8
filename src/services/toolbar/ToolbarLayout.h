#pragma once
// Where the toolbar's buttons lie beside the frame. Display-local points, y up; the display bounds
// are (0, 0, width, height).
#include "models/ToolbarTypes.h"

#include <optional>
#include <vector>

namespace orvessa {

// Whether a bar `thickness` thick still fits inside the display, across its length, when it lies
// `padding` points outside the frame on the side `position`. Equality fits.
bool canToolbarBePlacedOutside(const RectL& frameRect, const RectL& displayBounds, ToolbarPosition position,
                               double padding, double thickness);

// A bar of `count` squares of side `size`, 8 points apart, centred on the frame along the side
// `position`, 20 points outside the frame when it fits there and otherwise 20 points inside. The
// whole bar stays on the display: near a display corner it is shifted along its side until its
// window (10 points around it) is on the display too, and a bar longer than the display along that
// side lies along a side across it. The squares run left to right, or upward on the right and left
// sides.
std::vector<RectL> toolbarSquares(const RectL& frameRect, const RectL& displayBounds, ToolbarPosition position,
                                  double size, int count);

// The smallest rectangle holding every button; nothing for no buttons.
std::optional<RectL> buttonsUnion(const std::vector<ToolbarButton>& buttons);

// The toolbar window's frame: the buttons' union, 10 points larger on every side.
std::optional<RectL> toolbarWindowFrame(const std::vector<ToolbarButton>& buttons);

} // namespace orvessa
