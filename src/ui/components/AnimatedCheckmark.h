#pragma once
// The small animated success mark: a green disc that springs from half to full size, then a white
// tick drawn from its left end to its right. 24 × 24 times its scale. It runs each time it is shown
// (and on restart()).
#include "platform/foundation/Cancellable.h"

#include <QWidget>

#include <optional>

namespace orvessa {

class AnimatedCheckmark : public QWidget {
public:
    explicit AnimatedCheckmark(qreal scale = 1.0, QWidget* parent = nullptr);

    // Runs the animation again from its start.
    void restart();
    // How long ago it started, in seconds (0 before it is shown).
    double elapsed() const;
    // Shows the moment `seconds` after the start and stops there (for pictures of one moment).
    void freezeAt(double seconds);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    qreal scale_;
    double start_ = 0;
    std::optional<double> frozen_;
    Cancellable ticks_;
};

} // namespace orvessa
