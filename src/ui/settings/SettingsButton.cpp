#include "SettingsButton.h"

#include "platform/ui/SymbolPainter.h"
#include "ui/components/FittedText.h"
#include "ui/components/Typography.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace orvessa {

SettingsButton::SettingsButton(std::string symbol, QWidget* parent)
    : HoverButton(parent), symbol_(std::move(symbol)), spin_(new QVariantAnimation(this)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    style_.font = Typography::font(12);
    connect(spin_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        angle_ = value.toReal();
        update();
    });
}

SettingsButton::~SettingsButton() = default;

void SettingsButton::setStyle(const Style& style) {
    if (style.font == style_.font && style.foreground == style_.foreground && style.card == style_.card &&
        style.padding == style_.padding && style.symbolWidth == style_.symbolWidth && style.spacing == style_.spacing)
        return;
    style_ = style;
    updateGeometry();
    update();
}

void SettingsButton::setLabel(const QString& text) {
    if (text == label_) return;
    label_ = text;
    setAccessibleName(text);
    update();
}

void SettingsButton::setSpinning(bool spinning) {
    if (spinning == spinning_) return;
    spinning_ = spinning;
    spin_->stop();
    if (spinning) {
        // One turn a second, linearly, for as long as it lasts.
        spin_->setStartValue(0.0);
        spin_->setEndValue(360.0);
        spin_->setDuration(1000);
        spin_->setEasingCurve(QEasingCurve::Linear);
        spin_->setLoopCount(-1);
        spin_->start();
    } else if (angle_ != 0) {
        // Back to upright the short way, as the end of the turn in progress.
        spin_->setStartValue(angle_);
        spin_->setEndValue(360.0);
        spin_->setDuration(int(std::max(1.0, (360.0 - angle_) / 360.0 * 350.0)));
        spin_->setEasingCurve(QEasingCurve::OutCubic);
        spin_->setLoopCount(1);
        connect(spin_, &QVariantAnimation::finished, this, [this] {
            angle_ = 0;
            update();
        }, Qt::SingleShotConnection);
        spin_->start();
    }
}

int SettingsButton::lineHeight() const { return int(std::ceil(QFontMetricsF(style_.font).height())); }

QRectF SettingsButton::symbolRect() const {
    const qreal side = style_.font.pixelSize() > 0 ? style_.font.pixelSize() + 2 : 14;
    const qreal column = style_.symbolWidth > 0 ? style_.symbolWidth : side;
    const QRectF content = QRectF(rect()).adjusted(style_.padding, style_.padding, -style_.padding, -style_.padding);
    return QRectF(content.left() + (column - side) / 2, content.center().y() - side / 2, side, side);
}

QRectF SettingsButton::textRect() const {
    const QRectF content = QRectF(rect()).adjusted(style_.padding, style_.padding, -style_.padding, -style_.padding);
    const qreal column = style_.symbolWidth > 0 ? style_.symbolWidth : symbolRect().width();
    return content.adjusted(column + style_.spacing, 0, 0, 0);
}

QString SettingsButton::paintedText() const { return FittedText::fit(label_, style_.font, textRect().width()).text; }
QFont SettingsButton::paintedFont() const { return FittedText::fit(label_, style_.font, textRect().width()).font; }

QSize SettingsButton::sizeHint() const {
    const int column = style_.symbolWidth > 0 ? style_.symbolWidth : int(symbolRect().width());
    const int text = int(std::ceil(QFontMetricsF(style_.font).horizontalAdvance(label_)));
    const int high = std::max(lineHeight(), int(std::ceil(symbolRect().height())));
    return QSize(2 * style_.padding + column + style_.spacing + text, 2 * style_.padding + high);
}

QSize SettingsButton::minimumSizeHint() const {
    const QSize full = sizeHint();
    return QSize(2 * style_.padding + 40, full.height());
}

void SettingsButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (style_.card) {
        QPainterPath card;
        card.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(card, *style_.card);
        if (isHovering() && isEnabled()) painter.fillPath(card, QColor(128, 128, 128, 20));
    }
    QColor foreground = style_.foreground;
    if (!isEnabled()) foreground.setAlphaF(foreground.alphaF() * 0.45);
    else if (isDown()) foreground.setAlphaF(foreground.alphaF() * 0.7);
    else if (isHovering() && !style_.card) foreground.setAlphaF(foreground.alphaF() * 0.8);
    const QRectF symbol = symbolRect();
    painter.save();
    painter.translate(symbol.center());
    painter.rotate(angle_);
    painter.translate(-symbol.center());
    SymbolPainter::draw(symbol_, painter, symbol, foreground, false);
    painter.restore();
    const FittedText fitted = FittedText::fit(label_, style_.font, textRect().width());
    painter.setFont(fitted.font);
    painter.setPen(foreground);
    painter.drawText(textRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, fitted.text);
}


} // namespace orvessa
