// The popup under the tray icon: built once, placed, shown and hidden, closed by clicks elsewhere.
#include "AppDelegate.h"
#include "AppSessionActions.h"

#include "models/Localization.h"
#include "platform/input/EscapeKey.h"
#include "platform/input/InputMonitor.h"
#include "platform/ui/EditingShortcuts.h"
#include "platform/ui/X11Windows.h"
#include "services/appearance/AccentColorManager.h"
#include "services/permissions/PermissionManager.h"
#include "ui/views/MenuBarView.h"
#include "ui/windows/PopupWindow.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QSystemTrayIcon>

#include <algorithm>

namespace orvessa {

void AppDelegate::createMenuWindow() {
    menuWindow_ = std::make_unique<PopupWindow>();
    QWidget* content = nullptr;
    if (env_.makeMenuBarView) {
        content = env_.makeMenuBarView(*appState_);
    } else {
        content = new MenuBarView(*appState_, MenuBarView::Services{*sessionActions_, appState_->theme(),
                                                                     AccentColorManager::shared(), localization(),
                                                                     *env_.services.permissions});
    }
    menuWindow_->setContent(content);
    menuWindow_->setEscapeHandler([this] { hideMenuWindow(); });
    menuWindow_->resize(std::max(menuWindow_->width(), content->sizeHint().width()), menuWindow_->QWidget::height());
    setupKeyboardShortcuts(menuWindow_.get());
}

void AppDelegate::updateMenuWindowHeight() {
    if (!menuWindow_) return;
    double screenHeight = 800;
    if (QScreen* screen = QGuiApplication::screenAt(QCursor::pos())) screenHeight = screen->geometry().height();
    else if (QScreen* primary = QGuiApplication::primaryScreen()) screenHeight = primary->geometry().height();
    const int height = PopupWindow::height(menuWindow_->fittingHeight(), screenHeight);
    const QRect frame = menuWindow_->geometry();
    menuWindow_->setGeometry(frame.x(), frame.y(), frame.width(), height); // the top edge stays
}

void AppDelegate::setupKeyboardShortcuts(QWidget* window) {
    keyboardShortcutMonitor_ = EditingShortcuts::install(window);
}

void AppDelegate::toggleMenuWindow() {
    if (!menuWindow_) return;
    if (!menuWindow_->isVisible()) showMenuWindow();
    else hideMenuWindow();
}

void AppDelegate::showMenuWindow() {
    if (!menuWindow_ || !statusItem_) return;
    updateMenuWindowHeight();
    const QRect icon = statusItem_->geometry();
    QScreen* screen = icon.isEmpty() ? QGuiApplication::screenAt(QCursor::pos()) : QGuiApplication::screenAt(icon.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen)
        menuWindow_->move(PopupWindow::placement(icon, menuWindow_->size(), screen->geometry(), screen->availableGeometry()));
    menuWindow_->orderFront();
    startEventMonitor();
    // Escape closes it wherever the keyboard focus is, as it closes a menu; a dialog of ours that
    // has the focus gets its Escape.
    if (!escapeKey_)
        escapeKey_ = std::make_unique<EscapeKey>([this] { async([this] { hideMenuWindow(); }); },
                                                 [] { return QApplication::activeModalWidget() != nullptr; });
}

void AppDelegate::hideMenuWindow() {
    if (!menuWindow_) return;
    menuWindow_->orderOut();
    stopEventMonitor();
    escapeKey_.reset();
}

void AppDelegate::startEventMonitor() {
    if (!eventMonitorCreated_ || eventMonitor_.isActive()) return;
    InputMonitor* monitor = env_.inputMonitor;
    if (!monitor && x11::connection()) monitor = &InputMonitor::shared();
    if (!monitor) return;
    eventMonitor_ = monitor->onButtonPress([this](const RawButtonPress& press) { handleOutsideClick(press); });
}

void AppDelegate::stopEventMonitor() { eventMonitor_.cancel(); }

bool AppDelegate::isOwnRootChild(std::uint32_t window) const { return x11::isOwnRootChild(window); }

void AppDelegate::handleOutsideClick(const RawButtonPress& press) {
    if (!menuWindow_ || !menuWindow_->isVisible()) return;
    // Like a monitor of other programs' events: clicks in our own windows are not seen.
    if (isOwnRootChild(press.rootChild)) return;
    const double ratio = menuWindow_->devicePixelRatioF();
    const QPoint position(qRound(press.rootX / ratio), qRound(press.rootY / ratio));
    if (statusItem_ && statusItem_->geometry().contains(position)) return; // the icon's own click toggles
    if (menuWindow_->frameGeometry().contains(position)) return;
    hiddenByOutsideClick_ = Clock::now();
    hideMenuWindow();
}

} // namespace orvessa
