#include "RoundedPanel.h"

#include "DialogStyle.h"

#include <QPainter>
#include <QPainterPath>

namespace orvessa {

RoundedPanel::RoundedPanel(QWidget* parent) : QWidget(parent) {}

QColor RoundedPanel::fillColor() const { return DialogStyle::controlBackground(DialogStyle::isDark(*this)); }

void RoundedPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(0, 0, 0, -2);
    // A shadow of black at 5 %, 2 below, spread a few pixels.
    for (int step = 1; step <= 3; ++step) {
        QPainterPath shadow;
        shadow.addRoundedRect(card.translated(0, step * 2.0 / 3).adjusted(-step / 2.0, 0, step / 2.0, 0), 16, 16);
        painter.fillPath(shadow, QColor(0, 0, 0, 4));
    }
    QPainterPath shape;
    shape.addRoundedRect(card, 16, 16);
    painter.fillPath(shape, fillColor());
}

} // namespace orvessa
