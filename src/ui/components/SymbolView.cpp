#include "SymbolView.h"

#include "platform/ui/SymbolPainter.h"

#include <QPainter>

#include <cmath>

namespace orvessa {

SymbolView::SymbolView(std::string name, qreal size, bool bold, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), size_(size), bold_(bold) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SymbolView::setSymbol(const std::string& name) {
    if (name == name_) return;
    name_ = name;
    update();
}

void SymbolView::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    update();
}

QSize SymbolView::sizeHint() const {
    const int side = int(std::ceil(size_));
    return QSize(side, side);
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPointF centre = QRectF(rect()).center();
    SymbolPainter::draw(name_, painter, QRectF(centre - QPointF(size_ / 2, size_ / 2), QSizeF(size_, size_)), color_, bold_);
}

} // namespace orvessa
