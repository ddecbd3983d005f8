#include "PointerMath.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace orvessa {

std::vector<LaserCircle> laserCircles(double laserSize) {
    std::vector<LaserCircle> circles;
    if (!(laserSize > 0) || !std::isfinite(laserSize)) return circles;
    const double m = laserSize / 60 * 1.5 + 1.5;
    // Tenths of a step are compared with a little slack, so that a multiplier that lands on a
    // step exactly (2.0 for size 20) ends there and not one circle later.
    for (int i = 0;; ++i) {
        const double f = m - 0.2 * i;
        if (f <= 1e-9) break;
        circles.push_back({f * laserSize, 0.15 / std::max(f, 0.5)});
    }
    return circles;
}

double laserHaloRadius(double laserSize) {
    const auto circles = laserCircles(laserSize);
    const double outer = circles.empty() ? 0 : circles.front().diameter / 2;
    return outer + laserSize * 0.5;
}

std::optional<double> laserSizeForIndex(int index) {
    static constexpr std::array<double, 5> sizes{5, 10, 15, 20, 25};
    if (index < 0 || index >= 5) return std::nullopt;
    return sizes[static_cast<std::size_t>(index)];
}

std::optional<double> spotlightRadiusForIndex(int index) {
    static constexpr std::array<double, 5> radii{50, 100, 150, 200, 250};
    if (index < 0 || index >= 5) return std::nullopt;
    return radii[static_cast<std::size_t>(index)];
}

std::optional<SpotlightGradient> spotlightGradient(PointD mouse, double radius, const RectL& frame) {
    const double dx = std::max(mouse.x - frame.minX(), frame.maxX() - mouse.x);
    const double dy = std::max(mouse.y - frame.minY(), frame.maxY() - mouse.y);
    const double far = std::sqrt(dx * dx + dy * dy);
    const double start = radius * 0.95;
    // The farthest corner inside the clear circle: nothing of the frame is shaded. (Drawn literally,
    // the end circle would be smaller than the start and the gradient would turn inside out.)
    if (!(far > start)) return std::nullopt;
    return SpotlightGradient{start, std::min(far, radius * 1.3)};
}

double zoomLevelForIndex(int index) {
    static constexpr std::array<double, 5> levels{1.5, 2, 3, 4, 5};
    if (index < 0 || index >= 5) return 2;
    return levels[static_cast<std::size_t>(index)];
}

std::string zoomLabel(double zoomLevel) {
    const long tenths = std::isfinite(zoomLevel) ? std::lround(zoomLevel * 10) : 0;
    const long whole = std::labs(tenths) / 10, tenth = std::labs(tenths) % 10;
    return std::string(tenths < 0 ? "-" : "") + std::to_string(whole) + "." + std::to_string(tenth) + "x";
}

std::optional<RectD> zoomCrop(PointD point, double radius, double grabWidth, double grabHeight) {
    const double left = std::max(0.0, point.x - radius), top = std::max(0.0, point.y - radius);
    const double right = std::min(grabWidth, point.x + radius), bottom = std::min(grabHeight, point.y + radius);
    if (!(right > left) || !(bottom > top)) return std::nullopt;
    return RectD{left, top, right - left, bottom - top};
}

std::vector<ClickRing> clickRings(double clickRadius) {
    return {{1.5 * clickRadius, 0.3, 2}, {0.8 * clickRadius, 0.6, 1.5}, {0.5 * clickRadius, 0.8, 0}};
}

} // namespace orvessa
