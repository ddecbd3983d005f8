#include "RoundedField.h"

#include <QPainter>
#include <QPainterPath>

namespace orvessa {

RoundedField::RoundedField(QWidget* parent) : QLineEdit(parent) { setFrame(false); }

void RoundedField::setColors(const QColor& background, const QColor& text, const QColor& placeholder) {
    background_ = background;
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::PlaceholderText, placeholder);
    setPalette(p);
    update();
}

void RoundedField::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(shape, background_);
    }
    QLineEdit::paintEvent(event);
}

} // namespace orvessa
