#include "PulsingSymbolDisc.h"

#include "DialogStyle.h"
#include "FrameTicker.h"
#include "Motion.h"

#include "platform/ui/SymbolPainter.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace orvessa {

PulsingSymbolDisc::PulsingSymbolDisc(std::string symbol, int symbolSize, std::function<QColor()> color, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), symbolSize_(symbolSize), color_(std::move(color)) {
    // Room for the disc at its largest.
    const int side = int(std::ceil(kDiameter * 1.05));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

qreal PulsingSymbolDisc::discScale() const {
    return start_ > 0 ? 1 + 0.05 * Motion::swing(FrameTicker::now() - start_, 2.0) : 1;
}

void PulsingSymbolDisc::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (start_ == 0) start_ = FrameTicker::now();
    ticks_ = FrameTicker::subscribe([this] { update(); });
}

void PulsingSymbolDisc::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    ticks_.cancel();
}

void PulsingSymbolDisc::paintEvent(QPaintEvent*) {
    const QColor color = color_ ? color_() : QColor(Qt::gray);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const qreal radius = kDiameter / 2.0 * discScale();
    const QRectF disc(centre - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius));
    QLinearGradient fill(disc.topLeft(), disc.bottomRight());
    fill.setColorAt(0, DialogStyle::faded(color, 0.1));
    fill.setColorAt(1, DialogStyle::faded(color, 0.05));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(disc);

    // The symbol in white, then its pixels replaced by the gradient.
    const qreal ratio = devicePixelRatioF();
    QImage symbol(QSize(int(std::ceil(symbolSize_ * ratio)), int(std::ceil(symbolSize_ * ratio))),
                  QImage::Format_ARGB32_Premultiplied);
    symbol.setDevicePixelRatio(ratio);
    symbol.fill(Qt::transparent);
    {
        QPainter glyph(&symbol);
        SymbolPainter::draw(symbol_, glyph, QRectF(0, 0, symbolSize_, symbolSize_), Qt::white, false);
        glyph.setCompositionMode(QPainter::CompositionMode_SourceIn);
        QLinearGradient tint(0, 0, 0, symbolSize_);
        tint.setColorAt(0, color);
        tint.setColorAt(1, DialogStyle::faded(color, 0.7));
        glyph.fillRect(QRectF(0, 0, symbolSize_, symbolSize_), tint);
    }
    painter.drawImage(centre - QPointF(symbolSize_ / 2.0, symbolSize_ / 2.0), symbol);
}

} // namespace orvessa
