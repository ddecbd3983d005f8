#include "ToastView.h"

#include "models/ColorQt.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace orvessa {
namespace {
constexpr double kDot = 10, kGlow = 10, kSpacing = 10, kPadH = 20, kPadV = 12, kFontSize = 16, kOutline = 1.5;
} // namespace

ToastView::ToastView(const QString& message, Color backgroundColor, Color textColor, QWidget* parent)
    : QWidget(parent), message_(message), backgroundColor_(backgroundColor), textColor_(textColor) {
    setAttribute(Qt::WA_TranslucentBackground);
    resize(sizeHint());
}

QFont ToastView::textFont() const {
    QFont font = this->font();
    font.setPixelSize(int(kFontSize));
    font.setWeight(QFont::Medium);
    return font;
}

QSize ToastView::sizeHint() const {
    const QFontMetricsF metrics(textFont());
    const double width = kPadH + kDot + kSpacing + metrics.horizontalAdvance(message_) + kPadH;
    const double height = kPadV + std::max(kDot, metrics.height()) + kPadV;
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

void ToastView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF bounds = QRectF(rect()).adjusted(kOutline / 2, kOutline / 2, -kOutline / 2, -kOutline / 2);
    const double radius = bounds.height() / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, radius, radius);
    painter.fillPath(capsule, toQColor(backgroundColor_));

    const QColor text = toQColor(textColor_);
    // The dot and its glow: the text colour at 80 % fading out over the glow's radius.
    const QPointF centre(kPadH + kDot / 2, height() / 2.0);
    QColor glow = text;
    glow.setAlphaF(0.8f * text.alphaF());
    QColor clear = text;
    clear.setAlpha(0);
    QRadialGradient gradient(centre, kDot / 2 + kGlow);
    gradient.setColorAt(kDot / 2 / (kDot / 2 + kGlow), glow);
    gradient.setColorAt(1, clear);
    painter.setPen(Qt::NoPen);
    painter.setClipPath(capsule);
    painter.setBrush(gradient);
    painter.drawEllipse(centre, kDot / 2 + kGlow, kDot / 2 + kGlow);
    painter.setBrush(text);
    painter.drawEllipse(centre, kDot / 2, kDot / 2);
    painter.setClipping(false);

    painter.setFont(textFont());
    painter.setPen(text);
    const double textX = kPadH + kDot + kSpacing;
    painter.drawText(QRectF(textX, 0, width() - textX - kPadH + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, message_);

    QPen outline(text, kOutline, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    outline.setMiterLimit(10);
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(capsule);
}

} // namespace orvessa
