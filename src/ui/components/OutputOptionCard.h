#pragma once
// A selectable card for one way of sharing (camera or preview window): a symbol on a disc of its
// colour, a title and a wrapping description, and at the right the selection mark (a filled check
// in blue when selected, an empty circle otherwise). Selected cards have a blue border. A click
// anywhere on it calls `onTap`, when set; the host keeps the selection and passes it back.
#include <QColor>
#include <QWidget>

#include <functional>
#include <string>

class QLabel;

namespace orvessa {

class SymbolDisc;

class OutputOptionCard : public QWidget {
public:
    OutputOptionCard(const std::string& icon, const QColor& iconColor, const QString& title, const QString& description,
                     bool selected, std::function<void()> onTap, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    void setTexts(const QString& title, const QString& description);

    QLabel* titleLabel() const { return title_; }
    QLabel* descriptionLabel() const { return description_; }
    SymbolDisc* mark() const { return mark_; }
    // The card's fill and border as painted now.
    QColor fillColor() const;
    QColor borderColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyColors();

    QColor iconColor_;
    bool selected_;
    std::function<void()> onTap_;
    bool pressed_ = false;
    SymbolDisc* disc_;
    QLabel* title_;
    QLabel* description_;
    SymbolDisc* mark_;
};

} // namespace orvessa
