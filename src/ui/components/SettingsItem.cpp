#include "SettingsItem.h"

#include "SettingsColors.h"
#include "Typography.h"
#include "platform/ui/SymbolPainter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace orvessa {

// The row's symbol, 18 px in a column 24 px wide, level with the title.
class SettingsItem::Symbol final : public QWidget {
public:
    Symbol(std::string name, QWidget* parent) : QWidget(parent), name_(std::move(name)) { setFixedSize(24, 20); }
    void setColor(const QColor& color) {
        if (color == color_) return;
        color_ = color;
        update();
    }
    QColor color() const { return color_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        SymbolPainter::draw(name_, painter, QRectF(3, 1, 18, 18), color_, false);
    }

private:
    std::string name_;
    QColor color_{0x33, 0x33, 0x33};
};

SettingsItem::SettingsItem(std::string iconName, QWidget* control, QWidget* parent)
    : QWidget(parent), iconName_(std::move(iconName)), icon_(new Symbol(iconName_, this)), title_(new QLabel(this)),
      description_(new QLabel(this)), control_(control) {
    setObjectName(QStringLiteral("settings_item"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(16);
    row->addWidget(icon_, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout();
    column->setSpacing(4);
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(Typography::font(Typography::headline, QFont::DemiBold));
    description_->setTextFormat(Qt::PlainText);
    description_->setFont(Typography::font(12));
    // Long titles and descriptions wrap: every word stays whole in every language.
    for (QLabel* label : {title_, description_}) {
        label->setWordWrap(true);
        QSizePolicy wrapping(QSizePolicy::Expanding, QSizePolicy::Preferred);
        wrapping.setHeightForWidth(true);
        label->setSizePolicy(wrapping);
        column->addWidget(label);
    }
    row->addLayout(column, 1);
    if (control_) {
        control_->setParent(this);
        row->addWidget(control_, 0, Qt::AlignTop | Qt::AlignRight);
    }
    setDark(false);
}

void SettingsItem::setTexts(const QString& title, const QString& description) {
    if (title_->text() != title) title_->setText(title);
    if (description_->text() != description) description_->setText(description);
}

void SettingsItem::setDark(bool dark) {
    const QColor heading = SettingsColors::heading(dark);
    QColor symbol = heading;
    if (dark) symbol.setAlphaF(0.8);
    icon_->setColor(symbol);
    QPalette titlePalette = title_->palette();
    titlePalette.setColor(QPalette::WindowText, heading);
    title_->setPalette(titlePalette);
    QPalette descriptionPalette = description_->palette();
    descriptionPalette.setColor(QPalette::WindowText, SettingsColors::secondaryText(dark));
    description_->setPalette(descriptionPalette);
}

QColor SettingsItem::iconColor() const { return icon_->color(); }

} // namespace orvessa
