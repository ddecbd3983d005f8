#pragma once
// One button of the settings window's tab bar: the tab's symbol above its title, on a rounded
// card in the accent colour (with a soft accent shadow) while its tab is selected, faintly tinted
// and grown to 1.02 while the pointer is over it otherwise. The titles of a bar shrink together,
// to half size at most, as far as the longest needs; a title that still does not fit elides. The
// card is drawn 4 px inside the widget, which leaves room for the shadow and the growth.
#include "ui/components/HoverButton.h"

#include <QColor>

#include <string>

class QVariantAnimation;

namespace orvessa {

class TabButton : public HoverButton {
public:
    static constexpr int kMargin = 4;

    TabButton(std::string symbol, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const { return title_; }
    // Selection, the appearance and the accent colour, as the settings view passes them.
    void setLook(bool selected, bool dark, const QColor& accent);
    bool isSelected() const { return selected_; }
    qreal scale() const;

    // What it paints: the card's rectangle (unscaled), the title after fitting and its font.
    QRectF cardRect() const;
    QRectF titleRect() const;
    QString paintedTitle() const;
    QFont paintedFont() const;
    QColor cardColor() const;
    QColor labelColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont titleFont() const;

    std::string symbol_;
    QString title_;
    bool selected_ = false;
    bool dark_ = false;
    QColor accent_{0, 122, 255};
    qreal selectionProgress_ = 0; // 0 to 1: the accent card
    QVariantAnimation* selectionAnimation_;
};

} // namespace orvessa
