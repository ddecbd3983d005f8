// Mirroring runs: their start and stop, the refusal while the camera is not ready, the one-time
// rating request, and the observers that live only during a run.
#include "AlertPresenter.h"
#include "AppState.h"
#include "AppStateCaptureLink.h"
#include "SessionParts.h"

#include "camera_link/VirtualCameraFrameWriter.h"
#include "models/Localization.h"
#include "platform/foundation/DefaultsStore.h"
#include "platform/foundation/Scheduler.h"
#include "platform/system/ReviewRequest.h"
#include "services/capture/PartialScreenCaptureController.h"
#include "services/notifications/NotificationManager.h"
#include "services/session/SessionTimer.h"

#include <limits>

namespace orvessa {
namespace {
constexpr const char* kMirroringStopCountKey = "mirroringStopCount";
constexpr const char* kStoreReviewDialogShownKey = "storeReviewDialogShown";
constexpr std::int64_t kStopsBeforeReview = 3;
constexpr double kReviewDelay = 1.0;
} // namespace

void AppState::startCapture() {
    if (virtualCameraEnabled.get()) {
        auto& manager = cameraManager();
        // A port that was taken may be free now: the frame server tries again before we ask.
        if (manager.status.get().kind() == VirtualCameraManager::Status::Kind::frameServerFailed)
            VirtualCameraFrameWriter::shared().ensureReady();
        const VirtualCameraManager::Status status = manager.status.get();
        if (status.kind() != VirtualCameraManager::Status::Kind::active) {
            showVirtualCameraUnavailableDialog(status);
            return;
        }
    }
    isMirroring = true;
    startCaptureController(std::nullopt);
    framePositionObserver_ =
        center_.addObserver("FramePositionChanged", nullptr, [this](const Notification& n) { handleFramePositionChange(n); });
    captureFPSObserver_ =
        center_.addObserver("CaptureFPSChanged", nullptr, [this](const Notification& n) { handleFrameRateChange(n); });
    excludedWindowsObserver_ = center_.addObserver("WindowObserverMatchingWindowsDidChange", nullptr,
                                                   [this](const Notification& n) { handleExcludedWindowsChange(n); });
    sessionTimer.get()->start();
    createFrameOverlay();
    updateWindowTrackerState();
    updateWindowObserverState();
    NotificationManager::shared().showSuccessNotification(localizedString("mirroring_started", "Mirroring started"));
}

void AppState::startCaptureController(std::optional<RectL> captureRect) {
    captureController = services_.makeCaptureController(displays_);
    PartialScreenCaptureController& controller = *captureController;
    controller.setAppState(captureLink_.get());
    controller.updateInsets(insetInPixels.get());
    controller.updateHideTitleBar(hideTitleBar.get());
    controller.setDisplayID(selectedDisplay.get());
    const RectL rect = captureRect ? *captureRect : calculateCaptureRect();
    controller.setupCapture(rect, captureCursor.get(), captureMouseClicks.get(), blurContent.get());
    controller.showPreview();
}

void AppState::stopCapture() { stopCapture(true); }

void AppState::stopCapture(bool announce) {
    isMirroring = false;
    if (captureController) {
        captureController->stopCapture();
        // The controller lives on until its stream has stopped, and pictures already queued still
        // reach it: none of that may reach this state, which can be gone by then.
        captureController->setAppState(nullptr);
        captureController.reset();
    }
    isMirroringPaused = false;
    sessionTimer.get()->stop();
    framePositionObserver_.remove();
    captureFPSObserver_.remove();
    excludedWindowsObserver_.remove();
    parts_->stopTracking();
    parts_->stopObserving();

    if (!store_.boolForKey(kStoreReviewDialogShownKey)) {
        const std::int64_t stops = store_.integerValue(kMirroringStopCountKey).value_or(0);
        const std::int64_t counted = stops < std::numeric_limits<std::int64_t>::max() ? stops + 1 : stops;
        store_.setInteger(kMirroringStopCountKey, counted);
        if (counted == kStopsBeforeReview) {
            store_.setBool(kStoreReviewDialogShownKey, true);
            MainQueue::after(kReviewDelay, [] { showStoreReviewDialog(); });
        }
    }

    if (showFrame.get()) createFrameOverlay();
    else removeFrameOverlay();
    if (announce)
        NotificationManager::shared().showSuccessNotification(localizedString("mirroring_stopped", "Mirroring stopped"));
}

void AppState::showStoreReviewDialog() {
    MainQueue::async([] { ReviewRequest::requestReview(); });
}

void AppState::showVirtualCameraUnavailableDialog(const VirtualCameraManager::Status& status) {
    using Kind = VirtualCameraManager::Status::Kind;
    AlertContent alert;
    alert.messageText = localizedString("virtual_camera_unavailable_title", "Virtual Camera Not Available");
    bool offersSettings = true;
    switch (status.kind()) {
    case Kind::unknown:
    case Kind::active:
        alert.informativeText = localizedString(
            "virtual_camera_unavailable_message",
            "The virtual camera extension is not installed or not activated yet. Please check System Settings > "
            "General > Login Items & Extensions > By Category > Camera Extension and try again.");
        break;
    case Kind::installing:
    case Kind::waitingForApproval:
        alert.informativeText = localizedString(
            "virtual_camera_approval_required",
            "Please approve the camera extension by clicking the info button in System Settings > General > Login "
            "Items & Extensions > By Category > Camera Extension.");
        break;
    case Kind::frameServerFailed:
        alert.informativeText = VirtualCameraManager::frameServerErrorMessage();
        offersSettings = false;
        break;
    case Kind::error:
        alert.informativeText = status.errorText();
        break;
    }
    // Where nothing was set up yet, the setup itself is offered beside its instructions.
    const bool offersSetUp = status.kind() == Kind::unknown;
    if (offersSettings) alert.buttons.push_back(localizedString("open_system_settings", "Open System Settings"));
    if (offersSetUp) alert.buttons.push_back(localizedString("virtual_camera_set_up", "Set Up Virtual Camera"));
    alert.buttons.push_back(localizedString("cancel", "Cancel"));

    const int response = services_.alerts ? services_.alerts->runModal(alert) : -1;
    if (offersSettings && response == 0) services_.alerts->openHelpPage(VirtualCameraManager::cameraExtensionsSettingsURL);
    else if (offersSetUp && response == 1) cameraManager().install();
}

void AppState::handleFrameRateChange(const Notification&) {
    if (isMirroring.get() && captureController) captureController->updateFrameRate(static_cast<int>(captureFPS.get()));
}

void AppState::handleExcludedWindowsChange(const Notification&) {
    if (!isMirroring.get()) return;
    const std::set<WindowID> windows = parts_->getMatchingWindowIDs();
    if (captureController) captureController->updateExcludedWindows(windows);
}

void AppState::captureDidFail(const PartialScreenCaptureController& controller, const std::string&) {
    if (&controller != captureController.get()) return;
    // The display went away before its change was announced: the run moves to the main display,
    // and ends only when that one cannot be captured either.
    if (!displays_.snapshot().find(selectedDisplay.get())) {
        handleDisplayChange();
        if (displays_.snapshot().find(selectedDisplay.get())) return;
    }
    stopCapture(false);
    NotificationManager::shared().showErrorNotification(
        localizedString("mirroring_failed", "Mirroring stopped: the screen could not be captured"));
}

} // namespace orvessa
