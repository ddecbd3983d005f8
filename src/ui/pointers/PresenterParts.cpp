#include "PresenterParts.h"

#include "PresenterPointers.h"

#include "services/appearance/AccentColorManager.h"
#include "services/toolbar/ToolbarTimer.h"
#include "state/AppState.h"
#include "ui/dialogs/HintDialog.h"
#include "ui/windows/ToolbarWindow.h"

namespace orvessa {

PresenterParts::PresenterParts(DisplayList& displays, InputMonitor* monitor, TimerDialogs* dialogs)
    : displays_(displays), monitor_(monitor), dialogs_(dialogs) {}

std::unique_ptr<SpotlightPointer> PresenterParts::makeSpotlightPointer(std::function<void()>) {
    return std::make_unique<PaintedSpotlightPointer>();
}

std::unique_ptr<LaserPointer> PresenterParts::makeLaserPointer(std::function<void()>) {
    return std::make_unique<PaintedLaserPointer>();
}

std::unique_ptr<ZoomPointer> PresenterParts::makeZoomPointer(std::function<void()> needsDisplay, DisplayID display) {
    return std::make_unique<X11ZoomPointer>(std::move(needsDisplay), displays_, display, overlayWindow_);
}

std::unique_ptr<MouseClickPointer> PresenterParts::makeMouseClickPointer(std::function<void()> needsDisplay) {
    const DisplayID display = state_ ? state_->selectedDisplay.get() : 0;
    return std::make_unique<X11MouseClickPointer>(std::move(needsDisplay), monitor_, DisplayPointer(displays_, display),
                                                  state_ ? &state_->captureMouseClicks : nullptr);
}

std::unique_ptr<KeystrokeOverlay> PresenterParts::makeKeystrokeOverlay(std::function<void()> needsDisplay) {
    return std::make_unique<X11KeystrokeOverlay>(std::move(needsDisplay), monitor_, state_ ? &state_->showKeystrokes : nullptr,
                                                 state_ ? &state_->theme() : nullptr);
}

std::unique_ptr<FrameToolbarWindow> PresenterParts::makeToolbarWindow(std::shared_ptr<Toolbar> toolbar, AppState& state,
                                                                     const RectL& displayBounds, DisplayID display) {
    return std::make_unique<ToolbarWindow>(std::move(toolbar), state, displays_, displayBounds, display);
}

void PresenterParts::bindCountdownTimer(AppState& state, std::function<void()> onTimerTick) {
    if (!state.toolbarTimer) return;
    state.toolbarTimer->setOnTimerTick(std::move(onTimerTick));
    state.toolbarTimer->setDialogs(dialogs_);
}

void PresenterParts::drawTimerDisplay(FrameCanvas& canvas, const RectL& frame, double remaining) {
    const double interval = state_ && state_->toolbarTimer ? state_->toolbarTimer->totalSeconds() : 60;
    drawCountdownBadge(canvas, frame, remaining, interval, AccentColorManager::shared().currentNSAccentColor());
}

void PresenterParts::showToolboxHintIfNeeded(DefaultsStore& store) { HintDialog::showIfNeeded(Hint::toolbox, store); }

} // namespace orvessa
