#include "WrappingLabel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace orvessa {

WrappingLabel::WrappingLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

void WrappingLabel::setText(const QString& text) {
    // The popup sets its texts on every refresh: the same text needs no new measuring.
    if (text == this->text()) return;
    QLabel::setText(text);
    fitGlyphs();
}

void WrappingLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) fitGlyphs();
}

void WrappingLabel::fitGlyphs() {
    // The lines are as high as the fonts of the text say (a fallback font's taller line counts);
    // the glyphs' own outlines may reach further. The whole text on one line holds every glyph
    // that the first or the last line can.
    QTextLayout layout(text(), font(), this);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    const QFontMetricsF metrics(font(), this);
    const qreal ascent = line.isValid() ? line.ascent() : metrics.ascent();
    const qreal descent = line.isValid() ? line.descent() : metrics.descent();
    const QRectF ink = text().isEmpty() ? QRectF() : metrics.tightBoundingRect(text());
    const int above = int(std::ceil(std::max<qreal>(0, -ink.top() - ascent)));
    const int below = int(std::ceil(std::max<qreal>(0, ink.bottom() - descent)));
    const QMargins margins = contentsMargins();
    if (margins.top() != above || margins.bottom() != below) setContentsMargins(margins.left(), above, margins.right(), below);
}

} // namespace orvessa
