#include "PopupWindow.h"

#include "OverrideRedirectWindow.h"
#include "platform/ui/X11Windows.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orvessa {

PopupWindow::PopupWindow() : layout_(new QVBoxLayout(this)) {
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(QStringLiteral("Orvessa"));
    layout_->setContentsMargins(0, 0, 0, 0);
    resize(300, 400);
    WindowLevels::setLevel(this, kLevel);
    // Clicks into any of its widgets bring the keyboard focus.
    qApp->installEventFilter(this);
}

PopupWindow::~PopupWindow() { WindowLevels::remove(this); }

void PopupWindow::setContent(QWidget* content) {
    if (content_) content_->deleteLater();
    content_ = content;
    layout_->addWidget(content_);
}

int PopupWindow::fittingHeight() const {
    if (!content_) return 0;
    if (content_->layout()) content_->layout()->activate();
    const int forWidth = content_->hasHeightForWidth() ? content_->heightForWidth(width()) : -1;
    return forWidth >= 0 ? forWidth : content_->sizeHint().height();
}

void PopupWindow::orderFront() {
    show();
    raise();
    WindowLevels::restack();
}

QPoint PopupWindow::placement(const QRect& icon, const QSize& popup, const QRect& screen, const QRect& available) {
    QPoint origin;
    if (icon.isEmpty()) {
        origin = QPoint(available.x() + available.width() - popup.width(), available.y());
    } else {
        const int x = icon.x() + (icon.width() - popup.width()) / 2;
        const bool lowerHalf = icon.center().y() > screen.y() + screen.height() / 2;
        origin = QPoint(x, lowerHalf ? icon.y() - popup.height() : icon.y() + icon.height());
    }
    const int maxX = available.x() + std::max(0, available.width() - popup.width());
    const int maxY = available.y() + std::max(0, available.height() - popup.height());
    return QPoint(std::clamp(origin.x(), available.x(), maxX), std::clamp(origin.y(), available.y(), maxY));
}

int PopupWindow::height(int fitting, double screenHeight) {
    return static_cast<int>(std::lround(std::min(0.95 * screenHeight, double(fitting)) + 12));
}

void PopupWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath container;
    container.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.fillPath(container, palette().color(QPalette::Window));
}

void PopupWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateShape();
}

// Without a compositor the transparent corners would show black: the window is cut to the
// container instead.
void PopupWindow::updateShape() {
    if (x11::compositorActive()) {
        clearMask();
        return;
    }
    QPainterPath container;
    container.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    setMask(QRegion(container.toFillPolygon().toPolygon()));
}

// Escape that the fields leave alone (they take the editing keys) reaches the window.
void PopupWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && escapeHandler_) {
        escapeHandler_();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool PopupWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this && !isActiveWindow())
        activateWindow();
    return false;
}

} // namespace orvessa
