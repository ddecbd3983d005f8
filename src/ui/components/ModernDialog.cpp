#include "ModernDialog.h"

#include "DialogStyle.h"
#include "SoftBlur.h"
#include "WrappedText.h"

#include "models/ColorQt.h"
#include "platform/ui/SymbolPainter.h"
#include "services/appearance/AccentColorManager.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvessa {
namespace {

constexpr int kDiscBox = 64;          // the glow's circle; the disc itself is 60
constexpr int kTextInset = 20;        // between the header's texts and the card's sides
constexpr int kLargestTitle = 22;
constexpr int kSmallestTitle = 16;

// Text with a soft shadow of black at `shadowOpacity`, blurred by `shadowRadius`, moved down by
// `shadowDrop`.
void drawShadowedText(QPainter& painter, const WrappedText& text, const QRectF& rect, const QColor& color,
                      qreal shadowOpacity, qreal shadowRadius, qreal shadowDrop) {
    const qreal ratio = painter.device()->devicePixelRatioF();
    QImage shape(QSize(int(std::ceil(rect.width() * ratio)), int(std::ceil(rect.height() * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter shadowPainter(&shape);
        shadowPainter.scale(ratio, ratio);
        shadowPainter.setRenderHint(QPainter::TextAntialiasing);
        text.draw(shadowPainter, QPointF(0, 0), QColor(0, 0, 0, int(std::lround(255 * shadowOpacity))));
    }
    const SoftBlur::Blurred shadow = SoftBlur::blurred(shape, shadowRadius * ratio);
    painter.drawImage(QRectF(rect.topLeft() + QPointF(0, shadowDrop) - QPointF(shadow.margin, shadow.margin) / ratio,
                             QSizeF(shadow.image.size()) / ratio),
                      shadow.image);
    text.draw(painter, rect.topLeft(), color);
}

} // namespace

struct ModernDialog::HeaderLayout {
    WrappedText title;
    std::optional<WrappedText> subtitle;
    QRectF disc;
    QRectF titleRect;
    QRectF subtitleRect;
    bool fits = true;
};

ModernDialog::ModernDialog(std::string icon, QString title, std::optional<QString> subtitle, int width, QWidget* content,
                           AccentColorManager* accent, QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)), title_(std::move(title)), subtitle_(std::move(subtitle)), width_(width),
      content_(content), accent_(accent ? *accent : AccentColorManager::shared()) {
    setObjectName(QStringLiteral("modern_dialog"));
    setFixedWidth(width_);
    QSizePolicy policy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, headerHeight() + 20, 24, 20);
    layout->setSpacing(0);
    if (content_) layout->addWidget(content_);
    // Told before the colour changes: the header is painted anew at the next paint, which reads it.
    accentObserver_ = accent_.objectWillChange.sink([this] { invalidate(); });
}

ModernDialog::~ModernDialog() = default;

QColor ModernDialog::accentColor() const { return toQColor(accent_.currentAccentColor()); }

int ModernDialog::heightForWidth(int) const {
    const int inner = width_ - 48;
    int contentHeight = 0;
    if (content_ && content_->hasHeightForWidth()) contentHeight = content_->heightForWidth(inner);
    else if (content_) contentHeight = content_->sizeHint().expandedTo(content_->minimumSize()).height();
    if (content_) contentHeight = std::clamp(contentHeight, content_->minimumHeight(), content_->maximumHeight());
    return headerHeight() + std::max(0, contentHeight) + 40;
}

QSize ModernDialog::sizeHint() const { return QSize(width_, heightForWidth(width_)); }

ModernDialog::HeaderLayout ModernDialog::layOutHeader() const {
    HeaderLayout header;
    const qreal textWidth = std::max(1, width_ - 2 * kTextInset);
    if (subtitle_) header.subtitle = WrappedText{*subtitle_, DialogStyle::font(14, QFont::Medium), textWidth, Qt::AlignHCenter};
    const qreal subtitleHeight = header.subtitle ? 4 + header.subtitle->height() : 0;
    // The block sits 10 above the header's middle: it fits while its top stays in the header.
    const qreal room = headerHeight() - 20;
    qreal titleHeight = 0;
    for (int size = kLargestTitle; size >= kSmallestTitle; --size) {
        header.title = WrappedText{title_, DialogStyle::font(size, QFont::Bold), textWidth, Qt::AlignHCenter};
        titleHeight = header.title.height();
        header.fits = kDiscBox + 12 + titleHeight + subtitleHeight <= room;
        if (header.fits) break;
    }
    const qreal block = kDiscBox + 12 + titleHeight + subtitleHeight;
    const qreal top = (headerHeight() - block) / 2 - 10;
    header.disc = QRectF((width_ - kDiscBox) / 2.0, top, kDiscBox, kDiscBox);
    header.titleRect = QRectF(kTextInset, top + kDiscBox + 12, textWidth, titleHeight);
    if (header.subtitle)
        header.subtitleRect = QRectF(kTextInset, header.titleRect.bottom() + 4, textWidth, subtitleHeight - 4);
    return header;
}

QFont ModernDialog::titleFont() const { return layOutHeader().title.font; }
bool ModernDialog::titleFits() const { return layOutHeader().fits; }
QRectF ModernDialog::titleRect() const { return layOutHeader().titleRect; }
QRectF ModernDialog::subtitleRect() const { return layOutHeader().subtitleRect; }

void ModernDialog::invalidate() {
    header_ = QImage();
    update();
}

void ModernDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) invalidate();
    QWidget::changeEvent(event);
}

