#include "ElidedLabel.h"

#include <QEvent>
#include <QFontMetrics>

namespace orvessa {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString& text) {
    if (text == fullText_) return;
    fullText_ = text;
    updateGeometry();
    elide();
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(fullText_) + 1 + contentsMargins().left() + contentsMargins().right(),
                 metrics.height() + contentsMargins().top() + contentsMargins().bottom());
}

QSize ElidedLabel::minimumSizeHint() const {
    return QSize(0, QFontMetrics(font()).height() + contentsMargins().top() + contentsMargins().bottom());
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        elide();
    }
}

void ElidedLabel::elide() {
    // One line: control characters (line breaks, tabs) show as spaces.
    QString line = fullText_;
    for (QChar& ch : line)
        if (ch.category() == QChar::Other_Control) ch = QLatin1Char(' ');
    const QString shown = fontMetrics().elidedText(line, Qt::ElideRight, contentsRect().width());
    if (shown != text()) QLabel::setText(shown);
}

} // namespace orvessa
