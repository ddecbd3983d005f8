#pragma once
// An indeterminate progress spinner: twelve spokes round a centre, the brightest one stepping on
// once a twelfth of a second. Small (16 px) beside a line of text, large (32 px) on its own. It
// turns only while it is shown; its colour is the text colour of its palette unless one is set.
#include <QColor>
#include <QWidget>

#include <optional>

namespace orvessa {

class ActivityIndicator : public QWidget {
public:
    enum class Size { small, large };

    explicit ActivityIndicator(Size size = Size::small, QWidget* parent = nullptr);

    void setColor(std::optional<QColor> color);
    // The spoke drawn brightest, 0 to 11, the top one first.
    int phase() const { return phase_; }
    // Steps on one spoke, as the running timer does.
    void advance();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    Size size_;
    std::optional<QColor> color_;
    int phase_ = 0;
    int timerID_ = 0;
};

} // namespace orvessa
