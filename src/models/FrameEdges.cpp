#include "FrameEdges.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace orvessa {
namespace {

constexpr double T = FrameBands::edgeThreshold;
constexpr double C = FrameBands::cornerSize;

std::array<std::pair<FrameEdge, RectL>, 8> bands(const RectL& f) {
    return {{
        {FrameEdge::topLeft, RectL(f.minX() - T, f.maxY() - T, T + C, T + C)},
        {FrameEdge::topRight, RectL(f.maxX() - C, f.maxY() - T, T + C, T + C)},
        {FrameEdge::bottomLeft, RectL(f.minX() - T, f.minY() - T, T + C, T + C)},
        {FrameEdge::bottomRight, RectL(f.maxX() - C, f.minY() - T, T + C, T + C)},
        {FrameEdge::left, RectL(f.minX() - T, f.minY() + C, 2 * T, f.height - 2 * C)},
        {FrameEdge::right, RectL(f.maxX() - T, f.minY() + C, 2 * T, f.height - 2 * C)},
        {FrameEdge::top, RectL(f.minX() + C, f.maxY() - T, f.width - 2 * C, 2 * T)},
        {FrameEdge::bottom, RectL(f.minX() + C, f.minY() - T, f.width - 2 * C, 2 * T)},
    }};
}

PointD plus(PointD p, double dx, double dy) { return {p.x + dx, p.y + dy}; }

// The diagonal double arrow of a corner that resizes, pointing out of the corner and back.
void diagonalArrow(FrameHandle& handle, double dx, double dy) {
    const double G = 0.6 * handle.size, a = G / 2.8, h = 0.35 * G;
    const PointD c = handle.center;
    const PointD out = plus(c, a * dx, a * dy), in = plus(c, -a * dx, -a * dy);
    handle.lines = {{in, out},
                    {out, plus(out, -h * dx, 0)}, {out, plus(out, 0, -h * dy)},
                    {in, plus(in, h * dx, 0)}, {in, plus(in, 0, h * dy)}};
}

// Four triangles pointing away from the centre: down, right, up, left.
void fourWayArrow(FrameHandle& handle) {
    const double G = 0.6 * handle.size, tip = G / 2, depth = 0.3 * G, half = 0.15 * G;
    const PointD c = handle.center;
    for (const auto& [dx, dy] : {std::pair{0.0, -1.0}, {1.0, 0.0}, {0.0, 1.0}, {-1.0, 0.0}}) {
        const PointD point = plus(c, tip * dx, tip * dy);
        const PointD base = plus(point, -depth * dx, -depth * dy);
        // Perpendicular to the direction.
        handle.triangles.push_back({point, plus(base, half * dy, half * dx), plus(base, -half * dy, -half * dx)});
    }
}

// A straight double arrow along a side: horizontal for left and right, vertical for top and bottom.
void sideArrow(FrameHandle& handle, bool horizontal) {
    const double G = 0.6 * handle.size, L = 0.5 * G, H = 0.25 * G;
    const PointD c = handle.center;
    const double dx = horizontal ? 1 : 0, dy = horizontal ? 0 : 1;
    const PointD a = plus(c, L * dx, L * dy), b = plus(c, -L * dx, -L * dy);
    handle.lines = {{b, a},
                    {a, plus(a, -H * dx + H * dy, -H * dy + H * dx)}, {a, plus(a, -H * dx - H * dy, -H * dy - H * dx)},
                    {b, plus(b, H * dx + H * dy, H * dy + H * dx)}, {b, plus(b, H * dx - H * dy, H * dy - H * dx)}};
}

} // namespace

bool isCornerEdge(FrameEdge edge) {
    return edge == FrameEdge::topLeft || edge == FrameEdge::topRight || edge == FrameEdge::bottomLeft ||
           edge == FrameEdge::bottomRight;
}

FrameEdge edgeForPoint(PointD p, const RectL& frame) {
    for (const auto& [edge, band] : bands(frame))
        if (band.contains(p)) return edge;
    return FrameEdge::none;
}

