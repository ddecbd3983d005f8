#include "FittedText.h"

#include <QFontMetricsF>

#include <algorithm>

namespace orvessa {

FittedText FittedText::fit(const QString& text, const QFont& font, qreal width) {
    const int full = font.pixelSize() > 0 ? font.pixelSize() : 13;
    const int half = std::max(1, (full + 1) / 2);
    QFont sized = font;
    for (int size = full; size >= half; --size) {
        sized.setPixelSize(size);
        if (QFontMetricsF(sized).horizontalAdvance(text) <= width) return {text, sized};
    }
    sized.setPixelSize(half);
    return {QFontMetricsF(sized).elidedText(text, Qt::ElideRight, std::max<qreal>(0, width)), sized};
}

} // namespace orvessa
