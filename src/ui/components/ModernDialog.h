#pragma once
// The card every dialog shares: a header in the accent colour fading downwards (150 high, 180 with a
// subtitle) with a symbol on a translucent disc, a bold title and an optional subtitle, and below it
// the dialog's own content inset by 24 at the sides and 20 above and below. White in light, the
// window colour in dark, corners of 12 and a faint outline. It repaints at once when the accent
// colour or the appearance changes. A title the header cannot hold shrinks (to 16 px at least).
#include "platform/foundation/Cancellable.h"

#include <QFont>
#include <QImage>
#include <QWidget>

#include <optional>
#include <string>

namespace orvessa {

class AccentColorManager;

class ModernDialog : public QWidget {
public:
    static constexpr int kHeaderHeight = 150;
    static constexpr int kHeaderHeightWithSubtitle = 180;
    static constexpr int kCornerRadius = 12;

    // Takes `content`; `accent` is AccentColorManager::shared() unless given.
    ModernDialog(std::string icon, QString title, std::optional<QString> subtitle, int width, QWidget* content,
                 AccentColorManager* accent = nullptr, QWidget* parent = nullptr);
    ~ModernDialog() override;

    int headerHeight() const { return subtitle_ ? kHeaderHeightWithSubtitle : kHeaderHeight; }
    int cardWidth() const { return width_; }
    QWidget* content() const { return content_; }
    // The accent colour the header starts from now.
    QColor accentColor() const;
    // The title's font after shrinking to fit the header, and whether even that fits.
    QFont titleFont() const;
    bool titleFits() const;
    // The title block (disc, title, subtitle) as laid out in the header.
    QRectF titleRect() const;
    QRectF subtitleRect() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct HeaderLayout;
    HeaderLayout layOutHeader() const;
    void paintHeader(QPainter& painter, bool dark) const;
    void invalidate();

    std::string icon_;
    QString title_;
    std::optional<QString> subtitle_;
    int width_;
    QWidget* content_;
    AccentColorManager& accent_;
    Cancellable accentObserver_;
    mutable QImage header_; // the header as last painted, kept until something it shows changes
    mutable QImage glow_;
    mutable bool glowDark_ = false;
};

} // namespace orvessa
