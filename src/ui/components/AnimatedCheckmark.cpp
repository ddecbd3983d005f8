#include "AnimatedCheckmark.h"

#include "DialogStyle.h"
#include "FrameTicker.h"
#include "Motion.h"

#include <QLineF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace orvessa {

AnimatedCheckmark::AnimatedCheckmark(qreal scale, QWidget* parent) : QWidget(parent), scale_(scale) {
    setObjectName(QStringLiteral("animated_checkmark"));
    setFixedSize(int(std::ceil(24 * scale_)), int(std::ceil(24 * scale_)));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

double AnimatedCheckmark::elapsed() const {
    if (frozen_) return *frozen_;
    return start_ > 0 ? FrameTicker::now() - start_ : 0;
}

void AnimatedCheckmark::restart() {
    frozen_.reset();
    start_ = FrameTicker::now();
    ticks_ = FrameTicker::subscribe([this] {
        if (elapsed() >= Motion::kCheckmarkDuration) ticks_.cancel();
        update();
    });
    update();
}

void AnimatedCheckmark::freezeAt(double seconds) {
    frozen_ = seconds;
    ticks_.cancel();
    update();
}

void AnimatedCheckmark::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!frozen_) restart();
}

void AnimatedCheckmark::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    ticks_.cancel();
}

void AnimatedCheckmark::paintEvent(QPaintEvent*) {
    const Motion::CheckmarkFrame frame = Motion::checkmarkFrame(elapsed());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(width() / 24.0, height() / 24.0);
    painter.translate(12, 12);
    painter.scale(frame.discScale, frame.discScale);
    painter.translate(-12, -12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(DialogStyle::named(SystemColor::green, DialogStyle::isDark(*this)));
    painter.drawEllipse(QRectF(0, 0, 24, 24));
    painter.resetTransform();
    painter.scale(width() / 24.0, height() / 24.0);
    if (frame.tickProgress <= 0) return;
    // The tick, trimmed to its drawn share of its length.
    QPainterPath tick;
    tick.moveTo(7, 12);
    tick.lineTo(10, 15);
    tick.lineTo(17, 8);
    const qreal length = tick.length() * frame.tickProgress;
    QPainterPath drawn;
    drawn.moveTo(tick.elementAt(0));
    qreal travelled = 0;
    for (int i = 1; i < tick.elementCount(); ++i) {
        const QPointF corner = tick.elementAt(i);
        const qreal segment = QLineF(tick.elementAt(i - 1), corner).length();
        if (travelled + segment >= length) {
            drawn.lineTo(tick.pointAtPercent(tick.percentAtLength(length)));
            break;
        }
        drawn.lineTo(corner);
        travelled += segment;
    }
    QPen pen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(drawn);
}

} // namespace orvessa
