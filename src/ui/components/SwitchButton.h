#pragma once
// A compact on/off switch, 36 × 22: a rounded track in the accent colour when on (grey 30 % when
// off) and a white knob that slides 8 px either side of the centre. A click asks to flip it
// (`onToggle`); the owner writes its setting, and the setting comes back through setOn().
#include <QAbstractButton>

#include <functional>

class QVariantAnimation;

namespace orvessa {

class SwitchButton : public QAbstractButton {
public:
    explicit SwitchButton(QWidget* parent = nullptr);

    // Shows `on`; the knob slides there unless `animated` is false.
    void setOn(bool on, bool animated = true);
    bool isOn() const { return on_; }
    void setAccentColor(const QColor& color);
    // Runs on a click with the value asked for (the opposite of what it shows).
    std::function<void(bool)> onToggle;

    // The knob's painted rectangle, in the widget.
    QRectF knobRect() const;
    QColor trackColor() const;

    QSize sizeHint() const override { return QSize(36, 22); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool on_ = false;
    qreal knobOffset_ = -8; // from the centre
    QColor accent_{0, 122, 255};
    QVariantAnimation* animation_;
};

} // namespace orvessa
