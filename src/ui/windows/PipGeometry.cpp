#include "PipGeometry.h"

#include <algorithm>

namespace orvessa {

double PipGeometry::clampedWidth(double width) { return std::min(std::max(width, minWidth), maxWidth); }

PointD PipGeometry::clampedOrigin(PointD origin, SizeD size, const std::optional<RectC>& visible) {
    if (!visible) return origin;
    const RectC& v = *visible;
    return {std::max(std::min(origin.x, v.maxX() - size.width - margin), v.minX() + margin),
            std::max(std::min(origin.y, v.maxY() - size.height - margin), v.minY() + margin)};
}

RectC PipGeometry::constrained(const RectC& frame, const std::optional<RectC>& visible) {
    const PointD origin = clampedOrigin({frame.x, frame.y}, {frame.width, frame.height}, visible);
    return RectC(origin.x, origin.y, frame.width, frame.height);
}

RectC PipGeometry::withAspectRatio(const RectC& frame, double ratio, const std::optional<RectC>& visible) {
    const double height = frame.width / ratio;
    const PointD origin{frame.x, frame.y - (height - frame.height) / 2};
    return constrained(RectC(origin.x, origin.y, frame.width, height), visible);
}

void PipDrag::begin(PointD pointer, PointD origin) {
    dragStartMouse_ = pointer;
    dragStartOrigin_ = origin;
    isDragging_ = true;
}

PointD PipDrag::target(PointD pointer) const {
    return {dragStartOrigin_.x + (pointer.x - dragStartMouse_.x), dragStartOrigin_.y + (pointer.y - dragStartMouse_.y)};
}

void PipDrag::moved(PointD pointer, PointD actualOrigin) {
    dragStartMouse_ = pointer;
    dragStartOrigin_ = actualOrigin;
}

} // namespace orvessa
