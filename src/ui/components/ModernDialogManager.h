#pragma once
// The one way our dialogs are shown: each dialog kind's owner holds a manager, which holds at most
// one window. The window is frameless and at the normal level, takes no keyboard focus, sits
// centred on the primary screen's available area and is dragged by its background. With a
// compositor the card casts a soft shadow into a transparent margin; without one the window is cut
// to the card's rounded shape. Main thread.
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace orvessa {

// What runs when a dialog's window closes, whoever closes it.
class ModernDialogWindowDelegate {
public:
    explicit ModernDialogWindowDelegate(std::function<void()> onClose) : onClose(std::move(onClose)) {}
    std::function<void()> onClose;
    void windowWillClose() {
        if (onClose) onClose();
    }
};

// The dialog's window: the card inside a margin for its shadow.
class ModernDialogWindow : public QWidget {
public:
    // `content` becomes the window's child, `width` wide and as high as it asks for at that width.
    ModernDialogWindow(QWidget* content, int width, bool translucent);

    QWidget* content() const { return content_; }
    // The card's rectangle in the window, and on the screen.
    QRect cardRect() const;
    QRect cardGeometry() const { return cardRect().translated(geometry().topLeft()); }
    bool isTranslucent() const { return translucent_; }
    void setDelegate(ModernDialogWindowDelegate* delegate) { delegate_ = delegate; }
    // Places the card's centre at `centre` (Qt's global coordinates).
    void centreCardAt(const QPoint& centre);

    static constexpr int kShadowRadius = 16;
    static constexpr int kShadowDrop = 5;
    static int shadowMargin();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* content_;
    bool translucent_;
    int margin_;
    ModernDialogWindowDelegate* delegate_ = nullptr;
    QImage shadow_;
    std::optional<QPoint> dragOffset_; // the press's place in the window, while moved by hand
};

class ModernDialogManager {
public:
    ModernDialogManager();
    ~ModernDialogManager();
    ModernDialogManager(const ModernDialogManager&) = delete;
    ModernDialogManager& operator=(const ModernDialogManager&) = delete;

    // Opens `content` (the manager takes it) in a new window `width` wide (else at the content's own
    // width), or, while a window is held, only brings that one forward and drops `content`.
    void show(QWidget* content, std::optional<int> width = std::nullopt);
    // Replaces the delegate, on the held window too.
    void setDelegate(std::unique_ptr<ModernDialogWindowDelegate> delegate);
    // Closes the held window (its delegate runs first), then lets go of window and delegate.
    void close();

    ModernDialogWindow* window() const { return currentWindow_; }
    ModernDialogWindowDelegate* delegate() const { return windowDelegate_.get(); }

private:
    QPointer<ModernDialogWindow> currentWindow_;
    std::unique_ptr<ModernDialogWindowDelegate> windowDelegate_;
    bool closing_ = false;
};

} // namespace orvessa
