#pragma once
// A filled circle with a symbol centred on it: the coloured discs of the feature rows, the output
// cards and the status cards. Fixed size; the fill and the symbol's colour are set by the owner.
#include <QColor>
#include <QWidget>

#include <string>

namespace orvessa {

class SymbolDisc : public QWidget {
public:
    SymbolDisc(int diameter, std::string symbol, int symbolSize, QWidget* parent = nullptr);

    void setColors(const QColor& fill, const QColor& symbol);
    void setSymbol(const std::string& symbol);
    const std::string& symbol() const { return symbol_; }
    QColor fillColor() const { return fill_; }
    QColor symbolColor() const { return symbolColor_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbol_;
    int symbolSize_;
    QColor fill_;
    QColor symbolColor_;
};

} // namespace orvessa
