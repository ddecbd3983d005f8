#pragma once
// A status's tinted circle, 60 × 60, with whatever marks the status centred on it (a spinner, a
// symbol, the success mark): the owner adds the marks and shows the one that applies.
#include <QColor>
#include <QWidget>

namespace orvessa {

class StatusBadge : public QWidget {
public:
    explicit StatusBadge(QWidget* parent = nullptr);

    // Adds a mark, centred.
    void addMark(QWidget* mark);
    void setColor(const QColor& color);
    QColor color() const { return color_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
};

} // namespace orvessa