std::vector<RectL> edgeBands(const RectL& frame) {
    std::vector<RectL> result;
    for (const auto& [edge, band] : bands(frame))
        if (!band.isEmpty()) result.push_back(band);
    return result;
}

bool isPointNearFrameEdge(PointD p, const RectL& f) {
    return std::fabs(p.x - f.minX()) < T || std::fabs(p.x - f.maxX()) < T || std::fabs(p.y - f.minY()) < T ||
           std::fabs(p.y - f.maxY()) < T;
}

RectL innerFrameRect(const RectL& frame) {
    constexpr double inset = FrameBands::drawingInset;
    return RectL(frame.x + inset, frame.y + inset, frame.width - 2 * inset, frame.height - 2 * inset);
}

bool frameViewTakesPoint(PointD p, const RectL& frame, const std::optional<DrawMode>& tool) {
    if (isPointNearFrameEdge(p, frame)) return true;
    const bool inside = innerFrameRect(frame).contains(p);
    if (tool && tool->kind() == DrawMode::Kind::text && inside) return true;
    if (!tool) return false;
    return inside;
}

std::vector<FrameHandle> frameHandles(const RectL& f, FrameEdge hovered, bool optionPressed, bool fullScreen) {
    std::vector<FrameHandle> handles;
    if (fullScreen) return handles;
    handles.reserve(8);
    auto add = [&](FrameEdge edge, PointD center) -> FrameHandle& {
        FrameHandle& handle = handles.emplace_back();
        handle.edge = edge;
        handle.center = center;
        handle.hovered = edge == hovered;
        const bool corner = isCornerEdge(edge);
        handle.size = handle.hovered ? (corner ? FrameHandleSizes::cornerIconHoveredSize : FrameHandleSizes::edgeIconHoveredSize)
                                     : (corner ? FrameHandleSizes::cornerIconSize : FrameHandleSizes::edgeIconSize);
        return handle;
    };
    const double midX = f.minX() + f.width / 2, midY = f.minY() + f.height / 2;
    const std::pair<FrameEdge, PointD> corners[] = {
        {FrameEdge::bottomLeft, {f.minX(), f.minY()}}, {FrameEdge::bottomRight, {f.maxX(), f.minY()}},
        {FrameEdge::topLeft, {f.minX(), f.maxY()}}, {FrameEdge::topRight, {f.maxX(), f.maxY()}}};
    for (const auto& [edge, center] : corners) {
        FrameHandle& handle = add(edge, center);
        if (!optionPressed) {
            fourWayArrow(handle);
            continue;
        }
        const double dx = edge == FrameEdge::topLeft || edge == FrameEdge::bottomLeft ? -1 : 1;
        const double dy = edge == FrameEdge::topLeft || edge == FrameEdge::topRight ? 1 : -1;
        diagonalArrow(handle, dx, dy);
    }
    const std::pair<FrameEdge, PointD> sides[] = {{FrameEdge::bottom, {midX, f.minY()}}, {FrameEdge::top, {midX, f.maxY()}},
                                                  {FrameEdge::left, {f.minX(), midY}}, {FrameEdge::right, {f.maxX(), midY}}};
    for (const auto& [edge, center] : sides) sideArrow(add(edge, center), edge == FrameEdge::left || edge == FrameEdge::right);
    return handles;
}

DotCursorImage drawingDotCursorImage(double strokeWidth, bool highlight) {
    DotCursorImage image;
    const double dot = highlight ? 4.5 * strokeWidth : strokeWidth;
    image.alpha = highlight ? 0.35 : 1.0;
    image.diameter = std::max(dot + 4, 8.0);
    image.side = std::max(image.diameter + 2, 10.0);
    return image;
}

bool dotCursorOutlineIsBlack(const Color& color) { return std::max({color.red, color.green, color.blue}) > 0.5; }

} // namespace orvessa
