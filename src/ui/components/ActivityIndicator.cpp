#include "ActivityIndicator.h"

#include <QPainter>
#include <QTimerEvent>

#include <cmath>

namespace orvessa {
namespace {
constexpr int spokes = 12;
constexpr int stepMilliseconds = 1000 / spokes;
} // namespace

ActivityIndicator::ActivityIndicator(Size size, QWidget* parent) : QWidget(parent), size_(size) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ActivityIndicator::setColor(std::optional<QColor> color) {
    color_ = color;
    update();
}

void ActivityIndicator::advance() {
    phase_ = (phase_ + 1) % spokes;
    update();
}

QSize ActivityIndicator::sizeHint() const {
    const int side = size_ == Size::small ? 16 : 32;
    return QSize(side, side);
}

void ActivityIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height());
    const qreal outer = side / 2;
    const qreal inner = outer * 0.45;
    QPen pen(color_.value_or(palette().color(QPalette::WindowText)));
    pen.setWidthF(std::max<qreal>(1.5, side / 10));
    pen.setCapStyle(Qt::RoundCap);
    painter.translate(width() / 2.0, height() / 2.0);
    for (int i = 0; i < spokes; ++i) {
        // The spoke `phase_` is brightest; those behind it fade out towards a quarter.
        const int behind = (phase_ - i + spokes) % spokes;
        QColor color = pen.color();
        color.setAlphaF(color.alphaF() * (1.0 - 0.75 * behind / (spokes - 1)));
        pen.setColor(color);
        painter.setPen(pen);
        const qreal angle = 2 * M_PI * i / spokes;
        const QPointF direction(std::sin(angle), -std::cos(angle));
        const qreal margin = pen.widthF() / 2;
        painter.drawLine(direction * inner, direction * (outer - margin));
        pen.setColor(color_.value_or(palette().color(QPalette::WindowText)));
    }
}

void ActivityIndicator::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!timerID_) timerID_ = startTimer(stepMilliseconds);
}

void ActivityIndicator::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (timerID_) killTimer(timerID_);
    timerID_ = 0;
}

void ActivityIndicator::timerEvent(QTimerEvent* event) {
    if (event->timerId() == timerID_) advance();
    else QWidget::timerEvent(event);
}

} // namespace orvessa
