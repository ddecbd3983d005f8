#include "DialogLabel.h"

#include "DialogStyle.h"

#include <QEvent>

namespace orvessa {

DialogLabel::DialogLabel(const QString& text, int pixelSize, QFont::Weight weight, Tone tone, Qt::Alignment alignment,
                         bool wraps, QWidget* parent)
    : QLabel(parent), tone_(tone) {
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(DialogStyle::font(pixelSize, weight));
    setAlignment(alignment);
    setWordWrap(wraps);
    if (wraps) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    refreshColor();
}

void DialogLabel::setColorSource(std::function<QColor(bool dark)> color) {
    color_ = std::move(color);
    refreshColor();
}

void DialogLabel::refreshColor() {
    const bool dark = DialogStyle::isDark(*this);
    QColor color = color_ ? color_(dark)
                   : tone_ == Tone::primary ? DialogStyle::primaryLabel(dark)
                                            : DialogStyle::secondaryLabel(dark);
    DialogStyle::setTextColor(*this, color);
}

void DialogLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) refreshColor();
    QLabel::changeEvent(event);
}

} // namespace orvessa
