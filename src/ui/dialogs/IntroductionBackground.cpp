#include "IntroductionBackground.h"

#include "ui/components/DialogStyle.h"
#include "ui/components/Motion.h"
#include "ui/components/SoftBlur.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace orvessa {
namespace {

enum class Tint { accent, purple, blue, white };

struct CircleSpec {
    Tint tint;
    qreal opacity, diameter, blur, dx, dy, glowing, resting, period;
};

constexpr std::array<CircleSpec, 6> kCircles{{
    {Tint::accent, 0.14, 280, 26, -220, -250, 1.12, 0.96, 2.8},
    {Tint::purple, 0.12, 360, 30, 260, 220, 0.96, 1.12, 3.2},
    {Tint::blue, 0.08, 220, 24, 260, -220, 1.06, 0.98, 3.6},
    {Tint::accent, 0.10, 180, 22, -260, 240, 0.98, 1.06, 4.1},
    {Tint::white, 0.06, 120, 14, -40, -120, 1.08, 0.94, 2.2},
    {Tint::white, 0.05, 90, 12, 70, 140, 0.94, 1.08, 2.6},
}};

QColor tintColor(Tint tint, const IntroductionBackground::Look& look) {
    switch (tint) {
    case Tint::accent: return look.accent;
    case Tint::purple: return DialogStyle::named(SystemColor::purple, look.dark);
    case Tint::blue: return DialogStyle::named(SystemColor::blue, look.dark);
    case Tint::white: break;
    }
    return Qt::white;
}

} // namespace

qreal IntroductionBackground::circleScale(int index, double seconds) {
    const CircleSpec& spec = kCircles[std::size_t(index)];
    // The glow switched on at 0: each circle swings from its resting scale to its glowing one and back.
    return spec.resting + (spec.glowing - spec.resting) * Motion::swing(seconds, spec.period);
}

void IntroductionBackground::prepare(const Look& look) {
    if (hasPrepared_ && prepared_ == look) return;
    // Blurred at half size (soft pictures lose nothing by it) and drawn twice as large.
    for (std::size_t i = 0; i < kCircles.size(); ++i) {
        const CircleSpec& spec = kCircles[i];
        QPainterPath circle;
        circle.addEllipse(QRectF(0, 0, spec.diameter / 2, spec.diameter / 2));
        const SoftBlur::Blurred blurred =
            SoftBlur::blurredShape(circle, DialogStyle::faded(tintColor(spec.tint, look), spec.opacity), spec.blur / 2);
        circles_[i] = Circle{blurred.image, qreal(2 * blurred.margin)};
    }
    prepared_ = look;
    hasPrepared_ = true;
    ++blurCount_;
}

void IntroductionBackground::render(QImage& target, double seconds, const Look& look) {
    prepare(look);
    const qreal ratio = target.devicePixelRatio();
    const QRectF bounds(QPointF(0, 0), QSizeF(target.size()) / ratio);
    const QPointF centre = bounds.center();
    target.fill(look.window); // 1: the window's colour

    QPainter painter(&target);
    painter.setRenderHint(QPainter::Antialiasing);
    // 2: a diagonal wash, added.
    QLinearGradient wash(bounds.topLeft(), bounds.bottomRight());
    wash.setColorAt(0, DialogStyle::faded(look.accent, 0.14));
    wash.setColorAt(0.5, Qt::transparent);
    wash.setColorAt(1, DialogStyle::faded(DialogStyle::named(SystemColor::purple, look.dark), 0.1));
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    painter.setOpacity(0.95);
    painter.fillRect(bounds, wash);
    // 3: a vignette, multiplied.
    QRadialGradient vignette(centre, 520);
    vignette.setColorAt(0, QColor(0, 0, 0, 26));
    vignette.setColorAt(40.0 / 520, QColor(0, 0, 0, 26));
    vignette.setColorAt(1, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    painter.setOpacity(0.35);
    painter.fillRect(bounds, vignette);
    // 4-9: the glow circles, each scaled about its centre.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (std::size_t i = 0; i < kCircles.size(); ++i) {
        const CircleSpec& spec = kCircles[i];
        const Circle& circle = circles_[i];
        const qreal side = (spec.diameter + 2 * circle.reach) * circleScale(int(i), seconds);
        const QPointF at = centre + QPointF(spec.dx, spec.dy);
        painter.drawImage(QRectF(at.x() - side / 2, at.y() - side / 2, side, side), circle.image);
    }
    // 10: a faint white sheen, strongest at the top and bottom, overlaid.
    QLinearGradient sheen(bounds.topLeft(), bounds.bottomLeft());
    sheen.setColorAt(0, QColor(255, 255, 255, 8));
    sheen.setColorAt(0.5, QColor(255, 255, 255, 0));
    sheen.setColorAt(1, QColor(255, 255, 255, 8));
    painter.setCompositionMode(QPainter::CompositionMode_Overlay);
    painter.setOpacity(0.6);
    painter.fillRect(bounds, sheen);
}

} // namespace orvessa
