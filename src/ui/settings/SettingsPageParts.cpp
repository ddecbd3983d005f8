#include "SettingsPageParts.h"

#include "models/Localization.h"
#include "platform/ui/SymbolPainter.h"

#include <QLabel>
#include <QPainter>

namespace orvessa {

QLabel* plainLabel(QWidget* parent, const QFont& font, bool wrap) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setWordWrap(wrap);
    if (wrap) {
        QSizePolicy wrapping(QSizePolicy::Expanding, QSizePolicy::Preferred);
        wrapping.setHeightForWidth(true);
        label->setSizePolicy(wrapping);
    }
    return label;
}

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

Divider::Divider(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("divider"));
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Divider::setDark(bool dark) {
    dark_ = dark;
    update();
}

void Divider::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), dark_ ? QColor(255, 255, 255, 30) : QColor(0, 0, 0, 25)); }

SymbolView::SymbolView(std::string name, int size, QWidget* parent) : QWidget(parent), name_(std::move(name)), size_(size) {
    setFixedSize(size, size);
}

void SymbolView::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    update();
}

void SymbolView::setBold(bool bold) {
    if (bold == bold_) return;
    bold_ = bold;
    update();
}

void SymbolView::setName(std::string name) {
    if (name == name_) return;
    name_ = std::move(name);
    update();
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF box(QPointF((width() - size_) / 2.0, (height() - size_) / 2.0), QSizeF(size_, size_));
    SymbolPainter::draw(name_, painter, box, color_, bold_);
}

} // namespace orvessa
