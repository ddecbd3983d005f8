#include "SoftBlur.h"

#include "platform/video/ImageFilters.h"
#include "platform/video/PixelBuffer.h"

#include <QPainter>

#include <cmath>

namespace orvessa::SoftBlur {

int reach(qreal radius) { return radius > 0 ? int(std::ceil(1.5 * radius)) : 0; }

Blurred blurred(const QImage& image, qreal radius) {
    const int margin = reach(radius);
    QImage padded(image.width() + 2 * margin, image.height() + 2 * margin, QImage::Format_ARGB32_Premultiplied);
    padded.fill(Qt::transparent);
    {
        QPainter painter(&padded);
        painter.drawImage(margin, margin, image);
    }
    if (margin == 0 || padded.isNull()) return {padded, margin};
    // Premultiplied ARGB32 is B, G, R, A in memory on this little-endian machine: the filters' BGRA.
    std::uint8_t* const sourcePlanes[] = {padded.bits()};
    const int sourceStrides[] = {int(padded.bytesPerLine())};
    QImage result(padded.size(), QImage::Format_ARGB32_Premultiplied);
    std::uint8_t* const resultPlanes[] = {result.bits()};
    const int resultStrides[] = {int(result.bytesPerLine())};
    PixelBufferRef source = PixelBuffer::wrap(padded.width(), padded.height(), PixelFormat::bgra, sourcePlanes, sourceStrides, nullptr);
    PixelBufferRef destination =
        PixelBuffer::wrap(result.width(), result.height(), PixelFormat::bgra, resultPlanes, resultStrides, nullptr);
    if (!source || !destination) return {padded, margin};
    ImageFilters filters;
    filters.gaussianBlur(*source, *destination, radius / 2);
    return {result, margin};
}

Blurred blurredShape(const QPainterPath& path, const QColor& color, qreal radius) {
    const QRectF bounds = path.boundingRect();
    QImage shape(std::max(1, int(std::ceil(bounds.width()))), std::max(1, int(std::ceil(bounds.height()))),
                 QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(-bounds.topLeft());
        painter.fillPath(path, color);
    }
    return blurred(shape, radius);
}

} // namespace orvessa::SoftBlur
