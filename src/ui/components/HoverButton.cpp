#include "HoverButton.h"

#include <QVariantAnimation>

namespace orvessa {

HoverButton::HoverButton(QWidget* parent) : QAbstractButton(parent) {}

void HoverButton::setHoverEasing(int milliseconds, QEasingCurve::Type curve) {
    if (!hoverAnimation_) {
        hoverAnimation_ = new QVariantAnimation(this);
        connect(hoverAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            hoverProgress_ = value.toReal();
            update();
        });
    }
    hoverAnimation_->setDuration(milliseconds);
    hoverAnimation_->setEasingCurve(curve);
}

void HoverButton::animate(QVariantAnimation* animation, qreal& progress, qreal target) {
    if (animation) animation->stop();
    if (!animation || !isVisible()) {
        progress = target;
        update();
        return;
    }
    animation->setStartValue(progress);
    animation->setEndValue(target);
    animation->start();
}

void HoverButton::hover(bool hovering) {
    hovering_ = hovering;
    animate(hoverAnimation_, hoverProgress_, hovering ? 1.0 : 0.0);
}

void HoverButton::enterEvent(QEnterEvent* event) {
    hover(true);
    QAbstractButton::enterEvent(event);
}

void HoverButton::leaveEvent(QEvent* event) {
    hover(false);
    QAbstractButton::leaveEvent(event);
}

} // namespace orvessa
