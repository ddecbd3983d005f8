#include "StatusBadge.h"

#include <QGridLayout>
#include <QPainter>

namespace orvessa {

StatusBadge::StatusBadge(QWidget* parent) : QWidget(parent) {
    setFixedSize(60, 60);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void StatusBadge::addMark(QWidget* mark) { static_cast<QGridLayout*>(layout())->addWidget(mark, 0, 0, Qt::AlignCenter); }

void StatusBadge::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    update();
}

void StatusBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color_);
    painter.drawEllipse(QRectF(rect()));
}

} // namespace orvessa