void ModernDialog::paintHeader(QPainter& painter, bool dark) const {
    const QRectF bounds(0, 0, width_, headerHeight());
    painter.setClipRect(bounds);
    // The gradient from the full accent colour at the top to nothing at the bottom.
    const QColor accent = accentColor();
    static const std::vector<qreal> darkSteps{1, 0.85, 0.6, 0.3, 0.1, 0};
    static const std::vector<qreal> lightSteps{1, 0.9, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2, 0.1, 0};
    const std::vector<qreal>& steps = dark ? darkSteps : lightSteps;
    QLinearGradient gradient(bounds.topLeft(), bounds.bottomLeft());
    for (std::size_t i = 0; i < steps.size(); ++i)
        gradient.setColorAt(qreal(i) / qreal(steps.size() - 1), DialogStyle::faded(accent, steps[i]));
    painter.fillRect(bounds, gradient);

    const HeaderLayout header = layOutHeader();
    const QColor ink = dark ? QColor(Qt::white) : DialogStyle::hex(DialogStyle::kCharcoal);
    // The glow: a circle of 64 blurred by 10, made once per appearance.
    if (glow_.isNull() || glowDark_ != dark) {
        QPainterPath circle;
        circle.addEllipse(QRectF(0, 0, kDiscBox, kDiscBox));
        glow_ = SoftBlur::blurredShape(circle, DialogStyle::faded(ink, 0.2), 10).image;
        glowDark_ = dark;
    }
    const qreal glowReach = SoftBlur::reach(10);
    painter.drawImage(header.disc.topLeft() - QPointF(glowReach, glowReach), glow_);
    const QRectF disc = header.disc.adjusted(2, 2, -2, -2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(DialogStyle::faded(ink, dark ? 0.15 : 0.85 * 0.15));
    painter.drawEllipse(disc);
    SymbolPainter::draw(icon_, painter, QRectF(disc.center() - QPointF(16, 16), QSizeF(32, 32)), ink, true);

    const QColor titleColor = dark ? QColor(Qt::white) : DialogStyle::faded(ink, 0.85);
    drawShadowedText(painter, header.title, header.titleRect, titleColor, 0.15, 8, 2);
    if (header.subtitle) drawShadowedText(painter, *header.subtitle, header.subtitleRect, titleColor, 0.1, 4, 1);
    painter.setClipping(false);
}

void ModernDialog::paintEvent(QPaintEvent*) {
    const bool dark = DialogStyle::isDark(*this);
    const qreal ratio = devicePixelRatioF();
    if (header_.isNull() || header_.devicePixelRatio() != ratio) {
        header_ = QImage(QSize(int(std::ceil(width_ * ratio)), int(std::ceil(headerHeight() * ratio))),
                         QImage::Format_ARGB32_Premultiplied);
        header_.setDevicePixelRatio(ratio);
        header_.fill(Qt::transparent);
        QPainter painter(&header_);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        paintHeader(painter, dark);
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.setClipPath(card);
    painter.fillRect(rect(), dark ? palette().color(QPalette::Window) : QColor(Qt::white));
    painter.drawImage(QPointF(0, 0), header_);
    painter.setClipping(false);
    painter.setPen(QPen(DialogStyle::faded(DialogStyle::hex("#CCCCCC"), dark ? 0.2 : 0.3), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius - 0.5, kCornerRadius - 0.5);
}

} // namespace orvessa
