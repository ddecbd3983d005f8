#include "SettingsWindow.h"

#include "SettingsView.h"

#include "models/Localization.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace orvessa {

SettingsWindow::SettingsWindow(AppState& appState, SettingsServices services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                          Qt::CustomizeWindowHint),
      view_(new SettingsView(appState, std::move(services), this)) {
    setObjectName(QStringLiteral("settings_window"));
    // Set once: later language changes relabel the content, not the title.
    setWindowTitle(QString::fromStdString(localizedString("settings", "Settings")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    fitToScreen();
}

QRect SettingsWindow::fittedGeometry(const QRect& available, const QMargins& frame) {
    const int width = SettingsView::kWidth;
    const int room = available.height() - frame.top() - frame.bottom();
    const int height = std::max(1, std::min(SettingsView::kHeight, room));
    const QSize outer(width + frame.left() + frame.right(), height + frame.top() + frame.bottom());
    const int x = available.left() + (available.width() - outer.width()) / 2;
    const int y = available.top() + std::max(0, (available.height() - outer.height()) / 2);
    return QRect(QPoint(x + frame.left(), y + frame.top()), QSize(width, height));
}

void SettingsWindow::fitToScreen() {
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    fittedFrame_ = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QRect client = fittedGeometry(screen->availableGeometry(), fittedFrame_);
    setFixedSize(client.size());
    view_->setFixedHeight(client.height());
    // Qt places a window by its frame.
    move(client.topLeft() - QPoint(fittedFrame_.left(), fittedFrame_.top()));
}

void SettingsWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shownBefore_) return;
    shownBefore_ = true;
    // The window manager tells the frame's size only once it manages the window: fit again when
    // the window first shows on screen. Later showings keep the place the user left it at.
    if (QWindow* handle = windowHandle()) {
        handle->installEventFilter(this);
        awaitingExpose_ = true;
    }
}

bool SettingsWindow::eventFilter(QObject* watched, QEvent* event) {
    if (awaitingExpose_ && watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed()) {
        awaitingExpose_ = false;
        if (windowHandle()->frameMargins() != fittedFrame_) fitToScreen();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace orvessa
