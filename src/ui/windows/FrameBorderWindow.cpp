#include "FrameBorderWindow.h"

#include "state/AppState.h"
#include "ui/views/FrameBorderView.h"
#include "ui/views/FrameView.h"

namespace orvessa {

FrameBorderWindow::FrameBorderWindow(Color frameColor, AppState& appState, RectL displayBounds, DisplayID displayID,
                                     AspectRatio targetAspectRatio, FrameView* frameView)
    : OverrideRedirectWindow(kLevel), view_(new FrameBorderView(frameColor, appState, displayBounds, std::move(targetAspectRatio),
                                                                frameView, this)),
      displayBounds_(displayBounds), displayID_(displayID) {
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, static_cast<int>(displayBounds.width), static_cast<int>(displayBounds.height));
    interactivityObserver_ = appState.notificationCenter().addObserver(
        FrameView::frameInteractivityChanged, nullptr, [this](const Notification& n) { handleInteractivityChange(n); });
}

FrameBorderWindow::~FrameBorderWindow() = default;

void FrameBorderWindow::handleInteractivityChange(const Notification& notification) {
    if (notification.value<bool>("object")) applyInputShape();
}

void FrameBorderWindow::updateFrameRect(const RectL& rect) {
    frameRect_ = rect;
    view_->updateFrameRect(rect);
    applyInputShape();
}

void FrameBorderWindow::applyInputShape() { setInputShape(view_->inputRegion()); }

} // namespace orvessa
