#include "ModernDialogManager.h"

#include "ModernDialog.h"
#include "SoftBlur.h"

#include "platform/ui/X11Windows.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWindow>

namespace orvessa {
namespace {

QPainterPath cardShape(const QRectF& rect) {
    QPainterPath path;
    path.addRoundedRect(rect, ModernDialog::kCornerRadius, ModernDialog::kCornerRadius);
    return path;
}

} // namespace

int ModernDialogWindow::shadowMargin() { return SoftBlur::reach(kShadowRadius) + kShadowDrop; }

ModernDialogWindow::ModernDialogWindow(QWidget* content, int width, bool translucent)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), content_(content),
      translucent_(translucent), margin_(translucent ? shadowMargin() : 0) {
    setObjectName(QStringLiteral("modern_dialog_window"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    if (translucent_) setAttribute(Qt::WA_TranslucentBackground);
    content_->setParent(this);
    const int height = content_->hasHeightForWidth() ? content_->heightForWidth(width)
                                                     : content_->sizeHint().expandedTo(content_->minimumSize()).height();
    content_->setGeometry(margin_, margin_, width, height);
    setFixedSize(width + 2 * margin_, height + 2 * margin_);
    if (!translucent_) setMask(QRegion(cardShape(QRectF(cardRect())).toFillPolygon().toPolygon()));
}

QRect ModernDialogWindow::cardRect() const { return QRect(margin_, margin_, width() - 2 * margin_, height() - 2 * margin_); }

void ModernDialogWindow::centreCardAt(const QPoint& centre) {
    const QRect card = cardRect();
    move(centre.x() - card.width() / 2 - margin_, centre.y() - card.height() / 2 - margin_);
}

void ModernDialogWindow::paintEvent(QPaintEvent*) {
    if (!translucent_) return;
    if (shadow_.isNull()) {
        const QRectF card(QPointF(0, 0), QSizeF(cardRect().size()));
        shadow_ = SoftBlur::blurredShape(cardShape(card), QColor(0, 0, 0, 90), kShadowRadius).image;
    }
    QPainter painter(this);
    const int reach = SoftBlur::reach(kShadowRadius);
    painter.drawImage(QPoint(margin_ - reach, margin_ - reach + kShadowDrop), shadow_);
}

void ModernDialogWindow::closeEvent(QCloseEvent* event) {
    if (delegate_) delegate_->windowWillClose();
    event->accept();
}

void ModernDialogWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    event->accept();
    // The window manager moves it where it can; by hand otherwise.
    if (windowHandle() && windowHandle()->startSystemMove()) return;
    dragOffset_ = event->globalPosition().toPoint() - pos();
}

void ModernDialogWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!dragOffset_) return QWidget::mouseMoveEvent(event);
    move(event->globalPosition().toPoint() - *dragOffset_);
}

void ModernDialogWindow::mouseReleaseEvent(QMouseEvent* event) {
    dragOffset_.reset();
    QWidget::mouseReleaseEvent(event);
}

ModernDialogManager::ModernDialogManager() = default;

ModernDialogManager::~ModernDialogManager() {
    // Managers of whole runs end after the application object, when no widget may be touched.
    if (currentWindow_ && QCoreApplication::instance()) {
        currentWindow_->setDelegate(nullptr);
        delete currentWindow_.data();
    }
}

void ModernDialogManager::show(QWidget* content, std::optional<int> width) {
    if (currentWindow_) {
        delete content; // the window keeps what it was built with
        currentWindow_->show();
        currentWindow_->raise();
        return;
    }
    if (!content) return;
    const int shownWidth = width.value_or(content->sizeHint().width());
    auto* window = new ModernDialogWindow(content, shownWidth, x11::compositorActive());
    window->setDelegate(windowDelegate_.get());
    if (QScreen* screen = QGuiApplication::primaryScreen()) window->centreCardAt(screen->availableGeometry().center());
    window->show();
    window->raise();
    currentWindow_ = window;
}

void ModernDialogManager::setDelegate(std::unique_ptr<ModernDialogWindowDelegate> delegate) {
    windowDelegate_ = std::move(delegate);
    if (currentWindow_) currentWindow_->setDelegate(windowDelegate_.get());
}

void ModernDialogManager::close() {
    if (closing_) return;
    closing_ = true;
    if (ModernDialogWindow* window = currentWindow_.data()) {
        window->close();
        window->setDelegate(nullptr);
        // It may be closing from one of its own buttons.
        window->deleteLater();
    }
    currentWindow_ = nullptr;
    windowDelegate_.reset();
    closing_ = false;
}

} // namespace orvessa
