#include "ToastWindow.h"

#include "platform/ui/X11Windows.h"

#include "platform/foundation/Scheduler.h"
#include "ui/views/ToastView.h"

#include <QEasingCurve>
#include <QPainterPath>

#include <algorithm>

namespace orvessa {

ToastWindow::ToastWindow(const QString& message, Color backgroundColor, Color textColor)
    : OverrideRedirectWindow(kLevel), view_(new ToastView(message, backgroundColor, textColor, this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    const QSize size = view_->sizeHint();
    view_->setGeometry(QRect(QPoint(0, 0), size));
    resize(size);
    setInputShape(QRegion());
}

ToastWindow::~ToastWindow() {
    if (fade_) fade_->invalidate();
}

void ToastWindow::fadeIn() {
    const bool fades = x11::compositorActive();
    if (!fades) {
        // Without a compositor the transparent corners would show black: cut the capsule out.
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        setMask(QRegion(capsule.toFillPolygon().toPolygon()));
    }
    setWindowOpacity(fades ? 0.0 : 1.0);
    orderFront();
    if (fades) animateOpacity(1.0, {});
}

void ToastWindow::fadeOut(std::function<void()> completion) {
    auto finish = [this, completion = std::move(completion)] {
        orderOut();
        if (completion) completion();
    };
    if (!x11::compositorActive()) {
        finish();
        return;
    }
    animateOpacity(0.0, std::move(finish));
}

void ToastWindow::animateOpacity(double to, std::function<void()> completion) {
    if (fade_) fade_->invalidate();
    const double from = windowOpacity();
    const Clock::time_point start = Clock::now();
    // Steps at the display's usual rate; the destructor invalidates the timer before `this` goes.
    fade_ = Timer::scheduled(1.0 / 60, true, [this, from, to, start, completion = std::move(completion)](Timer& timer) {
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        const double progress = std::min(1.0, elapsed * 1000 / kFadeMilliseconds);
        setWindowOpacity(from + (to - from) * QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(progress));
        if (progress < 1.0) return;
        timer.invalidate();
        if (completion) completion();
    });
}

} // namespace orvessa
