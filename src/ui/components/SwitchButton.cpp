#include "SwitchButton.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace orvessa {

SwitchButton::SwitchButton(QWidget* parent) : QAbstractButton(parent), animation_(new QVariantAnimation(this)) {
    setFixedSize(36, 22);
    setFocusPolicy(Qt::NoFocus);
    // A critically damped spring of 0.5 s: no overshoot.
    animation_->setDuration(350);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        knobOffset_ = value.toReal();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onToggle) onToggle(!on_);
    });
}

void SwitchButton::setOn(bool on, bool animated) {
    if (on == on_ && animation_->state() != QAbstractAnimation::Running) {
        knobOffset_ = on ? 8 : -8;
        return;
    }
    on_ = on;
    animation_->stop();
    if (animated && isVisible()) {
        animation_->setStartValue(knobOffset_);
        animation_->setEndValue(on ? 8.0 : -8.0);
        animation_->start();
    } else {
        knobOffset_ = on ? 8 : -8;
    }
    setAccessibleDescription(on ? QStringLiteral("on") : QStringLiteral("off"));
    update();
}

void SwitchButton::setAccentColor(const QColor& color) {
    accent_ = color;
    update();
}

QColor SwitchButton::trackColor() const { return on_ ? accent_ : QColor(128, 128, 128, 77); }

QRectF SwitchButton::knobRect() const {
    const QPointF centre = QRectF(rect()).center();
    return QRectF(centre.x() + knobOffset_ - 9, centre.y() - 9, 18, 18);
}

void SwitchButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.5);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), 11, 11);
    painter.fillPath(track, trackColor());
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(knobRect());
}

} // namespace orvessa
