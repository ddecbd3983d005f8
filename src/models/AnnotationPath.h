#pragma once
// The outline of a stroke or shape drawn over the frame: a list of elements (move, line, cubic
// curve, close) in display-local points (y up). The element structure is kept as it was built (a
// closing element is not a line), so paths can be rebuilt element by element; painting turns it
// into a QPainterPath at the widget's edge.
#include "platform/display/Rects.h"

#include <array>
#include <functional>
#include <vector>

namespace orvessa {

class AnnotationPath {
public:
    struct Element {
        enum class Type { move, line, cubic, close };
        Type type = Type::move;
        // move and line: the point; cubic: control point 1, control point 2, end point; close: none.
        std::array<PointD, 3> points{};
        bool operator==(const Element&) const = default;
    };

    void moveTo(PointD point);
    void lineTo(PointD point);
    void curveTo(PointD end, PointD control1, PointD control2);
    void close();

    const std::vector<Element>& elements() const { return elements_; }
    bool isEmpty() const { return elements_.empty(); }
    bool operator==(const AnnotationPath&) const = default;

    // The smallest rectangle around the drawn outline (curves by their extremes, not their control
    // points); a zero rectangle for a path without points.
    RectL bounds() const;
    // The same elements with every point put through `place`.
    AnnotationPath mapped(const std::function<PointD(PointD)>& place) const;

private:
    std::vector<Element> elements_;
};

} // namespace orvessa
