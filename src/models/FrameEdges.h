#pragma once
// The frame's edges and corners as the pointer meets them: the eight bands around the frame, which
// presses the frame view takes, the handles the border draws with their glyphs, and the sizes of
// the tool cursors' images. Display-local points (y up), as every frame rectangle.
#include "Color.h"
#include "ToolbarTypes.h"
#include "platform/display/Rects.h"

#include <array>
#include <optional>
#include <vector>

namespace orvessa {

// The band under a point; `top` is the frame's maxY side.
enum class FrameEdge { none, top, bottom, left, right, topLeft, topRight, bottomLeft, bottomRight };

struct FrameBands {
    static constexpr double edgeThreshold = 10; // half width of a side band
    static constexpr double cornerSize = 20;    // inward reach of a corner box
    static constexpr double drawingInset = 3;   // tools act inside the frame inset by this much
};

bool isCornerEdge(FrameEdge edge);

// The band containing `p` (minimum edges included, maximum edges not), tested corners first in the
// order top-left, top-right, bottom-left, bottom-right, then left, right, top, bottom. The corner
// boxes are 30 square and start 10 left of or below the corner's lines, so the top ones reach 20
// above the frame and the bottom ones 20 into it.
FrameEdge edgeForPoint(PointD p, const RectL& frame);
// The eight band rectangles in the order above; empty ones (a frame under 40 points) left out.
std::vector<RectL> edgeBands(const RectL& frame);
// Whether `p` lies within 10 points of one of the four lines through the frame's sides; the lines
// are unbounded, so a point far beyond a corner but level with a side counts.
bool isPointNearFrameEdge(PointD p, const RectL& frame);

// The frame inset by the drawing inset: where the tools act.
RectL innerFrameRect(const RectL& frame);
// Whether the frame view takes a press at `p` with the tool `tool` selected (none: no tool): near
// a side line always; inside the inner frame with any tool; nowhere else.
bool frameViewTakesPoint(PointD p, const RectL& frame, const std::optional<DrawMode>& tool);

// One handle of the border: a circle at a corner, a rounded square (radius 2) on a side's middle,
// larger while the pointer is on its band, with a white glyph of lines (stroked 1.5 wide) and
// filled triangles.
struct FrameHandle {
    FrameEdge edge = FrameEdge::none;
    PointD center;
    double size = 0;
    bool hovered = false;
    std::vector<std::array<PointD, 2>> lines;
    std::vector<std::array<PointD, 3>> triangles;
};

struct FrameHandleSizes {
    static constexpr double cornerIconSize = 12;
    static constexpr double cornerIconHoveredSize = 18;
    static constexpr double edgeIconSize = 10;
    static constexpr double edgeIconHoveredSize = 15;
    static constexpr double glyphLineWidth = 1.5;
    static constexpr double edgeCornerRadius = 2;
};

// The handles in drawing order: the corners bottom-left, bottom-right, top-left, top-right, then the
// sides bottom, top, left, right; none for "Full Screen". A corner's glyph is the four-way arrow
// (it moves the frame), or with Alt (`optionPressed`) the diagonal double arrow (it resizes).
std::vector<FrameHandle> frameHandles(const RectL& frame, FrameEdge hovered, bool optionPressed, bool fullScreen);

// The image of the drawing tools' dot cursor for a stroke width: a dot of `diameter` at `alpha`
// (the highlighter's is 4.5 times wider and translucent), in a square image `side` wide with the hot
// spot at its centre; its outline is black on bright colours, else white.
struct DotCursorImage {
    double diameter = 0;
    double alpha = 1;
    double side = 0;
};
DotCursorImage drawingDotCursorImage(double strokeWidth, bool highlight);
bool dotCursorOutlineIsBlack(const Color& color);

// The badge tool's cursor: the next number on a disc in a 28-point image, hot spot in the middle;
// the lock and edit cursors: a symbol of 14 points in a 20-point image, hot spot in the middle.
struct ToolCursorImages {
    static constexpr double numberSide = 28;
    static constexpr double numberDiscInset = 2;
    static constexpr double numberFontSize = 24 * 0.6;
    static constexpr double symbolSide = 20;
    static constexpr double symbolSize = 14;
};

} // namespace orvessa
