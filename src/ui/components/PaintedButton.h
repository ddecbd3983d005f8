#pragma once
// The popup's plain button: rounded grey (or accent when selected) background, a one-line text or
// a symbol, a little growth under the pointer. Its text shrinks to half size, then elides, to fit
// its width. It shows what it paints: the text, the font after shrinking and the text rectangle.
#include "HoverButton.h"

#include <QColor>
#include <QFont>
#include <QPixmap>

#include <string>

class QVariantAnimation;

namespace orvessa {

class PaintedButton : public HoverButton {
public:
    struct Colors {
        QColor background{128, 128, 128, 51};      // grey 20 %
        QColor hoverBackground{128, 128, 128, 77}; // grey 30 %
        QColor selectedBackground;                 // the accent colour
        QColor text;                               // invalid: the palette's text colour
        QColor selectedText;                       // invalid: black or white, whichever reads on the selected background
        QColor disabledText{128, 128, 128, 128};   // grey 50 %

        // A button filled with `fill`, its text black or white, whichever reads on it.
        static Colors filled(const QColor& fill);
    };

    explicit PaintedButton(QWidget* parent = nullptr);
    ~PaintedButton() override;

    void setLabel(const QString& text);
    QString label() const { return label_; }
    // A symbol of SymbolPainter in place of the text, `size` pixels high.
    void setSymbol(const std::string& name, qreal size, bool bold = false);
    void setColors(const Colors& colors);
    const Colors& colors() const { return colors_; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    void setCornerRadius(qreal radius);
    void setHorizontalPadding(qreal padding);
    void setMinimumContentHeight(int height);
    // How much it grows while the pointer is over it (not while selected or disabled).
    void setHoverScale(qreal scale) { hoverScale_ = scale; }
    // The tooltip, shown as plain text.
    void setPlainToolTip(const QString& text);
    // What it shows now fades out over `milliseconds` above what it shows next (call it before
    // changing the text or colours). Nothing while it is not on screen.
    void crossFade(int milliseconds);
    bool isCrossFading() const { return !fadingFrom_.isNull(); }

    // What the last paint drew (also computed without painting).
    QString paintedText() const;
    QFont paintedFont() const;
    QRectF textRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QColor currentText() const;
    void paintContent(QPainter& painter);

    QString label_;
    std::string symbol_;
    qreal symbolSize_ = 12;
    bool symbolBold_ = false;
    Colors colors_;
    bool selected_ = false;
    qreal radius_ = 4;
    qreal padding_ = 4;
    int minimumHeight_ = 32;
    qreal hoverScale_ = 1.02;
    QPixmap fadingFrom_;
    qreal fadeProgress_ = 0;
    QVariantAnimation* fadeAnimation_ = nullptr;
};

} // namespace orvessa
