#include "Transition.h"

#include <QGraphicsOpacityEffect>
#include <QLayout>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>

namespace orvessa::Transition {
namespace {

const char* const kName = "transition";

QVariantAnimation* runningOn(const QWidget* widget) {
    return widget->findChild<QVariantAnimation*>(QLatin1String(kName), Qt::FindDirectChildrenOnly);
}

// The height the widget takes at its current (or its parent's) width.
int naturalHeight(QWidget* widget) {
    int width = widget->width();
    if (QWidget* parent = widget->parentWidget(); width <= 0 && parent) width = parent->contentsRect().width();
    return std::max(0, widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height());
}

void settle(QWidget* widget) {
    widget->setMaximumHeight(QWIDGETSIZE_MAX);
    widget->setGraphicsEffect(nullptr);
}

} // namespace

void setVisible(QWidget* widget, bool visible, int milliseconds) {
    QVariantAnimation* running = runningOn(widget);
    const bool target = running ? running->property("showing").toBool() : !widget->isHidden();
    if (target == visible) return;
    qreal progress = visible ? 0 : 1; // how far the widget is shown
    int full = 0;
    if (running) {
        progress = running->currentValue().toReal();
        full = running->property("full").toInt();
        running->stop();
        delete running;
    }
    const bool onScreen = widget->window() && widget->window()->isVisible();
    if (!onScreen || milliseconds <= 0) {
        settle(widget);
        widget->setVisible(visible);
        return;
    }
    if (!full) full = visible ? naturalHeight(widget) : widget->height();
    auto* opacity = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (!opacity) {
        opacity = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(opacity);
    }
    auto apply = [widget, opacity, full](qreal shown) {
        opacity->setOpacity(shown);
        widget->setMaximumHeight(int(full * shown + 0.5));
    };
    apply(progress);
    widget->setVisible(true);

    auto* animation = new QVariantAnimation(widget);
    animation->setObjectName(QLatin1String(kName));
    animation->setProperty("showing", visible);
    animation->setProperty("full", full);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(progress);
    animation->setEndValue(visible ? 1.0 : 0.0);
    animation->setDuration(std::max(1, int(milliseconds * (visible ? 1 - progress : progress))));
    QObject::connect(animation, &QVariantAnimation::valueChanged, widget, [apply](const QVariant& value) { apply(value.toReal()); });
    QObject::connect(animation, &QVariantAnimation::finished, widget, [widget, animation, visible] {
        settle(widget);
        widget->setVisible(visible);
        animation->deleteLater();
        animation->setObjectName(QString()); // done, even before it is deleted
    });
    animation->start();
}

bool isRunning(const QWidget* widget) {
    if (runningOn(widget)) return true;
    const auto inside = widget->findChildren<QVariantAnimation*>(QLatin1String(kName));
    return !inside.isEmpty();
}

} // namespace orvessa::Transition
