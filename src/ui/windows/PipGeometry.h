#pragma once
// The picture-in-picture window's geometry rules, in global points with y up: its width range, the
// 8-point margin inside the visible area of its display, keeping the vertical centre when the aspect
// changes, and moving by drag steps that each start where the last one left the window.
#include "platform/display/Rects.h"

#include <optional>

namespace orvessa {

struct PipGeometry {
    static constexpr double minWidth = 200;
    static constexpr double maxWidth = 650;
    static constexpr double margin = 8;

    static double clampedWidth(double width);
    // The origin of a window of `size` kept `margin` inside `visible`; the lower bound wins when
    // the window is larger than it. Unchanged without a visible area.
    static PointD clampedOrigin(PointD origin, SizeD size, const std::optional<RectC>& visible);
    // `frame` with its origin clamped; the size unchanged.
    static RectC constrained(const RectC& frame, const std::optional<RectC>& visible);
    // The frame for a new aspect (width ÷ height): the same width, the vertical centre kept, then
    // clamped.
    static RectC withAspectRatio(const RectC& frame, double ratio, const std::optional<RectC>& visible);
};

// A drag that moves the window by the pointer's steps.
class PipDrag {
public:
    void begin(PointD pointer, PointD origin);
    bool isDragging() const { return isDragging_; }
    // Where the window goes for the pointer at `pointer`, before the window clamps it.
    PointD target(PointD pointer) const;
    // The window went to `actualOrigin` with the pointer at `pointer`: the next step starts there.
    void moved(PointD pointer, PointD actualOrigin);
    void end() { isDragging_ = false; }

private:
    PointD dragStartMouse_;
    PointD dragStartOrigin_;
    bool isDragging_ = false;
};

} // namespace orvessa
