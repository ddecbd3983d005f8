#include "ColorWheel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvessa::ColorWheel {

std::optional<Selection> selectionAt(Point point, double size) {
    const double radius = size / 2;
    const double dx = point.x - radius, dy = point.y - radius;
    const double distance = std::hypot(dx, dy);
    if (!(radius > 0) || distance > radius) return std::nullopt;
    double angle = std::atan2(dy, dx);
    if (angle < 0) angle += 2 * std::numbers::pi;
    // atan2 of a point just above the right-hand axis rounds up to 2π: that is hue 0.
    const double hue = angle / (2 * std::numbers::pi);
    return Selection{hue < 1 ? hue : 0, std::min(distance / radius, 1.0)};
}

Point position(double hue, double saturation, double size) {
    const double radius = size / 2;
    const double angle = hue * 2 * std::numbers::pi;
    return {radius + std::cos(angle) * radius * saturation, radius + std::sin(angle) * radius * saturation};
}

std::string percentText(double value) {
    // The slider's steps are thousandths: 0.29 is 29 %, not the 28.999... its binary form gives.
    return std::to_string(static_cast<long long>(std::floor(value * 100 + 1e-9))) + "%";
}

} // namespace orvessa::ColorWheel
