#pragma once
// A symbol of SymbolPainter as a widget: `size` pixels high, centred in the widget's rectangle,
// in one colour. Takes no clicks (they reach what lies beneath).
#include <QColor>
#include <QWidget>

#include <string>

namespace orvessa {

class SymbolView : public QWidget {
public:
    SymbolView(std::string name, qreal size, bool bold, QWidget* parent = nullptr);

    void setSymbol(const std::string& name);
    const std::string& symbol() const { return name_; }
    void setColor(const QColor& color);
    QColor color() const { return color_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string name_;
    qreal size_;
    bool bold_;
    QColor color_{Qt::gray};
};

} // namespace orvessa
