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
namespace {

const char* statusName(VirtualCameraManager::Status::Kind kind) {
    using Kind = VirtualCameraManager::Status::Kind;
    switch (kind) {
    case Kind::error: return "error";
    case Kind::unknown: return "unknown";
    case Kind::installing: return "installing";
    case Kind::waitingForApproval: return "waiting for approval";
    case Kind::active: return "active";
    case Kind::frameServerFailed: return "frame server failed";
    }
    return "unknown";
}

struct Failure {
    CameraProblem problem;
    const char* summary; // English, for the log
};

// What the user is told of a failure the setup reports, and what the log says of it.
Failure failureOf(CameraSetupFailure::Kind kind) {
    using Kind = CameraSetupFailure::Kind;
    switch (kind) {
    case Kind::pkexecMissing: return {CameraProblem::pkexecMissing, "pkexec cannot be used"};
    case Kind::setupMissing: return {CameraProblem::setupMissing, "The camera setup program is missing"};
    case Kind::setupUntrusted: return {CameraProblem::setupUnsafe, "The camera setup program is not safe to run"};
    case Kind::noAuthenticationAgent: return {CameraProblem::noAuthenticationAgent, "No authentication agent is running"};
    case Kind::notAuthorised: return {CameraProblem::notAuthorised, "The camera setup was not authorised"};
    case Kind::moduleMissing: return {CameraProblem::moduleMissing, "The v4l2loopback module is not installed"};
    case Kind::moduleNotLoadable: return {CameraProblem::moduleNotLoadable, "The v4l2loopback module could not be loaded"};
    case Kind::moduleWithoutDevice:
        return {CameraProblem::moduleWithoutDevice, "v4l2loopback is loaded without the device \"Orvessa Camera\""};
    case Kind::setupFailed: return {CameraProblem::setupFailed, "The camera setup failed"};
    case Kind::helperMissing: return {CameraProblem::helperMissing, "The camera helper is missing"};
    case Kind::serviceFailed: return {CameraProblem::serviceFailed, "The camera helper's user service could not be started"};
    }
    return {CameraProblem::setupFailed, "The camera setup failed"};
}

// "<summary> (<domain> <code>) [key=value | ...]", empty values left out.
std::string technicalDetail(const char* summary, const CameraSetupFailure& failure) {
    std::string entries;
    for (const auto& [key, value] : failure.entries) {
        if (value.empty()) continue;
        if (!entries.empty()) entries += " | ";
        entries += key + "=" + value;
    }
    return std::string(summary) + " (" + failure.domain + " " + std::to_string(failure.code) + ") [" + entries + "]";
}

} // namespace

