#pragma once
// The custom colour picker's wheel, in the wheel's own coordinates (origin at the top-left corner,
// y down): the hue goes round the centre, 0 to the right of it and growing clockwise on screen (a
// quarter below, a half to the left); the saturation grows from the centre (0) to the rim (1).
#include <optional>
#include <string>

namespace orvessa::ColorWheel {

struct Selection {
    double hue = 0;        // 0 up to 1
    double saturation = 0; // 0 to 1
};

struct Point {
    double x = 0;
    double y = 0;
};

// What a press at `point` in a wheel `size` wide chooses; none outside the circle (the rim counts).
std::optional<Selection> selectionAt(Point point, double size);
// The centre of the marker for a hue and saturation.
Point position(double hue, double saturation, double size);
// A value of 0 to 1 as the sliders show it: whole percent, cut off ("99%" for 0.999).
std::string percentText(double value);

} // namespace orvessa::ColorWheel
