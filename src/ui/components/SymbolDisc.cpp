#include "SymbolDisc.h"

#include "platform/ui/SymbolPainter.h"

#include <QPainter>

namespace orvessa {

SymbolDisc::SymbolDisc(int diameter, std::string symbol, int symbolSize, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), symbolSize_(symbolSize) {
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SymbolDisc::setColors(const QColor& fill, const QColor& symbol) {
    if (fill == fill_ && symbol == symbolColor_) return;
    fill_ = fill;
    symbolColor_ = symbol;
    update();
}

void SymbolDisc::setSymbol(const std::string& symbol) {
    if (symbol == symbol_) return;
    symbol_ = symbol;
    update();
}

void SymbolDisc::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill_);
    painter.drawEllipse(QRectF(rect()));
    const QRectF box(QRectF(rect()).center() - QPointF(symbolSize_ / 2.0, symbolSize_ / 2.0), QSizeF(symbolSize_, symbolSize_));
    SymbolPainter::draw(symbol_, painter, box, symbolColor_, false);
}

} // namespace orvessa
