#include "WrappedText.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace orvessa {
namespace {

qreal layOut(const WrappedText& text, QTextLayout& layout, qreal* widest = nullptr) {
    QTextOption option(text.alignment);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFont(text.font);
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(text.width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        if (widest) *widest = std::max(*widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return y;
}

} // namespace

qreal WrappedText::height() const {
    QTextLayout layout(text);
    return layOut(*this, layout);
}

qreal WrappedText::naturalWidth() const {
    QTextLayout layout(text);
    qreal widest = 0;
    layOut(*this, layout, &widest);
    return widest;
}

void WrappedText::draw(QPainter& painter, const QPointF& topLeft, const QColor& color) const {
    QTextLayout layout(text);
    layOut(*this, layout);
    painter.setPen(color);
    layout.draw(&painter, topLeft);
}

} // namespace orvessa
