#pragma once
// Gaussian-blurred pictures for glows and shadows, made once and drawn many times: the blur of a
// picture or of a filled shape, grown on every side by the blur's reach so that nothing is cut.
#include <QColor>
#include <QImage>
#include <QPainterPath>

namespace orvessa::SoftBlur {

struct Blurred {
    QImage image;   // premultiplied ARGB
    int margin = 0; // how far it reaches beyond the original on every side
};

// A blur's radius is twice its Gaussian's standard deviation, as for a shadow's blur radius: a
// shape blurred by 10 fades out over about 15 pixels each side of its edge.
// How far a blur of `radius` reaches: three standard deviations, rounded up.
int reach(qreal radius);
// `image` blurred by `radius`.
Blurred blurred(const QImage& image, qreal radius);
// `path` (its bounding rectangle moved to the origin) filled with `color`, then blurred.
Blurred blurredShape(const QPainterPath& path, const QColor& color, qreal radius);

} // namespace orvessa::SoftBlur
