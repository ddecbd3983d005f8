#include "CoordinateSpaces.h"

#include "DisplayList.h"

#include <limits>

namespace orvessa {

CoordinateSpaces::CoordinateSpaces(RectR mainRoot, double scale)
    : mainRoot_(mainRoot), scale_(std::isfinite(scale) && scale > 0 ? scale : 1.0) {}

CoordinateSpaces::CoordinateSpaces(const DisplaySnapshot& snapshot)
    : CoordinateSpaces(snapshot.main() ? snapshot.main()->rootBounds : RectR{}, snapshot.scale) {}

RectG CoordinateSpaces::toG(const RectR& r) const {
    return RectG((r.x - mainRoot_.x) / scale_, (r.y - mainRoot_.y) / scale_, r.width / scale_, r.height / scale_);
}

RectR CoordinateSpaces::toR(const RectG& g) const {
    return RectR(g.x * scale_ + mainRoot_.x, g.y * scale_ + mainRoot_.y, g.width * scale_, g.height * scale_);
}

PointD CoordinateSpaces::rootPointToG(PointD p) const {
    return {(p.x - mainRoot_.x) / scale_, (p.y - mainRoot_.y) / scale_};
}

RectC CoordinateSpaces::toC(const RectG& g) const {
    return RectC(g.x, mainRoot_.height / scale_ - g.y - g.height, g.width, g.height);
}

RectG CoordinateSpaces::toG(const RectC& c) const {
    return RectG(c.x, mainRoot_.height / scale_ - c.y - c.height, c.width, c.height);
}

PointD CoordinateSpaces::gPointToC(PointD g) const { return {g.x, mainRoot_.height / scale_ - g.y}; }
PointD CoordinateSpaces::cPointToG(PointD c) const { return {c.x, mainRoot_.height / scale_ - c.y}; }

RectL CoordinateSpaces::toL(const RectG& g, const RectG& d) {
    return RectL(g.x - d.x, d.height - (g.y - d.y) - g.height, g.width, g.height);
}

RectG CoordinateSpaces::toG(const RectL& l, const RectG& d) {
    return RectG(l.x + d.x, d.y + d.height - l.y - l.height, l.width, l.height);
}

RectT CoordinateSpaces::toT(const RectL& l, double h) { return RectT(l.x, h - l.y - l.height, l.width, l.height); }
RectL CoordinateSpaces::toL(const RectT& t, double h) { return RectL(t.x, h - t.y - t.height, t.width, t.height); }

int CoordinateSpaces::outputPixels(double points, double scale) {
    const double pixels = std::trunc(scale * points);
    if (!(pixels >= 1)) return 1; // also NaN
    return pixels > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(pixels);
}

namespace {
int roundedPixel(double v) {
    const double r = std::round(v);
    if (!std::isfinite(r)) return 0;
    return static_cast<int>(std::clamp(r, -1e9, 1e9));
}
} // namespace

PixelRect CoordinateSpaces::sourcePixels(const RectT& source, const RectR& displayRoot, double scale, int outputWidth,
                                         int outputHeight) {
    return {roundedPixel(displayRoot.x + scale * source.x), roundedPixel(displayRoot.y + scale * source.y),
            outputWidth, outputHeight};
}

PixelRect toPixels(const RectR& r) {
    return {roundedPixel(r.x), roundedPixel(r.y), roundedPixel(r.width), roundedPixel(r.height)};
}

} // namespace orvessa
