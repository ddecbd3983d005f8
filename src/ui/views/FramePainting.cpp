#include "FramePainting.h"

#include "platform/display/CoordinateSpaces.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <utility>

namespace orvessa {

QPointF toWidget(PointD point, double displayHeight) { return QPointF(point.x, displayHeight - point.y); }

QRectF toWidget(const RectL& rect, double displayHeight) {
    const RectT t = CoordinateSpaces::toT(rect, displayHeight);
    return QRectF(t.x, t.y, t.width, t.height);
}

PointD fromWidget(QPointF point, double displayHeight) { return {point.x(), displayHeight - point.y()}; }

QPainterPath toWidget(const AnnotationPath& path, double displayHeight) {
    using Type = AnnotationPath::Element::Type;
    QPainterPath result;
    for (const auto& element : path.elements()) {
        switch (element.type) {
        case Type::move: result.moveTo(toWidget(element.points[0], displayHeight)); break;
        case Type::line: result.lineTo(toWidget(element.points[0], displayHeight)); break;
        case Type::cubic:
            result.cubicTo(toWidget(element.points[0], displayHeight), toWidget(element.points[1], displayHeight),
                           toWidget(element.points[2], displayHeight));
            break;
        case Type::close: result.closeSubpath(); break;
        }
    }
    return result;
}

namespace {
using Intervals = std::vector<std::pair<int, int>>; // [begin, end) along a row

void mergeSorted(Intervals& intervals) {
    std::sort(intervals.begin(), intervals.end());
    Intervals merged;
    for (const auto& interval : intervals) {
        if (!merged.empty() && interval.first <= merged.back().second) merged.back().second = std::max(merged.back().second, interval.second);
        else merged.push_back(interval);
    }
    intervals = std::move(merged);
}
} // namespace

std::vector<QRect> paintedRectangles(const QImage& source, int grow) {
    const QImage image = source.format() == QImage::Format_ARGB32_Premultiplied || source.format() == QImage::Format_ARGB32
                             ? source
                             : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = image.width(), height = image.height();
    // Each row's painted runs, grown sideways.
    std::vector<Intervals> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        Intervals& runs = rows[std::size_t(y)];
        for (int x = 0; x < width;) {
            if (qAlpha(line[x]) == 0) {
                ++x;
                continue;
            }
            const int begin = x;
            while (x < width && qAlpha(line[x]) != 0) ++x;
            runs.emplace_back(std::max(0, begin - grow), std::min(width, x + grow));
        }
        mergeSorted(runs);
    }
    // Grown up and down, and rows alike joined into bands.
    std::vector<QRect> rects;
    Intervals band;
    int bandTop = 0;
    auto closeBand = [&](int bottom) {
        for (const auto& [begin, end] : band) rects.emplace_back(begin, bandTop, end - begin, bottom - bandTop);
    };
    for (int y = 0; y < height; ++y) {
        Intervals row;
        for (int k = std::max(0, y - grow); k <= std::min(height - 1, y + grow); ++k)
            row.insert(row.end(), rows[std::size_t(k)].begin(), rows[std::size_t(k)].end());
        mergeSorted(row);
        if (row == band) continue;
        closeBand(y);
        band = std::move(row);
        bandTop = y;
    }
    closeBand(height);
    return rects;
}

std::vector<QRect> paintUnblended(QWidget& widget, QImage& cache, const std::function<void(QPainter&)>& paint) {
    const qreal ratio = widget.devicePixelRatioF();
    const QSize pixels(std::max(1, int(widget.width() * ratio)), std::max(1, int(widget.height() * ratio)));
    if (cache.size() != pixels) {
        cache = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        cache.setDevicePixelRatio(ratio);
    }
    cache.fill(Qt::transparent);
    {
        QPainter painter(&cache);
        paint(painter);
    }
    QPainter painter(&widget);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPointF(0, 0), cache);
    return paintedRectangles(cache, 2);
}

QFont fontFor(const TextAttributes& attributes) {
    QFont font = QGuiApplication::font();
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(attributes.fontSize))));
    switch (attributes.weight) {
    case TextAttributes::Weight::regular: font.setWeight(QFont::Normal); break;
    case TextAttributes::Weight::medium: font.setWeight(QFont::Medium); break;
    case TextAttributes::Weight::bold: font.setWeight(QFont::Bold); break;
    }
    // monospacedDigits needs nothing more: the application font's digits are of equal width
    // already (DejaVu Sans).
    return font;
}

SizeD QtTextMeasurer::size(const std::string& text, const TextAttributes& attributes) const {
    const QFontMetricsF metrics(fontFor(attributes));
    return {metrics.horizontalAdvance(QString::fromStdString(text)), metrics.height()};
}

const QtTextMeasurer& QtTextMeasurer::shared() {
    static const QtTextMeasurer measurer;
    return measurer;
}

} // namespace orvessa
