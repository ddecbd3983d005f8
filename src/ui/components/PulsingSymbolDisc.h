#pragma once
// A large symbol on a softly tinted disc that breathes (its disc grows by 5 % and back every 2 s)
// while it is shown: the disc a diagonal gradient of its colour at 10 % to 5 %, the symbol a
// vertical gradient of its colour to 70 %. The colour is asked for at each paint, so an accent
// colour change shows at once.
#include "platform/foundation/Cancellable.h"

#include <QWidget>

#include <functional>
#include <string>

namespace orvessa {

class PulsingSymbolDisc : public QWidget {
public:
    static constexpr int kDiameter = 85;

    PulsingSymbolDisc(std::string symbol, int symbolSize, std::function<QColor()> color, QWidget* parent = nullptr);

    // The disc's scale now: 1 to 1.05.
    qreal discScale() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::string symbol_;
    int symbolSize_;
    std::function<QColor()> color_;
    double start_ = 0;
    Cancellable ticks_;
};

} // namespace orvessa
