#pragma once
// A frameless text field drawn on a rounded background of its own colour, with the text and
// placeholder colours given beside it.
#include <QColor>
#include <QLineEdit>

namespace orvessa {

class RoundedField : public QLineEdit {
public:
    explicit RoundedField(QWidget* parent = nullptr);

    void setColors(const QColor& background, const QColor& text, const QColor& placeholder);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor background_;
};

} // namespace orvessa
