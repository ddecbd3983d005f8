#include "PaintedButton.h"

#include "FittedText.h"
#include "Typography.h"

#include "models/ColorQt.h"
#include "platform/ui/SymbolPainter.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace orvessa {

PaintedButton::PaintedButton(QWidget* parent) : HoverButton(parent) {
    setFont(Typography::font(Typography::body));
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
    setHoverEasing(150, QEasingCurve::InOutQuad);
}

PaintedButton::~PaintedButton() = default;

void PaintedButton::setLabel(const QString& text) {
    if (text == label_ && symbol_.empty()) return;
    label_ = text;
    symbol_.clear();
    updateGeometry();
    update();
}

void PaintedButton::setSymbol(const std::string& name, qreal size, bool bold) {
    symbol_ = name;
    symbolSize_ = size;
    symbolBold_ = bold;
    label_.clear();
    updateGeometry();
    update();
}

void PaintedButton::setColors(const Colors& colors) {
    colors_ = colors;
    update();
}

void PaintedButton::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

void PaintedButton::setCornerRadius(qreal radius) {
    radius_ = radius;
    update();
}

void PaintedButton::setHorizontalPadding(qreal padding) {
    padding_ = padding;
    updateGeometry();
}

void PaintedButton::setMinimumContentHeight(int height) {
    minimumHeight_ = height;
    updateGeometry();
}

void PaintedButton::setPlainToolTip(const QString& text) { setToolTip(text.toHtmlEscaped()); }

QRectF PaintedButton::textRect() const { return QRectF(rect()).adjusted(padding_, 0, -padding_, 0); }

QString PaintedButton::paintedText() const { return FittedText::fit(label_, font(), textRect().width()).text; }
QFont PaintedButton::paintedFont() const { return FittedText::fit(label_, font(), textRect().width()).font; }

QSize PaintedButton::sizeHint() const {
    const qreal content = symbol_.empty() ? QFontMetricsF(font()).horizontalAdvance(label_) : symbolSize_;
    const int height = std::max<int>(minimumHeight_, std::ceil(QFontMetricsF(font()).height()));
    return QSize(int(std::ceil(content + 2 * padding_)), height);
}

QSize PaintedButton::minimumSizeHint() const { return QSize(int(2 * padding_ + 1), minimumHeight_); }

PaintedButton::Colors PaintedButton::Colors::filled(const QColor& fill) {
    Colors colors;
    colors.background = colors.hoverBackground = fill;
    colors.text = readableColorOn(fill);
    return colors;
}

QColor PaintedButton::currentText() const {
    if (!isEnabled()) return colors_.disabledText;
    if (selected_) return colors_.selectedText.isValid() ? colors_.selectedText : readableColorOn(colors_.selectedBackground);
    return colors_.text.isValid() ? colors_.text : palette().color(QPalette::WindowText);
}

void PaintedButton::crossFade(int milliseconds) {
    if (!isVisible() || milliseconds <= 0) return;
    fadingFrom_ = grab();
    if (!fadeAnimation_) {
        fadeAnimation_ = new QVariantAnimation(this);
        fadeAnimation_->setEasingCurve(QEasingCurve::InOutQuad);
        fadeAnimation_->setStartValue(0.0);
        fadeAnimation_->setEndValue(1.0);
        connect(fadeAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            fadeProgress_ = value.toReal();
            update();
        });
        connect(fadeAnimation_, &QVariantAnimation::finished, this, [this] {
            fadingFrom_ = QPixmap();
            update();
        });
    }
    fadeAnimation_->stop();
    fadeProgress_ = 0;
    fadeAnimation_->setDuration(milliseconds);
    fadeAnimation_->start();
}

void PaintedButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.save();
    paintContent(painter);
    painter.restore();
    if (!fadingFrom_.isNull()) {
        painter.setOpacity(1 - fadeProgress_);
        // Centred: the new text may make the button narrower or wider.
        const QSizeF size = fadingFrom_.deviceIndependentSize();
        painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), fadingFrom_);
    }
}

void PaintedButton::paintContent(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    const bool grows = !selected_ && isEnabled();
    const qreal scale = 1 + (hoverScale_ - 1) * (grows ? hoverProgress() : 0);
    if (scale != 1) {
        const QPointF centre = QRectF(rect()).center();
        painter.translate(centre);
        painter.scale(scale, scale);
        painter.translate(-centre);
    }
    QColor background = colors_.background;
    if (selected_ && colors_.selectedBackground.isValid()) background = colors_.selectedBackground;
    else if (isHovering() && isEnabled()) background = colors_.hoverBackground;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius_, radius_);
    painter.fillPath(shape, background);
    if (!symbol_.empty()) {
        const QRectF box(QRectF(rect()).center() - QPointF(symbolSize_ / 2, symbolSize_ / 2), QSizeF(symbolSize_, symbolSize_));
        SymbolPainter::draw(symbol_, painter, box, currentText(), symbolBold_);
        return;
    }
    const FittedText fitted = FittedText::fit(label_, font(), textRect().width());
    painter.setFont(fitted.font);
    painter.setPen(currentText());
    painter.drawText(textRect(), Qt::AlignCenter | Qt::TextSingleLine, fitted.text);
}


void PaintedButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) updateGeometry();
    QAbstractButton::changeEvent(event);
}

} // namespace orvessa
