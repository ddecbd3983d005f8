#pragma once
// The popup under the tray icon: a frameless window the window manager keeps above normal windows.
// It opens without taking the focus; a click into it gives it the keyboard focus, so its text
// fields take typing. Its content sits in a rounded container of the window colour. While open it
// lies above every other window of ours but the toasts and the display badge: the frame's windows
// and the toolbar are stacked below it, and the picture-in-picture window too.
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace orvessa {

class PopupWindow final : public QWidget {
public:
    // Above the frame's border (1002), below the toasts and the display badge (1004).
    static constexpr int kLevel = 1003;
    static constexpr int kCornerRadius = 10;

    PopupWindow();
    ~PopupWindow() override;

    // Puts `content` in the container (owned from then on), replacing any earlier content.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }
    // The content's own height for the window's width.
    int fittingHeight() const;

    // What Escape typed into the popup does (the application closes it; while it is open, Escape is
    // usually taken before it reaches any window).
    void setEscapeHandler(std::function<void()> handler) { escapeHandler_ = std::move(handler); }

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
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateShape();

    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
    std::function<void()> escapeHandler_;
};

} // namespace orvessa
