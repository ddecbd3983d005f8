#include "OutputOptionCard.h"

#include "DialogStyle.h"
#include "SymbolDisc.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace orvessa {

OutputOptionCard::OutputOptionCard(const std::string& icon, const QColor& iconColor, const QString& title,
                                   const QString& description, bool selected, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), iconColor_(iconColor), selected_(selected), onTap_(std::move(onTap)),
      disc_(new SymbolDisc(42, icon, 18)), title_(new QLabel(title)), description_(new QLabel(description)),
      mark_(new SymbolDisc(18, "", 18)) {
    setObjectName(QStringLiteral("output_option_card"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(14);
    row->addWidget(disc_, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(3);
    for (QLabel* label : {title_, description_}) {
        label->setTextFormat(Qt::PlainText);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(label);
    }
    title_->setObjectName(QStringLiteral("option_title"));
    title_->setFont(DialogStyle::font(14, QFont::DemiBold));
    title_->setWordWrap(true);
    description_->setObjectName(QStringLiteral("option_description"));
    description_->setFont(DialogStyle::font(12));
    description_->setWordWrap(true);
    row->addLayout(texts, 1);
    row->addWidget(mark_, 0, Qt::AlignVCenter);
    applyColors();
}

void OutputOptionCard::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    applyColors();
    update();
}

void OutputOptionCard::setTexts(const QString& title, const QString& description) {
    title_->setText(title);
    description_->setText(description);
}

QColor OutputOptionCard::fillColor() const {
    return DialogStyle::isDark(*this) ? QColor(255, 255, 255, 15) : DialogStyle::hex("#F2F2F2");
}

QColor OutputOptionCard::borderColor() const {
    return selected_ ? DialogStyle::faded(DialogStyle::hex(DialogStyle::kButtonBlue), 0.7) : QColor(Qt::transparent);
}

void OutputOptionCard::applyColors() {
    const bool dark = DialogStyle::isDark(*this);
    disc_->setColors(DialogStyle::faded(iconColor_, dark ? 0.2 : 0.12), iconColor_);
    DialogStyle::setTextColor(*title_, DialogStyle::primaryLabel(dark));
    DialogStyle::setTextColor(*description_, DialogStyle::secondaryLabel(dark));
    mark_->setSymbol(selected_ ? "checkmark.circle.fill" : "circle");
    mark_->setColors(Qt::transparent, selected_ ? DialogStyle::hex(DialogStyle::kButtonBlue)
                                                : DialogStyle::faded(DialogStyle::secondaryLabel(dark), 0.4));
}

void OutputOptionCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(shape, fillColor());
    if (selected_) {
        // Drawn inside the edge.
        constexpr qreal line = 1.5;
        painter.setPen(QPen(borderColor(), line));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2), 10 - line / 2, 10 - line / 2);
    }
}

void OutputOptionCard::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void OutputOptionCard::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    event->accept();
    if (click && onTap_) onTap_();
}

void OutputOptionCard::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) applyColors();
    QWidget::changeEvent(event);
}

} // namespace orvessa
