#pragma once
// The numbers behind the presenter pointers, without Qt: the laser's circles, the spotlight's
// gradient, the magnifier's levels, label and crop, and the click rings. Display-local points (y up)
// unless said otherwise.
#include "platform/display/Rects.h"

#include <optional>
#include <string>
#include <vector>

namespace orvessa {

// One filled circle of the laser dot, from the largest (faintest) to the smallest.
struct LaserCircle {
    double diameter = 0;
    double alpha = 0; // of the laser's colour
};
std::vector<LaserCircle> laserCircles(double laserSize);
// The radius of the glow around the dot: half a laser size beyond its largest circle.
double laserHaloRadius(double laserSize);

// The laser sizes and spotlight radii of the toolbar's size menus, index 0 to 4 (none outside).
std::optional<double> laserSizeForIndex(int index);
std::optional<double> spotlightRadiusForIndex(int index);

// The spotlight's gradient: clear inside `startRadius`, darkening to black α 0.55 at `endRadius`
// and beyond, around the pointer. None when the frame lies wholly inside the clear circle (it stays
// clear).
struct SpotlightGradient {
    double startRadius = 0;
    double endRadius = 0;
};
std::optional<SpotlightGradient> spotlightGradient(PointD mouse, double radius, const RectL& frame);
constexpr double spotlightShade = 0.55;

// The magnification of the zoom menu's index (2 outside 0 to 4) and its label ("2.0x", never with
// a decimal comma).
double zoomLevelForIndex(int index);
std::string zoomLabel(double zoomLevel);

// The part of a grab to enlarge: the square of radius `radius` around `point`, cut at the grab's
// border. Both in the grab's pixels (top-left origin, y down); none when nothing of it lies inside.
std::optional<RectD> zoomCrop(PointD point, double radius, double grabWidth, double grabHeight);

// The click rings for a base radius: outer and middle rings, centre disc.
struct ClickRing {
    double radius = 0;
    double alpha = 0;
    double lineWidth = 0; // 0: filled
};
std::vector<ClickRing> clickRings(double clickRadius);

} // namespace orvessa
