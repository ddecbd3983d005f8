#include "AnnotationPath.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>

namespace orvessa {
namespace {

struct Extent {
    std::optional<RectD> box;
    void add(PointD p) {
        if (!box) {
            box = RectD{p.x, p.y, 0, 0};
            return;
        }
        const double minX = std::min(box->x, p.x), minY = std::min(box->y, p.y);
        const double maxX = std::max(box->maxX(), p.x), maxY = std::max(box->maxY(), p.y);
        box = RectD{minX, minY, maxX - minX, maxY - minY};
    }
};

double cubic(double p0, double p1, double p2, double p3, double t) {
    const double u = 1 - t;
    return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
}

// The parameters in (0, 1) where one coordinate of the curve turns.
std::vector<double> turningPoints(double p0, double p1, double p2, double p3) {
    // The derivative's coefficients: a t^2 + b t + c.
    const double a = -p0 + 3 * p1 - 3 * p2 + p3, b = 2 * (p0 - 2 * p1 + p2), c = p1 - p0;
    std::vector<double> roots;
    if (std::fabs(a) < 1e-12) {
        if (std::fabs(b) > 1e-12) roots.push_back(-c / b);
    } else {
        const double discriminant = b * b - 4 * a * c;
        if (discriminant >= 0) {
            const double root = std::sqrt(discriminant);
            roots.push_back((-b + root) / (2 * a));
            roots.push_back((-b - root) / (2 * a));
        }
    }
    std::erase_if(roots, [](double t) { return !(t > 0 && t < 1); });
    return roots;
}

} // namespace

void AnnotationPath::moveTo(PointD point) { elements_.push_back({Element::Type::move, {point, {}, {}}}); }
void AnnotationPath::lineTo(PointD point) { elements_.push_back({Element::Type::line, {point, {}, {}}}); }
void AnnotationPath::curveTo(PointD end, PointD control1, PointD control2) {
    elements_.push_back({Element::Type::cubic, {control1, control2, end}});
}
void AnnotationPath::close() { elements_.push_back({Element::Type::close, {}}); }

AnnotationPath AnnotationPath::mapped(const std::function<PointD(PointD)>& place) const {
    AnnotationPath result = *this;
    for (Element& element : result.elements_) {
        const std::size_t points = element.type == Element::Type::cubic ? 3 : element.type == Element::Type::close ? 0 : 1;
        for (std::size_t i = 0; i < points; ++i) element.points[i] = place(element.points[i]);
    }
    return result;
}

RectL AnnotationPath::bounds() const {
    Extent extent;
    PointD current{};
    for (const Element& element : elements_) {
        switch (element.type) {
        case Element::Type::move:
        case Element::Type::line:
            current = element.points[0];
            extent.add(current);
            break;
        case Element::Type::cubic: {
            const auto& [c1, c2, end] = element.points;
            for (double t : turningPoints(current.x, c1.x, c2.x, end.x))
                extent.add({cubic(current.x, c1.x, c2.x, end.x, t), cubic(current.y, c1.y, c2.y, end.y, t)});
            for (double t : turningPoints(current.y, c1.y, c2.y, end.y))
                extent.add({cubic(current.x, c1.x, c2.x, end.x, t), cubic(current.y, c1.y, c2.y, end.y, t)});
            extent.add(end);
            current = end;
            break;
        }
        case Element::Type::close:
            break;
        }
    }
    return extent.box ? RectL(*extent.box) : RectL();
}

} // namespace orvessa
