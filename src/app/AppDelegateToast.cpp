// The toasts: the toast state's four values observed together, one window for each shown value.
#include "AppDelegate.h"

#include "services/notifications/NotificationManager.h"
#include "ui/windows/DisplayScreens.h"
#include "ui/windows/ToastWindow.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <tuple>

namespace orvessa {
namespace {

struct ToastTuple {
    bool show = false;
    std::string message;
    Color background, text;
};

} // namespace

void AppDelegate::setupToastObserver() {
    NotificationManager& manager = *env_.notifications;
    // The latest of the four values, emitted whenever one is set once all have been delivered (a
    // value is delivered before the manager stores it, so the one being set comes as an argument).
    struct Latest {
        std::optional<bool> show;
        std::optional<std::string> message;
        std::optional<Color> background, text;
        std::optional<bool> previousShow; // of the tuple before
        bool started = false;
    };
    auto latest = std::make_shared<Latest>();
    auto deliver = [this, latest] {
        if (!latest->show || !latest->message || !latest->background || !latest->text) return;
        const ToastTuple tuple{*latest->show, *latest->message, *latest->background, *latest->text};
        const bool dropped = latest->previousShow && !*latest->previousShow && !tuple.show;
        latest->previousShow = tuple.show;
        if (dropped) return;
        if (tuple.show) {
            showToast(tuple.message, tuple.background, tuple.text);
            after(3.0, [this, message = tuple.message] {
                NotificationManager& manager = *env_.notifications;
                if (manager.toastMessage.get() == message && manager.showToast.get()) manager.showToast = false;
            });
        } else {
            hideToast();
        }
    };
    manager.showToast.subscribe([latest, deliver](bool value) {
        latest->show = value;
        deliver();
    }).store(cancellables_);
    manager.toastMessage.subscribe([latest, deliver](const std::string& value) {
        latest->message = value;
        deliver();
    }).store(cancellables_);
    manager.toastBackgroundColor.subscribe([latest, deliver](const Color& value) {
        latest->background = value;
        deliver();
    }).store(cancellables_);
    manager.toastTextColor.subscribe([latest, deliver](const Color& value) {
        latest->text = value;
        deliver();
    }).store(cancellables_);
}

void AppDelegate::showToast(const std::string& message, Color backgroundColor, Color textColor) {
    hideToast();
    auto* window = new ToastWindow(QString::fromStdString(message), backgroundColor, textColor);
    toastWindows_.erase(std::remove(toastWindows_.begin(), toastWindows_.end(), nullptr), toastWindows_.end());
    toastWindows_.emplace_back(window);
    std::optional<QRect> screen;
    if (appState_) screen = getScreenForDisplay(appState_->selectedDisplay.get());
    if (!screen)
        if (QScreen* primary = QGuiApplication::primaryScreen()) screen = primary->geometry();
    if (screen) window->move(toastOrigin(*screen, window->size()));
    toastWindow_ = window;
    window->fadeIn();
}

void AppDelegate::hideToast() {
    ToastWindow* window = toastWindow_;
    if (!window) return;
    QPointer<ToastWindow> fading = window;
    window->fadeOut([this, fading] {
        if (!fading) return;
        if (toastWindow_ == fading) toastWindow_ = nullptr;
        fading->deleteLater();
    });
}

ToastWindow* AppDelegate::toastWindow() const { return toastWindow_.data(); }

std::optional<QRect> AppDelegate::getScreenForDisplay(DisplayID displayID) const {
    if (!env_.displays) return std::nullopt;
    return screenGeometry(env_.displays->snapshot(), displayID);
}

QPoint AppDelegate::toastOrigin(const QRect& screen, const QSize& toast) {
    const int x = screen.x() + static_cast<int>((screen.width() - toast.width()) * 0.5);
    return QPoint(x, screen.y() + screen.height() - 220 - toast.height());
}

} // namespace orvessa
