// The frame overlay's lifecycle: built or rebuilt for the current settings, removed, the frame
// switched on and off, the pointers and menus switched off, and the picture-in-picture window shown
// or hidden during a run.
#include "AppState.h"
#include "SessionParts.h"

#include "platform/foundation/DefaultsStore.h"
#include "platform/foundation/Scheduler.h"
#include "services/capture/PartialScreenCaptureController.h"
#include "services/toolbar/Toolbar.h"

namespace orvessa {
namespace {
constexpr const char* kFrameHintShownKey = "FrameHintShown";
constexpr double kFrameHintDelay = 0.5;
constexpr Color kMirroringFrameColor{1, 0, 0, 1};
constexpr Color kIdleFrameColor{0, 0, 1, 1};
constexpr Color kClear{0, 0, 0, 0};
} // namespace

void AppState::createFrameOverlay() {
    if (!frameRect.get())
        if (auto stored = storedFrameRectForSelectedRatio()) frameRect = *stored;
    const DisplayID display = selectedDisplay.get();
    const RectL bounds = getDisplayBounds(display);
    const FrameOverlaySettings settings{display, getEffectiveAspectRatio(),
                                        isMirroring.get() ? kMirroringFrameColor : kIdleFrameColor,
                                        showOverlay.get() ? overlayColor.get() : kClear, frameRect.get()};
    // Annotations handed over by a removal count only for the build right after it.
    std::optional<FrameAnnotations::DrawingState> drawings = std::exchange(carriedDrawings_, std::nullopt);

    if (parts_->hasFrameOverlay()) {
        if (toolbar) toolbar->toolbarSize = size(toolbarSize.get());
        if (parts_->hasToolbarWindow()) parts_->updateToolbarWindowDisplay(display, bounds);
        parts_->updateFrameOverlay(settings);
        parts_->showToolbarWindow(showToolbar.get());
    } else {
        if (!toolbar) {
            toolbar = Toolbar::create();
            toolbar->setAppState(&toolbarAdapter_);
        }
        toolbar->toolbarSize = size(toolbarSize.get());
        if (parts_->hasToolbarWindow()) parts_->updateToolbarWindowDisplay(display, bounds);
        else parts_->makeToolbarWindow(*this, bounds, display);
        parts_->makeFrameOverlay(*this, settings, std::move(drawings));
    }

    // From now on a frame rectangle exists while an overlay does.
    if (!frameRect.get())
        if (auto rect = parts_->calculateFrameRect()) frameRect = *rect;

    if (!store_.boolForKey(kFrameHintShownKey)) {
        MainQueue::after(kFrameHintDelay, [this, alive = std::weak_ptr<bool>(alive_)] {
            if (auto living = alive.lock(); !living || !*living) return;
            if (!store_.boolForKey(kFrameHintShownKey)) parts_->showFrameHintIfNeeded(store_);
        });
    }
    if (isMirroring.get()) updateCaptureRect();
    parts_->startAutoFollowIfConditionsMet(*this);
}

void AppState::removeFrameOverlay() {
    if (parts_->hasFrameOverlay()) parts_->closeFrameOverlay();
    carriedDrawings_.reset();
    parts_->showToolbarWindow(false);
    parts_->stopAutoFollowActiveWindow(*this);
}

void AppState::removeFrameOverlayKeepingDrawings() {
    std::optional<FrameAnnotations::DrawingState> drawings = parts_->getDrawingState();
    removeFrameOverlay();
    carriedDrawings_ = std::move(drawings);
}

void AppState::toggleFrame() {
    if (showFrame.get()) createFrameOverlay();
    else if (!isMirroring.get()) removeFrameOverlay();
    saveSettings();
}

void AppState::disableDrawingAndPointers() {
    isSpotlightActive = false;
    isLaserPointerActive = false;
    isZoomPointerActive = false;
    parts_->closeAllToolbarMenus();
}

void AppState::updatePipWindowVisibility() {
    if (isMirroring.get() && captureController) captureController->setPipWindowVisible(showPipWindow.get());
    saveSettings();
}

} // namespace orvessa