CameraMessage cameraMessage(CameraProblem problem) {
    switch (problem) {
    case CameraProblem::pkexecMissing:
        return {"virtual_camera_pkexec_missing",
                "pkexec is not installed, so the administrator's password cannot be asked for. Install the package "
                "pkexec (sudo apt-get install pkexec) and try again."};
    case CameraProblem::noAuthenticationAgent:
        return {"virtual_camera_auth_agent_missing",
                "No authentication agent is running to ask for the administrator's password. Start your desktop's "
                "polkit agent (for example lxpolkit) and try again."};
    case CameraProblem::notAuthorised:
        return {"virtual_camera_setup_not_authorised",
                "The administrator's password was not accepted. Try again with the password of an administrator (a "
                "member of the group sudo)."};
    case CameraProblem::authenticationDismissed:
        return {"virtual_camera_auth_dismissed",
                "The password dialog was closed, so the camera was not set up. Try again and enter an administrator's "
                "password."};
    case CameraProblem::setupMissing:
        return {"virtual_camera_setup_missing",
                "The camera setup program is not installed. An administrator runs install-camera-setup once, as the "
                "setup instructions describe; then try again."};
    case CameraProblem::setupUnsafe:
        return {"virtual_camera_setup_unusable",
                "The camera setup program is not safe to run: it or a folder above it does not belong to root or can "
                "be changed by others. An administrator runs install-camera-setup again."};
    case CameraProblem::moduleMissing:
        return {"virtual_camera_module_missing",
                "The v4l2loopback module is not installed for the running kernel. An administrator installs it with "
                "sudo apt-get install v4l2loopback-dkms linux-headers-$(uname -r); then try again."};
    case CameraProblem::moduleNotLoadable:
        return {"virtual_camera_module_not_loadable",
                "The v4l2loopback module is installed but could not be loaded; with Secure Boot on, it must be signed. "
                "The setup instructions show how; then try again."};
    case CameraProblem::moduleWithoutDevice:
        return {"virtual_camera_module_without_device",
                "v4l2loopback is already loaded without the device \"Orvessa Camera\". Close the programs that use a "
                "camera, have an administrator run sudo modprobe -r v4l2loopback, and try again."};
    case CameraProblem::rebootRequired:
        return {"virtual_camera_reboot_required", "The virtual camera will be activated after you restart your computer."};
    case CameraProblem::activationFailed:
        return {"virtual_camera_activation_failed",
                "The virtual camera could not be activated. Please check the setup instructions and try again."};
    case CameraProblem::setupFailed:
        return {"virtual_camera_setup_failed",
                "The camera setup failed. The log says why; the setup instructions show how an administrator sets the "
                "camera up by hand."};
    case CameraProblem::helperMissing:
        return {"virtual_camera_helper_missing",
                "The camera helper orvessa-virtual-camera is missing from Orvessa's folder. Install Orvessa again, then "
                "try again."};
    case CameraProblem::serviceFailed:
        return {"virtual_camera_service_failed",
                "The camera helper's user service could not be started. systemctl --user status "
                "orvessa-virtual-camera.service shows why; then try again."};
    case CameraProblem::frameServerFailed:
        return {"virtual_camera_frame_server_failed",
                "The virtual camera could not start its frame server because the required network port is already in "
                "use by another application. Please quit that application and try again."};
    }
    return cameraMessage(CameraProblem::setupFailed);
}

std::string CameraMessage::localized() const { return localizedString(key, english); }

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
    // Each status the camera settles on, for whoever reads the log (mirroring to the camera waits
    // for "active").
    statusLog_ = status.publisher().removeDuplicates().sink(
        [](const Status& next) { defaultLog().info("virtual camera status: %s", statusName(next.kind())); });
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

std::string VirtualCameraManager::frameServerErrorMessage() { return cameraMessage(CameraProblem::frameServerFailed).localized(); }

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
    // Every failure is shown with its cause and next step; what the log says is for whoever reads
    // it, so it stays in English.
    const auto fail = [this](CameraProblem problem, const std::string& detail) {
        defaultLog().error("Virtual camera extension activation failed: %s", detail);
        status = Status::error(problem);
    };
    switch (outcome.kind) {
    case CameraSetupOutcome::Kind::completed:
        status = hasListenerError_ ? Status::frameServerFailed() : Status::active();
        checkCameraDevicePresence();
        break;
    case CameraSetupOutcome::Kind::rebootRequired:
        fail(CameraProblem::rebootRequired, "v4l2loopback is installed for another kernel only; it loads after a restart");
        break;
    case CameraSetupOutcome::Kind::otherResult:
        fail(CameraProblem::activationFailed, "the setup succeeded but the device \"Orvessa Camera\" was not listed within 5 s");
        break;
    case CameraSetupOutcome::Kind::cancelled:
        fail(CameraProblem::authenticationDismissed, "the administrator's authentication was dismissed");
        break;
    case CameraSetupOutcome::Kind::failed: {
        const Failure failure = failureOf(outcome.failure.kind);
        fail(failure.problem, technicalDetail(failure.summary, outcome.failure));
        break;
    }
    }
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
