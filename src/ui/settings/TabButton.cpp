#include "TabButton.h"

#include "models/ColorQt.h"
#include "platform/ui/SymbolPainter.h"
#include "ui/components/FittedText.h"
#include "ui/components/SettingsColors.h"
#include "ui/components/Typography.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvessa {
namespace {
constexpr int kSymbol = 16;
constexpr int kSymbolGap = 6;
constexpr int kPaddingV = 12;
constexpr int kPaddingH = 8;
constexpr qreal kRadius = 12;

QColor mixed(const QColor& from, const QColor& to, qreal t) {
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t),
                            float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

// A soft shadow of `shape`: layers that grow and fade, moved by `offset`.
void paintShadow(QPainter& painter, const QRectF& shape, qreal radius, const QColor& color, qreal blur, QPointF offset) {
    constexpr int layers = 8;
    for (int i = layers; i >= 1; --i) {
        const qreal grow = blur * i / layers;
        QPainterPath layer;
        layer.addRoundedRect(shape.translated(offset).adjusted(-grow / 2, -grow / 2, grow / 2, grow / 2), radius + grow / 2,
                             radius + grow / 2);
        QColor c = color;
        c.setAlphaF(color.alphaF() * 2.0 / layers * (1.0 - qreal(i - 1) / layers));
        painter.fillPath(layer, c);
    }
}
} // namespace

TabButton::TabButton(std::string symbol, QWidget* parent)
    : HoverButton(parent), symbol_(std::move(symbol)), selectionAnimation_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("tab_button"));
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Springs of 0.25 s (hover) and 0.3 s (selection) without overshoot.
    setHoverEasing(250, QEasingCurve::OutCubic);
    selectionAnimation_->setDuration(300);
    selectionAnimation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(selectionAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        selectionProgress_ = value.toReal();
        update();
    });
}

void TabButton::setTitle(const QString& title) {
    if (title == title_) return;
    title_ = title;
    setAccessibleName(title);
    updateGeometry();
    update();
}

void TabButton::setLook(bool selected, bool dark, const QColor& accent) {
    if (selected != selected_) {
        selected_ = selected;
        animate(selectionAnimation_, selectionProgress_, selected ? 1.0 : 0.0);
        setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
        update();
    }
    if (dark == dark_ && accent == accent_) return;
    dark_ = dark;
    accent_ = accent;
    update();
}

qreal TabButton::scale() const { return selected_ ? 1.0 : 1.0 + 0.02 * hoverProgress(); }

QRectF TabButton::cardRect() const { return QRectF(rect()).adjusted(kMargin, kMargin, -kMargin, -kMargin); }

QFont TabButton::titleFont() const {
    return Typography::font(11, selected_ ? QFont::DemiBold : QFont::Medium);
}

QRectF TabButton::titleRect() const {
    const QRectF card = cardRect();
    const qreal top = card.top() + kPaddingV + kSymbol + kSymbolGap;
    return QRectF(card.left() + kPaddingH, top, card.width() - 2 * kPaddingH, std::ceil(QFontMetricsF(titleFont()).height()));
}

QFont TabButton::paintedFont() const {
    // The bar's titles at one size, measured in the selected weight, whichever tab is selected.
    std::vector<QString> row{title_};
    if (parentWidget())
        for (const TabButton* button : parentWidget()->findChildren<TabButton*>(Qt::FindDirectChildrenOnly))
            if (button != this) row.push_back(button->title_);
    QFont font = titleFont();
    font.setPixelSize(FittedText::rowPixelSize(row, Typography::font(11, QFont::DemiBold), titleRect().width()));
    return font;
}

QString TabButton::paintedTitle() const {
    return QFontMetricsF(paintedFont()).elidedText(title_, Qt::ElideRight, std::max<qreal>(0, titleRect().width()));
}

QColor TabButton::cardColor() const {
    if (selectionProgress_ >= 1) return accent_;
    QColor idle = Qt::transparent;
    if (hoverProgress() > 0) idle = dark_ ? QColor(255, 255, 255, int(std::lround(20 * hoverProgress())))
                                          : QColor(0, 0, 0, int(std::lround(10 * hoverProgress())));
    return mixed(idle, accent_, selectionProgress_);
}

QColor TabButton::labelColor() const {
    if (selected_) return readableColorOn(accent_);
    if (dark_) return QColor(255, 255, 255, 204);
    return SettingsColors::primaryText(false);
}

QSize TabButton::sizeHint() const {
    const int text = int(std::ceil(QFontMetricsF(titleFont()).height()));
    return QSize(80 + 2 * kMargin, 2 * kMargin + 2 * kPaddingV + kSymbol + kSymbolGap + text);
}

QSize TabButton::minimumSizeHint() const { return QSize(2 * kMargin + 2 * kPaddingH + 20, sizeHint().height()); }

void TabButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    const qreal s = scale();
    if (s != 1.0) {
        painter.translate(card.center());
        painter.scale(s, s);
        painter.translate(-card.center());
    }
    if (selectionProgress_ > 0) {
        QColor shadow = accent_;
        shadow.setAlphaF(0.3 * selectionProgress_);
        paintShadow(painter, card, kRadius, shadow, 8, QPointF(0, 4));
    }
    QPainterPath shape;
    shape.addRoundedRect(card, kRadius, kRadius);
    painter.fillPath(shape, cardColor());

    const QColor label = labelColor();
    const QRectF symbol(card.center().x() - kSymbol / 2.0, card.top() + kPaddingV, kSymbol, kSymbol);
    SymbolPainter::draw(symbol_, painter, symbol, label, selected_);
    painter.setFont(paintedFont());
    painter.setPen(label);
    painter.drawText(titleRect(), Qt::AlignCenter | Qt::TextSingleLine, paintedTitle());
}

} // namespace orvessa
