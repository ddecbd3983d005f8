#pragma once
// The settings tabs' plain buttons: a symbol and a one-line text side by side, left-aligned across
// the whole width, on a rounded card or on nothing. The text shrinks to half size, then elides,
// to fit. The symbol can turn (the update check spins it while it runs).
#include "ui/components/HoverButton.h"

#include <QColor>

#include <optional>
#include <string>

class QVariantAnimation;

namespace orvessa {

class SettingsButton : public HoverButton {
public:
    struct Style {
        QFont font;
        QColor foreground;
        std::optional<QColor> card; // the rounded background (radius 8), none: bare
        int padding = 0;            // on every edge
        int symbolWidth = 0;        // the symbol's column; 0: as wide as the text is high
        int spacing = 8;            // between the symbol and the text
    };

    SettingsButton(std::string symbol, QWidget* parent = nullptr);
    ~SettingsButton() override;

    void setStyle(const Style& style);
    const Style& style() const { return style_; }
    void setLabel(const QString& text);
    QString label() const { return label_; }
    // The symbol turns once a second while `spinning`; when it stops it turns back to upright.
    void setSpinning(bool spinning);
    bool isSpinning() const { return spinning_; }
    qreal symbolAngle() const { return angle_; }

    // What it paints: the text after fitting, its font and where it goes.
    QString paintedText() const;
    QFont paintedFont() const;
    QRectF textRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF symbolRect() const;
    int lineHeight() const;

    std::string symbol_;
    QString label_;
    Style style_;
    bool spinning_ = false;
    qreal angle_ = 0;
    QVariantAnimation* spin_;
};

} // namespace orvessa
