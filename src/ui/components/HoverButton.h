#pragma once
// A painted button that follows the pointer: whether it is over the button, and a progress from 0
// to 1 that eases towards that (jumps, without an easing or while the button is not on screen).
// Each change repaints the button.
#include <QAbstractButton>
#include <QEasingCurve>

class QVariantAnimation;

namespace orvessa {

class HoverButton : public QAbstractButton {
public:
    bool isHovering() const { return hovering_; }

protected:
    explicit HoverButton(QWidget* parent = nullptr);

    // The hover progress eases over `milliseconds` along `curve`.
    void setHoverEasing(int milliseconds, QEasingCurve::Type curve);
    qreal hoverProgress() const { return hoverProgress_; }
    // Moves `progress` to `target` with `animation` while the button is on screen, at once otherwise.
    void animate(QVariantAnimation* animation, qreal& progress, qreal target);

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void hover(bool hovering);

    bool hovering_ = false;
    qreal hoverProgress_ = 0;
    QVariantAnimation* hoverAnimation_ = nullptr;
};

} // namespace orvessa
