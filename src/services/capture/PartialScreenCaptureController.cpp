// Creation, the stored settings, and the paths that change a running capture.
#include "PartialScreenCaptureController.h"

#include "platform/capture/ScreenCaptureStream.h"
#include "platform/display/CoordinateSpaces.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/SerialQueue.h"
#include "platform/video/LanczosScaler.h"
#include "services/capture/PipWindowBase.h"

#include <cmath>

namespace orvessa {

namespace {
// Posted by the window tracker when the rectangles to blur change.
constexpr const char* visibleRectsDidUpdateNotification = "WindowTrackerVisibleRectsDidUpdate";
constexpr double previewAspectDelay = 0.25;
} // namespace

void StreamOutput::didOutputSampleBuffer(const PixelBufferRef& frame) {
    if (auto owner = controller.lock()) owner->handleSampleBuffer(frame);
}

std::shared_ptr<PartialScreenCaptureController> PartialScreenCaptureController::create(DisplayList& displays) {
    return std::shared_ptr<PartialScreenCaptureController>(new PartialScreenCaptureController(displays));
}

PartialScreenCaptureController::PartialScreenCaptureController(DisplayList& displays)
    : displays_(displays), displayID_(displays.snapshot().mainDisplayID), lastBlurRectUpdate_(Clock::now()) {
    visibleRectsObserver_ = NotificationCenter::defaultCenter().addObserver(
        visibleRectsDidUpdateNotification, nullptr, [this](const Notification& n) { onVisibleRectsDidUpdate(n); });
}

PartialScreenCaptureController::~PartialScreenCaptureController() {
    if (aspectRatioUpdateTimer_) aspectRatioUpdateTimer_->invalidate();
}

void PartialScreenCaptureController::setAppState(CaptureAppState* appState) {
    appState_ = appState;
    cameraOutputOn_ = appState_ && appState_->virtualCameraEnabled();
    updateRenderSettings();
}

void PartialScreenCaptureController::updateInsets(double insetInPixels) { insetInPixels_ = insetInPixels; }

void PartialScreenCaptureController::updateHideTitleBar(bool hideTitleBar) { hideTitleBar_ = hideTitleBar; }

void PartialScreenCaptureController::setDisplayID(DisplayID displayID) { displayID_ = displayID; }

double PartialScreenCaptureController::getCaptureScreen() const { return displays_.backingScale(displayID_); }

FrameInterval PartialScreenCaptureController::getFrameInterval() const {
    return {1, appState_ ? appState_->captureFPS() : framesPerSecondWithoutAppState};
}

RectT PartialScreenCaptureController::convertToScreenCaptureKitCoordinates(RectL rect) const {
    // A negative or unusable inset would widen the capture beyond the frame: it counts as 0.
    const double inset = std::isfinite(insetInPixels_) ? std::max(0.0, insetInPixels_) : 0.0;
    const double d = std::min({0.45 * rect.width, 0.45 * rect.height, inset});
    const RectL r(rect.x + d, rect.y + d, rect.width - 2 * d, rect.height - 2 * d);
    const auto snapshot = displays_.snapshot();
    const Display* display = snapshot.find(displayID_);
    return CoordinateSpaces::toT(r, display ? display->bounds.height : 0.0);
}

void PartialScreenCaptureController::applySourceRect(StreamConfiguration& configuration) const {
    const double scale = getCaptureScreen();
    configuration.sourceRect = convertToScreenCaptureKitCoordinates(captureRect_);
    configuration.width = CoordinateSpaces::outputPixels(configuration.sourceRect.width, scale);
    configuration.height = CoordinateSpaces::outputPixels(configuration.sourceRect.height, scale);
}

StreamConfiguration PartialScreenCaptureController::makeStreamConfiguration() const {
    StreamConfiguration configuration;
    configuration.queueDepth = 3;
    configuration.minimumFrameInterval = getFrameInterval();
    configuration.captureResolution = CaptureResolution::best;
    configuration.pixelFormat = PixelFormat::bgra;
    configuration.colorSpaceSRGB = true;
    configuration.showsCursor = captureCursor_;
    configuration.capturesAudio = false;
    configuration.clearBackground = true;
    configuration.scalesToFit = false;
    applySourceRect(configuration);
    return configuration;
}

void PartialScreenCaptureController::updateStreamConfiguration(const StreamConfiguration& configuration) {
    if (!stream_) return;
    // Queued on the stream at once, so that a burst of changes applies in order.
    stream_->updateConfiguration(configuration, [](const std::optional<std::string>& error) {
        if (error) printLine("Error updating stream configuration: " + *error);
    });
}

void PartialScreenCaptureController::updateCaptureSettings(bool captureCursor, bool captureMouseClicks) {
    captureCursor_ = captureCursor;
    captureMouseClicks_ = captureMouseClicks;
    if (!streamConfiguration_) return;
    streamConfiguration_->showsCursor = captureCursor_;
    streamConfiguration_->capturesAudio = false;
    updateStreamConfiguration(*streamConfiguration_);
}

void PartialScreenCaptureController::updateFrameRate(int framesPerSecond) {
    if (!streamConfiguration_) return;
    streamConfiguration_->minimumFrameInterval = {1, framesPerSecond};
    updateStreamConfiguration(*streamConfiguration_);
    updateRenderSettings();
}

void PartialScreenCaptureController::updateCaptureRect(RectL rect) {
    captureRect_ = rect;
    updateRenderSettings();
    scheduleContentFilterUpdate();
    if (streamConfiguration_) {
        applySourceRect(*streamConfiguration_);
        updateStreamConfiguration(*streamConfiguration_);
    }
    std::weak_ptr<PartialScreenCaptureController> weak = weak_from_this();
    MainQueue::async([weak, rect] {
        if (auto self = weak.lock()) self->applyRectToPreviewLayers(rect);
    });
    recalculateBlurRect();
    // A burst of changes resizes the preview window once, to the last rectangle.
    pendingCaptureRect_ = rect;
    if (aspectRatioUpdateTimer_) aspectRatioUpdateTimer_->invalidate();
    aspectRatioUpdateTimer_ = Timer::scheduled(previewAspectDelay, false, [weak](Timer&) {
        auto self = weak.lock();
        if (!self || !self->pendingCaptureRect_) return;
        const RectL pending = *self->pendingCaptureRect_;
        self->updatePreviewWindowAspectRatio(pending);
        self->pendingCaptureRect_.reset();
    });
}

void PartialScreenCaptureController::updateExcludedWindows(const std::set<WindowID>& windowIDs) {
    if (windowIDs == excludedWindowIDs_) return;
    excludedWindowIDs_ = windowIDs;
    scheduleContentFilterUpdate();
}

void PartialScreenCaptureController::cancelContentFilterUpdates() {
    if (contentFilterDebounceItem_) MainQueue::cancel(std::exchange(contentFilterDebounceItem_, 0));
    if (pendingContentFilterTask_) std::exchange(pendingContentFilterTask_, nullptr)->cancelled = true;
}

void PartialScreenCaptureController::scheduleContentFilterUpdate() {
    if (!stream_) return;
    cancelContentFilterUpdates();
    std::weak_ptr<PartialScreenCaptureController> weak = weak_from_this();
    contentFilterDebounceItem_ = MainQueue::after(contentFilterDebounceInterval_, [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->contentFilterDebounceItem_ = 0;
        self->startContentFilterTask();
    });
}

void PartialScreenCaptureController::updateExcludedAppsFilter() {
    cancelContentFilterUpdates();
    startContentFilterTask();
}

void PartialScreenCaptureController::startContentFilterTask() {
    auto task = std::make_shared<FilterTask>();
    pendingContentFilterTask_ = task;
    updateContentFilter(std::move(task));
}

// The preview window's picture follows the window by itself; the picture-in-picture window takes
// the rectangle's aspect.
void PartialScreenCaptureController::applyRectToPreviewLayers(RectL rect) {
    if (pipWindow_) pipWindow_->updateAspectRatio(rect.width / (rect.height <= 1 ? 1 : rect.height));
}

bool PartialScreenCaptureController::hasPipWindow() const { return pipWindow_ != nullptr; }

void PartialScreenCaptureController::updateDisplay(DisplayID displayID, RectL captureRect) {
    displayID_ = displayID;
    captureRect_ = captureRect;
    updateRenderSettings();
    hasCustomPreviewPosition_ = false;
    repositionPreviewWindowForDisplayChange();
    if (hasPipWindow()) {
        hidePipWindow();
        if (appState_ && appState_->showPipWindow()) showPipWindow();
    }
    restartStream();
}

} // namespace orvessa
