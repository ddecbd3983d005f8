#pragma once
// Painting the frame's models in a display-sized widget: display-local points (y up) turned into
// the widget's own coordinates (y down) on a display `displayHeight` points high, paths as Qt paths,
// text attributes as fonts, and the text measurer over Qt's font metrics. The painter is never
// flipped: text would be mirrored.
#include "models/AnnotationPath.h"
#include "models/Annotations.h"
#include "platform/display/Rects.h"

#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <functional>
#include <vector>

class QPainter;
class QWidget;

namespace orvessa {

QPointF toWidget(PointD point, double displayHeight);
QRectF toWidget(const RectL& rect, double displayHeight);
PointD fromWidget(QPointF point, double displayHeight);
QPainterPath toWidget(const AnnotationPath& path, double displayHeight);

// The pixels of `image` that are not fully transparent, grown by `grow` pixels on every side, as
// rectangles in the image's pixels banded by rows (top to bottom, left to right in each band).
std::vector<QRect> paintedRectangles(const QImage& image, int grow);

// Paints `widget` through `cache` (an image of its size, kept between paints) with `paint`, for a
// window shown without a compositing manager, and returns the painted rectangles grown by 2 pixels.
std::vector<QRect> paintUnblended(QWidget& widget, QImage& cache, const std::function<void(QPainter&)>& paint);

// The application's font at the size in pixels (points are logical pixels here) and weight.
QFont fontFor(const TextAttributes& attributes);

// Widths are advances, heights the font's line height.
class QtTextMeasurer final : public TextMeasurer {
public:
    SizeD size(const std::string& text, const TextAttributes& attributes) const override;
    static const QtTextMeasurer& shared();
};

} // namespace orvessa
