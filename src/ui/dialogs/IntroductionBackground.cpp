#include "IntroductionBackground.h"

#include "ui/components/DialogStyle.h"
#include "ui/components/Motion.h"
#include "ui/components/SoftBlur.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace orvessa {
namespace {

enum class Tint { accent, purple, blue, white };

struct GlowCircle {
    Tint tint;
    qreal opacity, diameter, blur, dx, dy, glowing, resting, period;
};

constexpr std::array<GlowCircle, 6> kCircles{{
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
    const GlowCircle& glow = kCircles[std::size_t(index)];
    // The glow switched on at 0: each circle swings from its resting scale to its glowing one and back.
    return glow.resting + (glow.glowing - glow.resting) * Motion::swing(seconds, glow.period);
}

void IntroductionBackground::prepare(const Look& look) {
    if (hasPrepared_ && prepared_ == look) return;
    // Blurred at half size (soft pictures lose nothing by it) and drawn twice as large; blurred
    // opaque and faded when drawn, so that their faint edges keep every step of 8 bits.
    for (std::size_t i = 0; i < kCircles.size(); ++i) {
        const GlowCircle& glow = kCircles[i];
        QPainterPath circle;
        circle.addEllipse(QRectF(0, 0, glow.diameter / 2, glow.diameter / 2));
        const SoftBlur::Blurred blurred =
            SoftBlur::blurredShape(circle, tintColor(glow.tint, look), glow.blur / 2);
        circles_[i] = Circle{blurred.image, qreal(2 * blurred.margin)};
    }
    prepared_ = look;
    hasPrepared_ = true;
    ++blurCount_;
}

void IntroductionBackground::prepareStill(const QImage& target, const Look& look) {
    if (!still_.isNull() && still_.size() == target.size() && still_.devicePixelRatio() == target.devicePixelRatio() &&
        stillLook_ == look)
        return;
    const qreal ratio = target.devicePixelRatio();
    still_ = QImage(target.size(), QImage::Format_ARGB32_Premultiplied);
    still_.setDevicePixelRatio(ratio);
    const QRectF bounds(QPointF(0, 0), QSizeF(target.size()) / ratio);
    still_.fill(look.window); // 1: the window's colour
    QPainter painter(&still_);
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
    QRadialGradient vignette(bounds.center(), 520);
    vignette.setColorAt(0, QColor(0, 0, 0, 26));
    vignette.setColorAt(40.0 / 520, QColor(0, 0, 0, 26));
    vignette.setColorAt(1, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    painter.setOpacity(0.35);
    painter.fillRect(bounds, vignette);
    stillLook_ = look;
}

void IntroductionBackground::render(QImage& target, double seconds, const Look& look) {
    prepare(look);
    prepareStill(target, look);
    const qreal ratio = target.devicePixelRatio();
    const QRectF bounds(QPointF(0, 0), QSizeF(target.size()) / ratio);
    const QPointF centre = bounds.center();
    // 4-9: the glow circles, each scaled about its centre, at half resolution.
    const QSize half((target.size() + QSize(1, 1)) / 2);
    if (glows_.size() != half) glows_ = QImage(half, QImage::Format_ARGB32_Premultiplied);
    glows_.fill(Qt::transparent);
    {
        QPainter painter(&glows_);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.scale(qreal(half.width()) / bounds.width(), qreal(half.height()) / bounds.height());
        for (std::size_t i = 0; i < kCircles.size(); ++i) {
            const GlowCircle& glow = kCircles[i];
            const Circle& circle = circles_[i];
            const qreal side = (glow.diameter + 2 * circle.reach) * circleScale(int(i), seconds);
            const QPointF at = centre + QPointF(glow.dx, glow.dy);
            painter.setOpacity(glow.opacity);
            painter.drawImage(QRectF(at.x() - side / 2, at.y() - side / 2, side, side), circle.image);
        }
    }
    if (target.format() == still_.format() && target.bytesPerLine() == still_.bytesPerLine()) {
        std::memcpy(target.bits(), still_.constBits(), std::size_t(still_.sizeInBytes()));
    } else {
        QPainter copy(&target);
        copy.setCompositionMode(QPainter::CompositionMode_Source);
        copy.drawImage(QPointF(0, 0), still_);
    }
    QPainter painter(&target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(bounds, glows_);
    painter.end();
    applySheen(target);
}

void IntroductionBackground::applySheen(QImage& target) {
    // 10: white at 3 %, at 60 % opacity, overlaid, fading from the top and the bottom to nothing in
    // the middle. The picture is opaque, so the overlay of white at opacity a is, per channel,
    // d + a·d below the middle grey and d + a·(1 − d) above it. Done by rows through a table: the
    // general composition costs several times the whole rest of a frame.
    const int rows = target.height();
    std::array<std::uint8_t, 256> table{};
    int tableFor = -1;
    for (int y = 0; y < rows; ++y) {
        const double fromMiddle = rows > 1 ? std::abs(2.0 * y / (rows - 1) - 1.0) : 1.0;
        // Opacity in steps of 1/4096: finer than any level it can change.
        const int key = int(std::lround(0.03 * 0.6 * fromMiddle * 4096));
        const double a = key / 4096.0;
        if (a * 255 * 0.5 < 0.5) continue; // changes nothing at any level
        if (key != tableFor) {
            for (int d = 0; d < 256; ++d) {
                const double v = d / 255.0;
                const double out = v < 0.5 ? v + a * v : v + a * (1 - v);
                table[std::size_t(d)] = std::uint8_t(std::clamp(std::lround(out * 255), 0L, 255L));
            }
            tableFor = key;
        }
        auto* pixel = reinterpret_cast<std::uint32_t*>(target.scanLine(y));
        for (int x = 0; x < target.width(); ++x) {
            const std::uint32_t p = pixel[x];
            pixel[x] = (p & 0xFF000000u) | (std::uint32_t(table[(p >> 16) & 0xFF]) << 16) |
                       (std::uint32_t(table[(p >> 8) & 0xFF]) << 8) | table[p & 0xFF];
        }
    }
}

} // namespace orvessa
