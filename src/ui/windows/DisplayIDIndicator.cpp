#include "DisplayIDIndicator.h"

#include "models/Localization.h"
#include "platform/foundation/Scheduler.h"
#include "platform/ui/X11Windows.h"
#include "ui/components/Typography.h"
#include "ui/windows/OverrideRedirectWindow.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>

namespace orvessa {
namespace {

class BadgeWindow final : public OverrideRedirectWindow {
public:
    // With the toasts above the open popup (1003), whose display list shows it.
    explicit BadgeWindow(DisplayID display) : OverrideRedirectWindow(1004), text_(DisplayIDIndicator::text(display)) {
        setFixedSize(DisplayIDIndicator::kWidth, DisplayIDIndicator::kHeight);
        setAttribute(Qt::WA_DeleteOnClose);
        setAccessibleName(text_);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(shape, QColor(0, 0, 0, 178));
        painter.setFont(Typography::font(14, QFont::Medium));
        painter.setPen(Qt::white);
        painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, text_);
    }

private:
    QString text_;
};

void fade(QWidget* window, double to, std::function<void()> done) {
    auto* animation = new QPropertyAnimation(window, "windowOpacity", window);
    animation->setDuration(300);
    animation->setStartValue(window->windowOpacity());
    animation->setEndValue(to);
    if (done) QObject::connect(animation, &QPropertyAnimation::finished, window, std::move(done));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

DisplayIDIndicator::DisplayIDIndicator() = default;

DisplayIDIndicator::~DisplayIDIndicator() {
    *alive_ = false;
    if (timer_) timer_->invalidate();
    delete window_.data();
}

QString DisplayIDIndicator::text(DisplayID display) {
    return QString::fromStdString(
        fillPlaceholders(localizedString("display_indicator", "Display %u"), {std::to_string(display)}));
}

QPoint DisplayIDIndicator::origin(const QRect& screen) {
    return QPoint(screen.x() + screen.width() - kWidth - kInset, screen.y() + kInset);
}

QWidget* DisplayIDIndicator::window() const { return window_.data(); }

void DisplayIDIndicator::show(DisplayID display, const QRect& screen) {
    if (timer_) timer_->invalidate();
    delete window_.data();
    auto* window = new BadgeWindow(display);
    window->setInputShape(QRegion()); // every click goes through
    window->move(origin(screen));
    const bool fades = x11::compositorActive();
    if (!fades) {
        // Without a compositor the transparent corners would show black: cut the badge out.
        QPainterPath shape;
        shape.addRoundedRect(QRectF(window->rect()), 8, 8);
        window->setMask(QRegion(shape.toFillPolygon().toPolygon()));
    }
    window->setWindowOpacity(fades ? 0 : 1);
    window_ = window;
    window->orderFront();
    if (fades) fade(window, 1.0, nullptr);
    std::weak_ptr<bool> alive = alive_;
    timer_ = Timer::scheduled(3.0, false, [this, alive](Timer&) {
        if (auto living = alive.lock(); living && *living) hide();
    });
}

void DisplayIDIndicator::hide() {
    QPointer<OverrideRedirectWindow> fading = window_;
    if (!fading) return;
    if (!x11::compositorActive()) {
        window_ = nullptr;
        fading->close();
        return;
    }
    // The fade's end closes the window it faded, never a newer badge.
    fade(fading, 0.0, [this, fading, alive = std::weak_ptr<bool>(alive_)] {
        if (!fading) return;
        if (auto living = alive.lock(); living && *living && window_ == fading) window_ = nullptr;
        fading->close();
    });
}

} // namespace orvessa
