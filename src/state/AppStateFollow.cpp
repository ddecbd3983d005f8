// The frame fitted to the active window of another application, once or while auto-follow runs.
#include "AppState.h"
#include "SessionParts.h"

#include "services/windows/WindowResizer.h"
#include "services/windows/WindowSnapManager.h"

#include <cmath>

namespace orvessa {

void AppState::snapFrameToActiveWindow() {
    const bool hasFrame = showFrame.get() || isMirroring.get();
    const auto result = windowSnapManager->snapToActiveWindow(selectedDisplay.get(), hasFrame);
    // No frame, no window or one on another display: nothing happens, and nothing is said.
    if (!result.isSuccess()) return;
    applyActiveWindowRect(result.rect);
}

void AppState::toggleAutoFollowActiveWindow() {
    autoFollowActiveWindow = !autoFollowActiveWindow.get();
    if (autoFollowActiveWindow.get()) startAutoFollowIfConditionsMet();
    else stopAutoFollowActiveWindow();
    saveSettings();
}

void AppState::resizeActiveWindow(SizeD size, PointD position) {
    WindowResizer::shared().resizeActiveWindow(size, position, selectedDisplay.get());
}

void AppState::startAutoFollowIfConditionsMet() {
    if (autoFollowActiveWindow.get() && (showFrame.get() || isMirroring.get())) startAutoFollowActiveWindow();
}

void AppState::stopAutoFollowActiveWindow() { windowSnapManager->stopAutoFollow(); }

void SessionParts::startAutoFollowIfConditionsMet(AppState& state) { state.startAutoFollowIfConditionsMet(); }
void SessionParts::stopAutoFollowActiveWindow(AppState& state) { state.stopAutoFollowActiveWindow(); }

void AppState::startAutoFollowActiveWindow() {
    // The state owns the manager, which drops its reports once it is gone.
    windowSnapManager->setupAutoFollow([this] { return selectedDisplay.get(); },
                                       [this](const RectL& rect) { applyActiveWindowRect(rect); });
    windowSnapManager->startAutoFollow();
}

void AppState::applyActiveWindowRect(const RectL& rect) {
    frameRect = rect;
    if (isUserCreatedRatioSelected()) {
        storeFrameRectForSelectedRatio();
    } else if (const AspectRatio* custom = AspectRatio::preset("Custom")) {
        selectedAspectRatio = *custom;
        useCustomSize = true;
        customWidth = std::to_string(static_cast<long long>(std::trunc(rect.width)));
        customHeight = std::to_string(static_cast<long long>(std::trunc(rect.height)));
    }
    // The overlay is up exactly while the frame shows or a run goes.
    if (showFrame.get() || isMirroring.get()) createFrameOverlay();
    if (isMirroring.get()) updateCaptureRect();
}

} // namespace orvessa
