#include "DialogButtons.h"

#include "DialogStyle.h"
#include "FittedText.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace orvessa {
namespace {

constexpr qreal kCornerRadius = 8;
constexpr qreal kHoverScale = 1.005;

// A brightness filter: `amount` of full scale added to each colour channel.
QColor brightened(const QColor& color, qreal amount) {
    auto channel = [amount](float value) { return std::clamp(value + float(amount), 0.0f, 1.0f); };
    return QColor::fromRgbF(channel(color.redF()), channel(color.greenF()), channel(color.blueF()), color.alphaF());
}

// `base` as far brightened by `brightness` as the pointer has come in.
QColor withHover(const QColor& base, qreal brightness, qreal progress) {
    return progress > 0 ? brightened(base, brightness * progress) : base;
}

} // namespace

DialogButton::DialogButton(const QString& title, DialogButtonWidth width, std::function<void()> action,
                           QFont::Weight weight, QWidget* parent)
    : QAbstractButton(parent), width_(width), action_(std::move(action)), hoverAnimation_(new QVariantAnimation(this)) {
    setText(title);
    setFont(DialogStyle::font(16, weight));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    if (width_.isFlexible()) setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    else setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (width_.points) setFixedSize(*width_.points, kHeight);
    else setFixedHeight(kHeight);
    hoverAnimation_->setDuration(150);
    hoverAnimation_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(hoverAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        hoverProgress_ = value.toReal();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_) action_();
    });
}

DialogButton::~DialogButton() = default;

void DialogButton::setDrawnOpacity(qreal opacity) {
    if (drawnOpacity_ == opacity) return;
    drawnOpacity_ = opacity;
    update();
}

QSize DialogButton::sizeHint() const {
    if (width_.points) return QSize(*width_.points, kHeight);
    // Flexible buttons ask for no width of their own, so that a row shares its width evenly.
    return QSize(2 * kPadding, kHeight);
}

QSize DialogButton::minimumSizeHint() const { return QSize(width_.points.value_or(2 * kPadding), kHeight); }

QRectF DialogButton::textRect() const { return QRectF(rect()).adjusted(kPadding, 0, -kPadding, 0); }
QFont DialogButton::paintedFont() const { return FittedText::fit(text(), font(), textRect().width()).font; }
QString DialogButton::paintedText() const { return FittedText::fit(text(), font(), textRect().width()).text; }

bool DialogButton::grows() const { return isEnabled(); }

void DialogButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(drawnOpacity_);
    const qreal progress = grows() ? hoverProgress_ : 0;
    if (progress > 0) {
        const QPointF centre = QRectF(rect()).center();
        const qreal scale = 1 + (kHoverScale - 1) * progress;
        painter.translate(centre);
        painter.scale(scale, scale);
        painter.translate(-centre);
    }
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.fillPath(shape, fillColor());
    const FittedText fitted = FittedText::fit(text(), font(), textRect().width());
    painter.setFont(fitted.font);
    painter.setPen(titleColor());
    painter.drawText(textRect(), Qt::AlignCenter | Qt::TextSingleLine, fitted.text);
}

void DialogButton::animateHover(bool hovering) {
    hovering_ = hovering;
    hoverAnimation_->stop();
    hoverAnimation_->setStartValue(hoverProgress_);
    hoverAnimation_->setEndValue(hovering ? 1.0 : 0.0);
    hoverAnimation_->start();
}

void DialogButton::enterEvent(QEnterEvent* event) {
    animateHover(true);
    QAbstractButton::enterEvent(event);
}

void DialogButton::leaveEvent(QEvent* event) {
    animateHover(false);
    QAbstractButton::leaveEvent(event);
}

void DialogButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange) update();
    QAbstractButton::changeEvent(event);
}

PrimaryDialogButton::PrimaryDialogButton(const QString& title, DialogButtonWidth width, bool isDisabled,
                                         std::function<void()> action, QWidget* parent)
    : DialogButton(title, width, std::move(action), QFont::DemiBold, parent) {
    setObjectName(QStringLiteral("primary_dialog_button"));
    setDisabledState(isDisabled);
}

void PrimaryDialogButton::setDisabledState(bool disabled) { setEnabled(!disabled); }

QColor PrimaryDialogButton::fillColor() const {
    const QColor blue = DialogStyle::hex(DialogStyle::kButtonBlue);
    if (!isEnabled()) return DialogStyle::faded(blue, 0.5);
    return withHover(blue, hoverBrightness(), hoverProgress());
}

SecondaryDialogButton::SecondaryDialogButton(const QString& title, DialogButtonWidth width, std::function<void()> action,
                                             QWidget* parent)
    : DialogButton(title, width, std::move(action), QFont::Medium, parent) {
    setObjectName(QStringLiteral("secondary_dialog_button"));
}

QColor SecondaryDialogButton::fillColor() const {
    const bool dark = DialogStyle::isDark(*this);
    const QColor base = dark ? DialogStyle::hex(DialogStyle::kCharcoal) : DialogStyle::hex("#F0F0F0");
    return withHover(base, hoverBrightness(), hoverProgress());
}

QColor SecondaryDialogButton::titleColor() const {
    return DialogStyle::isDark(*this) ? QColor(Qt::white) : DialogStyle::hex(DialogStyle::kCharcoal);
}

qreal SecondaryDialogButton::hoverBrightness() const { return DialogStyle::isDark(*this) ? 0.05 : -0.05; }

} // namespace orvessa
