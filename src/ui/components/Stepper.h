#pragma once
// A compact minus / value / plus control over a number it does not own: it proposes the
// neighbouring point of its grid to `onValueChange`, and the owner's value comes back through
// setCurrentValue(). The number pulses briefly whenever the value changes, whatever changed it.
#include "StepperGrid.h"

#include <QWidget>

#include <functional>

namespace orvessa {

class PaintedButton;

class Stepper : public QWidget {
public:
    Stepper(StepperGrid grid, std::function<QString(double)> displayFormatter, int frameWidth, int textWidth,
            QWidget* parent = nullptr);

    void setCurrentValue(double value);
    double currentValue() const { return currentValue_; }
    std::function<void(double)> onValueChange;

    void increaseValue();
    void decreaseValue();

    PaintedButton* minusButton() const { return minus_; }
    PaintedButton* plusButton() const { return plus_; }
    QString valueText() const { return formatter_(currentValue_); }
    bool isPulsing() const { return pulsing_; }
    // Where the value's text is painted, in the stepper, and the text and font painted there: shrunk
    // to fit like a button's label.
    QRectF valueRect() const;
    QString paintedText() const;
    QFont paintedFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateButtons();

    StepperGrid grid_;
    std::function<QString(double)> formatter_;
    int textWidth_;
    double currentValue_ = 0;
    bool pulsing_ = false;
    PaintedButton* minus_;
    PaintedButton* plus_;
};

} // namespace orvessa
