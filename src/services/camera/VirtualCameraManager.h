#pragma once
// The virtual camera's setup and health: whether the camera device "Orvessa Camera" exists and its
// helper runs, folded with the state of the application's frame server into one observable status.
// The application refuses to mirror to the camera unless the status is active.
#include "platform/foundation/Cancellable.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Published.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace orvessa {

class CameraInstaller;
struct CameraSetupOutcome;
class Timer;

// What keeps the virtual camera from working, as the user is told: each has a sentence naming the
// cause and the next step.
enum class CameraProblem {
    pkexecMissing,
    noAuthenticationAgent,
    notAuthorised,
    authenticationDismissed,
    setupMissing,
    setupUnsafe,
    moduleMissing,
    moduleNotLoadable,
    moduleWithoutDevice,
    rebootRequired,
    activationFailed,
    setupFailed,
    helperMissing,
    serviceFailed,
    frameServerFailed,
};

// A sentence the user reads: its key in the string tables and its English text.
struct CameraMessage {
    const char* key;
    const char* english;
    // In the interface language.
    std::string localized() const;
};

CameraMessage cameraMessage(CameraProblem problem);

class VirtualCameraManager : public ObservableObject {
public:
    class Status {
    public:
        enum class Kind { error, unknown, installing, waitingForApproval, active, frameServerFailed };

        static Status error(CameraProblem problem) { return Status(Kind::error, problem); }
        static Status unknown() { return Status(Kind::unknown); }
        static Status installing() { return Status(Kind::installing); }
        static Status waitingForApproval() { return Status(Kind::waitingForApproval); }
        static Status active() { return Status(Kind::active); }
        static Status frameServerFailed() { return Status(Kind::frameServerFailed, CameraProblem::frameServerFailed); }

        Kind kind() const { return kind_; }
        // What went wrong, for `error` and `frameServerFailed`.
        std::optional<CameraProblem> problem() const { return problem_; }
        // Its sentence, looked up when asked, so it follows the interface language; empty when
        // nothing went wrong.
        std::string errorText() const { return problem_ ? cameraMessage(*problem_).localized() : std::string(); }
        bool operator==(const Status&) const = default;

    private:
        explicit Status(Kind kind, std::optional<CameraProblem> problem = std::nullopt) : kind_(kind), problem_(problem) {}
        Kind kind_;
        std::optional<CameraProblem> problem_;
    };

    // Who wants the device checks to repeat: they run while any of them does.
    enum class PollingOwner { session, settingsTab, accessCard };

    static constexpr double activationTimeoutInterval = 30.0;
    static constexpr double presenceCheckInterval = 5.0;

    // Our help page's section on setting up the camera (opened where the system's settings would be).
    static constexpr const char* cameraExtensionsSettingsURL = "virtual-camera";

    // The one instance, made on first use (once the application object and the main scheduler
    // exist) and never released; when the application is about to quit it shuts down.
    static VirtualCameraManager& shared();

    // Over this machine's camera system (or the test one named by ORVESSA_TEST_CAMERA_SYSTEM), the
    // default notification centre and the application's frame writer.
    VirtualCameraManager();
    // Over `installer`; `center` brings "VirtualCameraListenerStatusDidChange"; `reopenFrameServer`
    // asks the frame writer to open its listener again.
    VirtualCameraManager(std::unique_ptr<CameraInstaller> installer, NotificationCenter& center,
                         std::function<void()> reopenFrameServer);
    ~VirtualCameraManager();
    VirtualCameraManager(const VirtualCameraManager&) = delete;
    VirtualCameraManager& operator=(const VirtualCameraManager&) = delete;

    Published<Status> status{Status::unknown(), this};
    Published<bool> isCameraDevicePresent{false, this};

    // The localised text shown while the frame server cannot listen.
    static std::string frameServerErrorMessage();

    // Main thread, all of them.
    void install();
    void deactivate();
    void startPolling(PollingOwner owner);
    void stopPolling(PollingOwner owner);
    void checkCameraDevicePresence();
    bool isPollingEnabled() const { return !pollingOwners_.empty(); }

    // For quitting: ends a helper the manager runs itself (waiting at most 2 s) and waits for
    // nothing else; afterwards nothing changes any more.
    void shutDown();

private:
    void submitActivationRequest();
    void submitFreshActivationRequest(bool interactive);
    void scheduleActivationTimeout();
    void cancelActivationTimeout();
    void startActivationSequence(bool interactive);
    void recheckDeviceForPendingRequest();
    void finishActivation(const CameraSetupOutcome& outcome);
    void deactivationFinished();
    void listenerStatusDidChange(const Notification& notification);
    void scheduleNextPresenceCheck();
    // Runs `block` unless the manager is gone or shut down by then.
    std::function<void()> whileAlive(std::function<void()> block);

    std::unique_ptr<CameraInstaller> installer_;
    std::function<void()> reopenFrameServer_;
    std::optional<std::uint64_t> activationRequest_;
    std::optional<std::uint64_t> deactivationRequest_;
    std::uint64_t lastRequest_ = 0;
    std::shared_ptr<Timer> presentCheckTimer_;
    std::shared_ptr<Timer> activationTimeout_;
    std::set<PollingOwner> pollingOwners_;
    bool hasListenerError_ = false;
    // The steps of one activation (service, device, setup); a newer sequence or a deactivation
    // makes the steps of older ones stop.
    bool sequenceActive_ = false;
    std::uint64_t sequence_ = 0;
    bool isShutDown_ = false;
    ObserverToken listenerObserver_;
    Cancellable statusLog_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace orvessa
