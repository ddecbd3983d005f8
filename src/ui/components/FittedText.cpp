#include "FittedText.h"

#include <QFontMetricsF>

#include <algorithm>

namespace orvessa {

namespace {
int fullSize(const QFont& font) { return font.pixelSize() > 0 ? font.pixelSize() : 13; }
int halfSize(const QFont& font) { return std::max(1, (fullSize(font) + 1) / 2); }
} // namespace

FittedText FittedText::fit(const QString& text, const QFont& font, qreal width) {
    QFont sized = font;
    sized.setPixelSize(rowPixelSize({text}, font, width));
    const QFontMetricsF metrics(sized);
    if (metrics.horizontalAdvance(text) <= width) return {text, sized};
    return {metrics.elidedText(text, Qt::ElideRight, std::max<qreal>(0, width)), sized};
}

int FittedText::rowPixelSize(const std::vector<QString>& texts, const QFont& font, qreal width) {
    QFont sized = font;
    for (int size = fullSize(font); size > halfSize(font); --size) {
        sized.setPixelSize(size);
        const QFontMetricsF metrics(sized);
        if (std::all_of(texts.begin(), texts.end(), [&](const QString& text) { return metrics.horizontalAdvance(text) <= width; }))
            return size;
    }
    return halfSize(font);
}

} // namespace orvessa
