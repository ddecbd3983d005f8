#include "FeatureRow.h"

#include "DialogStyle.h"
#include "RoundedPicture.h"
#include "SymbolDisc.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvessa {

FeatureRow::FeatureRow(const std::string& icon, const QColor& iconColor, const QString& text, const QString& image,
                       QWidget* parent)
    : QWidget(parent), iconColor_(iconColor), disc_(new SymbolDisc(36, icon, 16)), text_(new QLabel(text)) {
    setObjectName(QStringLiteral("feature_row"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* row = new QHBoxLayout();
    row->setSpacing(16);
    row->addWidget(disc_, 0, Qt::AlignVCenter);
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    text_->setFont(DialogStyle::font(15));
    text_->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    QSizePolicy policy = text_->sizePolicy(); // wrapping: its height follows its width
    policy.setHorizontalPolicy(QSizePolicy::Expanding);
    text_->setSizePolicy(policy);
    row->addWidget(text_, 1);
    column->addLayout(row);
    if (!image.isEmpty()) {
        picture_ = new RoundedPicture(RoundedPicture::resource(image), RoundedPicture::Fit::width, 8,
                                      RoundedPicture::Shadow{0.2, 8, {0, 4}});
        picture_->setObjectName(QStringLiteral("feature_picture"));
        // Lined up with the text: the disc's 36 and the spacing of 16, less the picture's shadow room.
        auto* indented = new QHBoxLayout();
        indented->setContentsMargins(52 - picture_->shadowMargin(), 0, 0, 0);
        indented->addWidget(picture_);
        column->addLayout(indented);
    }
    applyColors();
}

void FeatureRow::applyColors() {
    const bool dark = DialogStyle::isDark(*this);
    disc_->setColors(DialogStyle::faded(iconColor_, dark ? 0.2 : 0.1), iconColor_);
    DialogStyle::setTextColor(*text_, dark ? QColor(Qt::white) : DialogStyle::hex(DialogStyle::kCharcoal));
}

void FeatureRow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) applyColors();
    QWidget::changeEvent(event);
}

} // namespace orvessa
