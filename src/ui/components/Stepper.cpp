#include "Stepper.h"

#include "FittedText.h"
#include "PaintedButton.h"
#include "Typography.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

namespace orvessa {

Stepper::Stepper(StepperGrid grid, std::function<QString(double)> displayFormatter, int frameWidth, int textWidth,
                 QWidget* parent)
    : QWidget(parent), grid_(grid), formatter_(std::move(displayFormatter)), textWidth_(textWidth),
      minus_(new PaintedButton(this)), plus_(new PaintedButton(this)) {
    setFixedWidth(frameWidth);
    setFont(Typography::font(Typography::body));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    PaintedButton::Colors clear;
    clear.background = clear.hoverBackground = Qt::transparent;
    for (PaintedButton* button : {minus_, plus_}) {
        button->setColors(clear);
        button->setFixedSize(20, 20);
        button->setMinimumContentHeight(20);
        button->setHoverScale(1.0);
    }
    minus_->setSymbol("minus", 12);
    plus_->setSymbol("plus", 12);
    layout->addStretch();
    layout->addWidget(minus_);
    layout->addSpacing(textWidth);
    layout->addWidget(plus_);
    layout->addStretch();
    setFixedHeight(22);
    connect(minus_, &QAbstractButton::clicked, this, [this] { decreaseValue(); });
    connect(plus_, &QAbstractButton::clicked, this, [this] { increaseValue(); });
    updateButtons();
}

void Stepper::setCurrentValue(double value) {
    if (value == currentValue_) return;
    currentValue_ = value;
    updateButtons();
    pulsing_ = true;
    update();
    // Each change ends its own pulse, so a later change may be ended early by an earlier reset.
    QTimer::singleShot(150, this, [this] {
        pulsing_ = false;
        update();
    });
}

void Stepper::increaseValue() {
    if (onValueChange) onValueChange(grid_.increased(currentValue_));
}

void Stepper::decreaseValue() {
    if (onValueChange) onValueChange(grid_.decreased(currentValue_));
}

void Stepper::updateButtons() {
    minus_->setEnabled(grid_.canDecrease(currentValue_));
    plus_->setEnabled(grid_.canIncrease(currentValue_));
}

QRectF Stepper::valueRect() const {
    return QRectF(minus_->geometry().right() + 1, 0, textWidth_, height());
}

QString Stepper::paintedText() const { return FittedText::fit(valueText(), font(), textWidth_).text; }
QFont Stepper::paintedFont() const { return FittedText::fit(valueText(), font(), textWidth_).font; }

void Stepper::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 5, 5);
    painter.fillPath(shape, QColor(128, 128, 128, 26));
    const QRectF box = valueRect();
    if (pulsing_) {
        painter.translate(box.center());
        painter.scale(1.1, 1.1);
        painter.translate(-box.center());
    }
    const FittedText fitted = FittedText::fit(valueText(), font(), box.width());
    painter.setFont(fitted.font);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, fitted.text);
}

} // namespace orvessa
