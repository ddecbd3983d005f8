// The frame and the capture rectangle: the default frame for the effective ratio, the live frame
// of the frame view, the frame kept per ratio while it moves, and the custom size.
#include "AppState.h"
#include "SessionParts.h"

#include "models/FrameGeometry.h"
#include "services/capture/PartialScreenCaptureController.h"

namespace orvessa {

RectL AppState::calculateCaptureRect() {
    const RectL display = getDisplayBounds(selectedDisplay.get());
    const RectL computed = defaultFrameRect(getEffectiveAspectRatio(), {display.width, display.height});
    // While a frame is visible, its live rectangle wins.
    return parts_->calculateFrameRect().value_or(computed);
}

void AppState::updateCaptureRect() {
    const auto rect = parts_->calculateFrameRect();
    if (!rect) return;
    frameRect = *rect;
    if (captureController) captureController->updateCaptureRect(*rect);
}

void AppState::handleFramePositionChange(const Notification&) {
    updateCaptureRect();
    if (!frameRect.get()) return;
    storeFrameRectForSelectedRatio();
    saveSettings();
}

// The frame as fractions of the selected display under the selected ratio; nothing is stored on a
// display without a size.
void AppState::storeFrameRectForSelectedRatio() {
    if (!frameRect.get()) return;
    const auto relative = absoluteToRelativeRect(*frameRect.get(), selectedDisplay.get());
    if (!relative) return;
    auto rects = frameRectByRatio.get();
    rects.insert_or_assign(selectedAspectRatio.get().id, *relative);
    frameRectByRatio = std::move(rects);
}

std::optional<RectL> AppState::storedFrameRectForSelectedRatio() const {
    const auto& rects = frameRectByRatio.get();
    auto entry = rects.find(selectedAspectRatio.get().id);
    if (entry == rects.end()) return std::nullopt;
    return relativeToAbsoluteRect(entry->second, selectedDisplay.get());
}

void AppState::setupFrameRectObserver() {
    // The subscription ends with the state, before the parts it calls.
    frameRectCancellable = frameRect.subscribe([this](const std::optional<RectL>& rect) {
        if (!rect) return;
        parts_->setTrackerFrameRect(*rect);
        parts_->setTrackerDisplayID(selectedDisplay.get());
        parts_->setTrackerBlurSpecificApps(blurSpecificApps.get());
        parts_->setTrackerBlurredAppBundleIdentifiers(enabledBlurredAppIdentifiers());
    });
}

void AppState::updateCustomFrameIfNeeded() {
    if (!useCustomSize.get() || !(showFrame.get() || isMirroring.get())) return;
    const auto width = parseCustomSide(customWidth.get()), height = parseCustomSide(customHeight.get());
    if (!width || !height || *width <= 0 || *height <= 0) return;
    createFrameOverlay();
    if (frameRect.get()) {
        RectL rect = *frameRect.get();
        rect.width = static_cast<double>(*width);
        rect.height = static_cast<double>(*height);
        frameRect = rect;
        createFrameOverlay();
        if (isMirroring.get()) updateCaptureRect();
    }
    saveSettings();
}

} // namespace orvessa
