#pragma once
// Rectangles that carry their coordinate space in the type (see CoordinateSpaces.h for the spaces
// and the only ways between them), and whole-pixel rectangles for X requests.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace orvessa {

struct PointD {
    double x = 0, y = 0;
    bool operator==(const PointD&) const = default;
};

struct SizeD {
    double width = 0, height = 0;
    bool operator==(const SizeD&) const = default;
};

// A rectangle of doubles with no space attached; the typed rectangles below derive from it.
struct RectD {
    double x = 0, y = 0, width = 0, height = 0;

    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    bool isEmpty() const { return !(width > 0) || !(height > 0); }
    // The minimum edges belong to the rectangle, the maximum edges to its neighbours.
    bool contains(const PointD& p) const { return p.x >= x && p.x < maxX() && p.y >= y && p.y < maxY(); }
    bool operator==(const RectD&) const = default;
};

// One space's rectangle. Constructing one from plain numbers says "these are already in that space".
template <class Space>
struct TypedRect : RectD {
    TypedRect() = default;
    constexpr TypedRect(double x, double y, double width, double height) : RectD{x, y, width, height} {}
    explicit constexpr TypedRect(const RectD& r) : RectD(r) {}
    bool operator==(const TypedRect&) const = default;
};

struct SpaceL {}; // display-local, lower-left origin, y up, points
struct SpaceT {}; // display-local, top-left origin, y down, points
struct SpaceC {}; // global, lower-left of the main display, y up, points
struct SpaceG {}; // global, top-left of the main display, y down, points
struct SpaceR {}; // X root window, y down, pixels

using RectL = TypedRect<SpaceL>;
using RectT = TypedRect<SpaceT>;
using RectC = TypedRect<SpaceC>;
using RectG = TypedRect<SpaceG>;
using RectR = TypedRect<SpaceR>;

// Whole pixels in the root window (X requests take 16-bit values; callers clamp first).
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;

    bool isEmpty() const { return width <= 0 || height <= 0; }
    int maxX() const { return x + width; }
    int maxY() const { return y + height; }
    PixelRect intersection(const PixelRect& o) const {
        const int left = std::max(x, o.x), top = std::max(y, o.y);
        const int right = std::min(maxX(), o.maxX()), bottom = std::min(maxY(), o.maxY());
        if (right <= left || bottom <= top) return {};
        return {left, top, right - left, bottom - top};
    }
    bool intersects(const PixelRect& o) const { return !intersection(o).isEmpty(); }
    bool operator==(const PixelRect&) const = default;
};

} // namespace orvessa
