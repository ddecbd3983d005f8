#include "WindowManager.h"

#include "platform/ui/EditingShortcuts.h"
#include "platform/ui/X11Windows.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace orvessa {
namespace {

constexpr double kPadding = 24;

// The picture fitted into its size, rounded, with a soft shadow, padded on every side.
class IntroImagePreviewView final : public QWidget {
public:
    IntroImagePreviewView(QImage image, QSizeF shown) : image_(std::move(image)), shown_(shown) {
        setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_DeleteOnClose);
        resize(QSizeF(shown.width() + 2 * kPadding, shown.height() + 2 * kPadding).toSize());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF frame(kPadding, kPadding, shown_.width(), shown_.height());
        QPainterPath rounded;
        rounded.addRoundedRect(frame, 12, 12);
        // A shadow of black at 20 %, spread about 12 below and around.
        for (int step = 12; step > 0; step -= 2) {
            QPainterPath shadow;
            shadow.addRoundedRect(frame.adjusted(-step / 2.0, -step / 2.0 + 6, step / 2.0, step / 2.0 + 6), 12 + step / 2.0,
                                  12 + step / 2.0);
            painter.fillPath(shadow, QColor(0, 0, 0, 51 / 6));
        }
        painter.setClipPath(rounded);
        const QSizeF fitted = QSizeF(image_.size()).scaled(frame.size(), Qt::KeepAspectRatio);
        const QRectF target(frame.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
        painter.drawImage(target, image_);
    }

private:
    QImage image_;
    QSizeF shown_;
};

} // namespace

WindowManager& WindowManager::shared() {
    static WindowManager manager;
    return manager;
}

WindowManager::~WindowManager() {
    // The shared registry ends after the application object, when no widget may be touched.
    if (!QCoreApplication::instance()) return;
    for (auto& [identifier, window] : windows_) delete window.data();
    delete activePopover_.data();
}

void WindowManager::showWindow(const std::string& identifier, const Factory& create) {
    auto it = windows_.find(identifier);
    if (it != windows_.end() && !it->second) it = windows_.erase(it); // destroyed behind our back
    if (it != windows_.end() && it->second->isVisible()) {
        x11::activate(it->second);
        return;
    }
    if (it == windows_.end()) {
        QWidget* window = create();
        it = windows_.emplace(identifier, window).first;
    }
    it->second->show();
    x11::activate(it->second);
}

void WindowManager::closeWindow(const std::string& identifier) {
    if (auto it = windows_.find(identifier); it != windows_.end()) {
        QPointer<QWidget> window = it->second;
        windows_.erase(it);
        if (window) {
            window->close();
            // It may be closing from one of its own buttons.
            if (window) window->deleteLater();
        }
    }
    eventMonitors_.erase(identifier);
}

void WindowManager::closeAllWindows() {
    auto windows = std::move(windows_);
    windows_.clear();
    for (auto& [identifier, window] : windows) {
        if (!window) continue;
        window->close();
        delete window.data();
    }
    eventMonitors_.clear();
}

void WindowManager::registerEventMonitor(const std::string& identifier, Cancellable monitor) {
    eventMonitors_[identifier] = std::move(monitor);
}

QWidget* WindowManager::window(const std::string& identifier) const {
    auto it = windows_.find(identifier);
    return it == windows_.end() ? nullptr : it->second.data();
}

QSizeF WindowManager::introImagePreviewSize(const QSizeF& image, const QRectF& visibleFrame) {
    if (image.width() <= 0 || image.height() <= 0) return {};
    const double maxWidth = std::min(visibleFrame.width() * 0.85, 1200.0) - 48;
    const double width = std::min(image.width() * 1.5, maxWidth);
    return QSizeF(width, image.height() / image.width() * width);
}

void WindowManager::showIntroImagePreviewPopover(const QRect& rect, QWidget* view) {
    if (activePopover_) activePopover_->close();
    activePopover_ = nullptr;
    const QImage image(QString::fromLatin1(kIntroImagePath));
    if (image.isNull()) return;

    QScreen* screen = view && view->screen() ? view->screen() : QGuiApplication::primaryScreen();
    const QRectF visibleFrame = screen ? QRectF(screen->availableGeometry()) : QRectF(0, 0, 1280, 800);
    const QSizeF shown = introImagePreviewSize(QSizeF(image.size()), visibleFrame);
    auto* popover = new IntroImagePreviewView(image, shown);
    activePopover_ = popover;
    // Above the anchor, centred on it, kept on the screen.
    const QRect anchor = view ? QRect(view->mapToGlobal(rect.topLeft()), rect.size()) : rect;
    QPoint origin(anchor.center().x() - popover->width() / 2, anchor.top() - popover->height());
    if (origin.y() < visibleFrame.top()) origin.setY(anchor.bottom());
    // Room neither above nor below: as far down as the screen lets it be.
    if (origin.y() + popover->height() > visibleFrame.bottom())
        origin.setY(std::max(int(visibleFrame.top()), int(visibleFrame.bottom()) - popover->height()));
    origin.setX(std::clamp(origin.x(), int(visibleFrame.left()), std::max(int(visibleFrame.left()), int(visibleFrame.right()) - popover->width())));
    popover->move(origin);
    popover->show();
}

void setupWindowKeyboardShortcuts(QWidget* window) { EditingShortcuts::keep(window); }

} // namespace orvessa
