#include "FrameOverlayParts.h"

#include "state/AppState.h"

#include "platform/input/InputMonitor.h"
#include "ui/dialogs/HintDialog.h"
#include "ui/dialogs/TimerDialogs.h"
#include "ui/pointers/PresenterParts.h"
#include "ui/views/FrameView.h"
#include "ui/windows/FrameOverlay.h"
#include "ui/windows/OverrideRedirectWindow.h"

#include <QGuiApplication>

namespace orvessa {

namespace {
// Raw input needs the X server; under other platforms (offscreen tests) clicks and keys stay unseen.
InputMonitor* inputMonitor() {
    return QGuiApplication::platformName() == QLatin1String("xcb") ? &InputMonitor::shared() : nullptr;
}
} // namespace

FrameOverlayParts::FrameOverlayParts(DisplayList& displays, FrameViewParts* viewParts)
    : displays_(displays), timerDialogs_(std::make_unique<SharedTimerDialogs>()),
      ownViewParts_(viewParts ? nullptr : std::make_unique<PresenterParts>(displays, inputMonitor(), timerDialogs_.get())),
      viewParts_(viewParts ? *viewParts : *ownViewParts_) {
    if (ownViewParts_) ownViewParts_->setOverlayWindow([this]() -> std::optional<WindowID> {
            if (auto number = frameOverlayWindowNumber()) return static_cast<WindowID>(*number);
            return std::nullopt;
        });
}

FrameOverlayParts::~FrameOverlayParts() = default;

void FrameOverlayParts::makeFrameOverlay(AppState& state, const FrameOverlaySettings& settings,
                                         std::optional<FrameAnnotations::DrawingState> drawings) {
    if (ownViewParts_) ownViewParts_->setAppState(&state);
    overlay_ = std::make_unique<FrameOverlay>(settings.displayID, settings.aspectRatio, settings.frameColor,
                                              settings.overlayColor, state, settings.customFrameRect, toolbarWindow_.get(),
                                              viewParts_, displays_);
    if (drawings && overlay_->frameView()) overlay_->frameView()->setDrawingState(std::move(*drawings));
    overlay_->show();
}

void FrameOverlayParts::updateFrameOverlay(const FrameOverlaySettings& settings) {
    if (overlay_)
        overlay_->update(settings.displayID, settings.aspectRatio, settings.frameColor, settings.overlayColor,
                         settings.customFrameRect);
}

void FrameOverlayParts::closeFrameOverlay() {
    if (overlay_) overlay_->close();
    overlay_.reset();
}

void FrameOverlayParts::makeToolbarWindow(AppState& state, const RectL& displayBounds, DisplayID display) {
    if (state.toolbar) toolbarWindow_ = viewParts_.makeToolbarWindow(state.toolbar, state, displayBounds, display);
}

void FrameOverlayParts::updateToolbarWindowDisplay(DisplayID display, const RectL& displayBounds) {
    if (!toolbarWindow_) return;
    toolbarWindow_->updateDisplayID(display);
    toolbarWindow_->updateDisplayBounds(displayBounds);
}

void FrameOverlayParts::showToolbarWindow(bool front) {
    if (!toolbarWindow_) return;
    if (front) toolbarWindow_->orderFront();
    else toolbarWindow_->orderOut();
}

void FrameOverlayParts::showFrameHintIfNeeded(DefaultsStore& store) { HintDialog::showIfNeeded(Hint::frame, store); }

std::optional<RectL> FrameOverlayParts::calculateFrameRect() {
    if (!overlay_ || !overlay_->frameView()) return std::nullopt;
    return overlay_->frameView()->calculateFrameRect();
}

void FrameOverlayParts::clearDrawings() {
    if (overlay_) overlay_->clearDrawings();
}

void FrameOverlayParts::resetFramePosition() {
    if (overlay_) overlay_->resetFramePosition();
}

void FrameOverlayParts::handleToolbarAction(const ToolbarAction& action) {
    if (overlay_ && overlay_->frameView()) overlay_->frameView()->handleToolbarAction(action);
}

void FrameOverlayParts::setFrameViewNeedsDisplay() {
    if (overlay_ && overlay_->frameView()) overlay_->frameView()->setNeedsDisplay();
}

std::optional<FrameAnnotations::DrawingState> FrameOverlayParts::getDrawingState() {
    if (!overlay_ || !overlay_->frameView()) return std::nullopt;
    // Half-typed text would be handed over with a step that belongs to no edit.
    overlay_->frameView()->commitTextEditing();
    return overlay_->frameView()->getDrawingState();
}

void FrameOverlayParts::closeAllToolbarMenus() {
    if (overlay_ && overlay_->frameView()) overlay_->frameView()->closeAllToolbarMenus();
}

std::optional<std::int64_t> FrameOverlayParts::frameOverlayWindowNumber() {
    if (!overlay_ || !overlay_->window()) return std::nullopt;
    return static_cast<std::int64_t>(overlay_->window()->winId());
}

} // namespace orvessa
