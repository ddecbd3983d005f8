#pragma once
// The popup under the tray icon: a frameless window the window manager keeps above normal windows.
// It opens without taking the focus; a click into it gives it the keyboard focus, so its text
// fields take typing. Its content sits in a rounded container of the window colour. It has a
// level (3, or 1001 while the focus overlay is on) that the frame's overlay is stacked below.
#include <QWidget>

class QVBoxLayout;

namespace orvessa {

class PopupWindow final : public QWidget {
public:
    static constexpr int kFloatingLevel = 3;
    static constexpr int kAboveOverlayLevel = 1001;
    static constexpr int kCornerRadius = 10;

    PopupWindow();
    ~PopupWindow() override;

    // Puts `content` in the container (owned from then on), replacing any earlier content.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }
    // The content's own height for the window's width.
    int fittingHeight() const;

    int level() const;
    void setLevel(int level);

    // Shown without activation, then every leveled window restacked.
    void orderFront();
    void orderOut() { hide(); }

    // Where the popup goes: centred under the tray icon, or above it when the icon is in the lower
    // half of its screen, clamped into the screen's available area. Without an icon rectangle
    // (a StatusNotifierItem or no tray at all), at the top right of the available area.
    static QPoint placement(const QRect& icon, const QSize& popup, const QRect& screen, const QRect& available);
    // The height for content `fitting` high on a screen `screenHeight` high: at most 95 % of the
    // screen, plus 12.
    static int height(int fitting, double screenHeight);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateShape();

    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
};

} // namespace orvessa
