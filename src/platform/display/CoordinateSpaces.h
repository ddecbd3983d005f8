#pragma once
// Every conversion between the coordinate spaces, built from one display snapshot:
//   L display-local (lower-left origin, y up, points)   T display-local (top-left origin, y down)
//   C global y-up (lower-left of the main display)       G global y-down (top-left of the main display)
//   R X root (top-left of the root window, pixels)
// With M the main display's root rectangle, D a display's G rectangle and s the backing scale.
#include "Rects.h"

namespace orvessa {

struct DisplaySnapshot;

class CoordinateSpaces {
public:
    // `mainRoot` is M; `scale` is s (1 on X11).
    CoordinateSpaces(RectR mainRoot, double scale);
    explicit CoordinateSpaces(const DisplaySnapshot& snapshot);

    double scale() const { return scale_; }

    RectG toG(const RectR& r) const;
    RectR toR(const RectG& g) const;
    PointD rootPointToG(PointD rootPoint) const;

    // G <-> C flips about the main display's height.
    RectC toC(const RectG& g) const;
    RectG toG(const RectC& c) const;
    PointD gPointToC(PointD g) const;
    PointD cPointToG(PointD c) const;

    // G <-> L on the display whose G rectangle is `display`.
    static RectL toL(const RectG& g, const RectG& display);
    static RectG toG(const RectL& l, const RectG& display);
    // L <-> T on a display `displayHeight` points high.
    static RectT toT(const RectL& l, double displayHeight);
    static RectL toL(const RectT& t, double displayHeight);

    // The root pixels of a capture source rectangle on the display at `displayRoot`: the origin
    // rounded to the nearest pixel, the size the output size in pixels.
    static PixelRect sourcePixels(const RectT& source, const RectR& displayRoot, double scale, int outputWidth,
                                  int outputHeight);
    // The output size of a source rectangle: max(1, trunc(s x size)) on each side.
    static int outputPixels(double points, double scale);

private:
    RectR mainRoot_;
    double scale_;
};

// The whole pixels of a root rectangle (origin rounded, size rounded).
PixelRect toPixels(const RectR& r);

} // namespace orvessa
