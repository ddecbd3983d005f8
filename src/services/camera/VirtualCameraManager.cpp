#include "VirtualCameraManager.h"

#include "camera_link/VirtualCameraFrameWriter.h"
#include "models/Localization.h"
#include "platform/camera_system/CameraInstaller.h"
#include "platform/camera_system/QtCommandRunner.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Scheduler.h"
#include "platform/foundation/SerialQueue.h"

#include <QCoreApplication>

namespace orvessa {

VirtualCameraManager& VirtualCameraManager::shared() {
    // Never released: its timers and the helper it may run belong to the whole run.
    static VirtualCameraManager* const manager = [] {
        auto* made = new VirtualCameraManager();
        if (auto* application = QCoreApplication::instance())
            QObject::connect(application, &QCoreApplication::aboutToQuit, [made] { made->shutDown(); });
        return made;
    }();
    return *manager;
}

VirtualCameraManager::VirtualCameraManager()
    : VirtualCameraManager(
          std::make_unique<CameraInstaller>(CameraSystemPaths::fromEnvironment(helperBesideThisProgram()),
                                            std::make_unique<QtCommandRunner>(),
                                            [](std::function<void()> task) { GlobalQueue::shared().async(std::move(task)); }),
          NotificationCenter::defaultCenter(), [] { VirtualCameraFrameWriter::shared().ensureReady(); }) {}

VirtualCameraManager::VirtualCameraManager(std::unique_ptr<CameraInstaller> installer, NotificationCenter& center,
                                           std::function<void()> reopenFrameServer)
    : installer_(std::move(installer)), reopenFrameServer_(std::move(reopenFrameServer)) {
    listenerObserver_ = center.addObserver(virtualCameraListenerStatusDidChange, nullptr,
                                           [this](const Notification& notification) { listenerStatusDidChange(notification); });
    installer_->onSetupFinished([this](const CameraSetupOutcome& outcome) { finishActivation(outcome); });
    checkCameraDevicePresence();
}

VirtualCameraManager::~VirtualCameraManager() {
    listenerObserver_.remove();
    cancelActivationTimeout();
    if (presentCheckTimer_) presentCheckTimer_->invalidate();
}

std::function<void()> VirtualCameraManager::whileAlive(std::function<void()> block) {
    return [alive = std::weak_ptr<bool>(alive_), this, block = std::move(block)] {
        if (alive.lock() && !isShutDown_) block();
    };
}

std::string VirtualCameraManager::frameServerErrorMessage() {
    return localizedString("virtual_camera_frame_server_failed",
                           "The virtual camera could not start its frame server because the required network port is "
                           "already in use by another application. Please quit that application and try again.");
}

// MARK: - Activation

void VirtualCameraManager::install() {
    if (isShutDown_ || activationRequest_) return;
    submitActivationRequest();
}

void VirtualCameraManager::submitActivationRequest() {
    if (status.get().kind() != Status::Kind::active) status = Status::installing();
    submitFreshActivationRequest(true);
}

// `interactive`: the request may start the administrator's setup. Only install() may: an
// unanswered request is renewed every 30 s, and each renewal must not ask again.
void VirtualCameraManager::submitFreshActivationRequest(bool interactive) {
    activationRequest_ = ++lastRequest_;
    scheduleActivationTimeout();
    // A sequence under way (and the setup it started) answers whichever request is pending when it
    // ends; a renewal only looks whether the device has come meanwhile.
    if (sequenceActive_) recheckDeviceForPendingRequest();
    else startActivationSequence(interactive);
}

void VirtualCameraManager::scheduleActivationTimeout() {
    if (activationTimeout_) activationTimeout_->invalidate();
    activationTimeout_ = Timer::scheduled(activationTimeoutInterval, false, [fire = whileAlive([this] {
        if (!activationRequest_) return;
        activationRequest_.reset();
        activationTimeout_.reset();
        if (status.get().kind() == Status::Kind::installing) status = Status::waitingForApproval();
        submitFreshActivationRequest(false);
    })](Timer&) { fire(); });
}

void VirtualCameraManager::cancelActivationTimeout() {
    if (activationTimeout_) activationTimeout_->invalidate();
    activationTimeout_.reset();
}

void VirtualCameraManager::startActivationSequence(bool interactive) {
    sequenceActive_ = true;
    const auto sequence = ++sequence_;
    installer_->prepareHelper([this, sequence, interactive](std::optional<CameraSetupOutcome> failure) {
        if (sequence != sequence_) return;
        if (failure) return finishActivation(*failure);
        installer_->probeDevice([this, sequence, interactive](bool present) {
            if (sequence != sequence_) return;
            if (present) return finishActivation({CameraSetupOutcome::Kind::completed, {}});
            if (installer_->isSetupRunning() || !interactive) return;
            if (const auto failure = installer_->startSetup()) finishActivation(*failure);
        });
    });
}

void VirtualCameraManager::recheckDeviceForPendingRequest() {
    const auto sequence = sequence_;
    installer_->probeDevice([this, sequence](bool present) {
        if (present && sequence == sequence_) finishActivation({CameraSetupOutcome::Kind::completed, {}});
    });
}

void VirtualCameraManager::finishActivation(const CameraSetupOutcome& outcome) {
    // A setup that ends after deactivate() answers nothing.
    if (!activationRequest_) return;
    activationRequest_.reset();
    cancelActivationTimeout();
    ++sequence_;
    sequenceActive_ = false;
    switch (outcome.kind) {
    case CameraSetupOutcome::Kind::completed:
        status = hasListenerError_ ? Status::frameServerFailed() : Status::active();
        checkCameraDevicePresence();
        break;
    case CameraSetupOutcome::Kind::rebootRequired:
        status = Status::error(localizedString("virtual_camera_reboot_required",
                                               "The virtual camera will be activated after you restart your computer."));
        break;
    case CameraSetupOutcome::Kind::otherResult:
        status = Status::error(localizedString("virtual_camera_activation_failed",
                                               "The virtual camera could not be activated. Please check the setup "
                                               "instructions and try again."));
        break;
    case CameraSetupOutcome::Kind::cancelled:
        status = Status::unknown();
        break;
    case CameraSetupOutcome::Kind::failed: {
        const auto message = activationFailureMessage(outcome.failure);
        defaultLog().error("Virtual camera extension activation failed: %s", message);
        status = Status::error(message);
        break;
    }
    }
}

std::string VirtualCameraManager::activationFailureMessage(const CameraSetupFailure& failure) {
    using Kind = CameraSetupFailure::Kind;
    std::string description;
    switch (failure.kind) {
    case Kind::setupUnusable:
        description = localizedString("virtual_camera_setup_unusable", "The camera setup program cannot be used");
        break;
    case Kind::notAuthorised:
        description = localizedString("virtual_camera_setup_not_authorised", "The camera setup was not authorised");
        break;
    case Kind::moduleMissing:
        description = localizedString("virtual_camera_module_missing", "The v4l2loopback module is not installed");
        break;
    case Kind::moduleWithoutDevice:
        description = localizedString("virtual_camera_module_without_device",
                                      "v4l2loopback is loaded without the device \"Orvessa Camera\"");
        break;
    case Kind::setupFailed:
        description = localizedString("virtual_camera_setup_failed", "The camera setup failed");
        break;
    case Kind::serviceFailed:
        description = localizedString("virtual_camera_service_failed", "The camera helper's user service could not be started");
        break;
    }
    std::string entries;
    for (const auto& [key, value] : failure.entries) {
        if (value.empty()) continue;
        if (!entries.empty()) entries += " | ";
        entries += key + "=" + value;
    }
    return description + " (" + failure.domain + " " + std::to_string(failure.code) + ") [" + entries + "]";
}

// MARK: - Deactivation

void VirtualCameraManager::deactivate() {
    if (isShutDown_ || deactivationRequest_) return;
    cancelActivationTimeout();
    activationRequest_.reset();
    ++sequence_;
    sequenceActive_ = false;
    installer_->cancelPreparation();
    deactivationRequest_ = ++lastRequest_;
    installer_->removeHelper([this] { deactivationFinished(); });
}

void VirtualCameraManager::deactivationFinished() {
    deactivationRequest_.reset();
    isCameraDevicePresent = false;
    status = Status::unknown();
}

// MARK: - Device checks

void VirtualCameraManager::startPolling(PollingOwner owner) {
    if (isShutDown_) return;
    const bool wasPolling = isPollingEnabled();
    pollingOwners_.insert(owner);
    if (!wasPolling) checkCameraDevicePresence();
}

void VirtualCameraManager::stopPolling(PollingOwner owner) {
    pollingOwners_.erase(owner);
    if (isPollingEnabled() || !presentCheckTimer_) return;
    presentCheckTimer_->invalidate();
    presentCheckTimer_.reset();
}

void VirtualCameraManager::checkCameraDevicePresence() {
    if (isShutDown_) return;
    // A frame server that failed to listen tries again with every check, so the failure lasts only
    // as long as its cause.
    if (hasListenerError_ && reopenFrameServer_) reopenFrameServer_();
    installer_->probeDevice([this](bool present) {
        if (isCameraDevicePresent.get() != present) isCameraDevicePresent = present;
        const auto kind = status.get().kind();
        if (present && !hasListenerError_ &&
            (kind == Status::Kind::unknown || kind == Status::Kind::active || kind == Status::Kind::frameServerFailed))
            status = Status::active();
        scheduleNextPresenceCheck();
    });
}

void VirtualCameraManager::scheduleNextPresenceCheck() {
    if (!isPollingEnabled()) return;
    if (presentCheckTimer_) presentCheckTimer_->invalidate();
    presentCheckTimer_ = Timer::scheduled(presenceCheckInterval, false,
                                          [check = whileAlive([this] { checkCameraDevicePresence(); })](Timer&) { check(); });
}

// Any thread: the frame writer posts while it holds its lock, so everything waits for the main queue.
void VirtualCameraManager::listenerStatusDidChange(const Notification& notification) {
    const bool* ok = notification.value<bool>("ok");
    if (!ok) return;
    MainQueue::async(whileAlive([this, ok = *ok] {
        if (ok) {
            if (!hasListenerError_) return;
            hasListenerError_ = false;
            if (status.get().kind() == Status::Kind::frameServerFailed) status = Status::active();
        } else if (!hasListenerError_) {
            hasListenerError_ = true;
            status = Status::frameServerFailed();
        }
    }));
}

// MARK: - Quitting

void VirtualCameraManager::shutDown() {
    if (isShutDown_) return;
    isShutDown_ = true;
    listenerObserver_.remove();
    cancelActivationTimeout();
    if (presentCheckTimer_) presentCheckTimer_->invalidate();
    installer_->shutDown();
}

} // namespace orvessa
