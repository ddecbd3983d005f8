#pragma once
// The virtual camera's setup and health: whether the camera device "Orvessa Camera" exists and its
// helper runs, folded with the state of the application's frame server into one observable status.
// The application refuses to mirror to the camera unless the status is active.
#include "platform/foundation/Published.h"

#include <string>

namespace orvessa {

class VirtualCameraManager : public ObservableObject {
public:
    class Status {
    public:
        enum class Kind { error, unknown, installing, waitingForApproval, active, frameServerFailed };

        static Status error(std::string text) { return Status(Kind::error, std::move(text)); }
        static Status unknown() { return Status(Kind::unknown); }
        static Status installing() { return Status(Kind::installing); }
        static Status waitingForApproval() { return Status(Kind::waitingForApproval); }
        static Status active() { return Status(Kind::active); }
        static Status frameServerFailed() { return Status(Kind::frameServerFailed); }

        Kind kind() const { return kind_; }
        // The text shown for `error`; empty otherwise.
        const std::string& errorText() const { return text_; }
        bool operator==(const Status&) const = default;

    private:
        explicit Status(Kind kind, std::string text = {}) : kind_(kind), text_(std::move(text)) {}
        Kind kind_;
        std::string text_;
    };

    // Who wants the device checks to repeat: they run while any of them does.
    enum class PollingOwner { session, settingsTab, accessCard };

    // Our help page's section on setting up the camera (opened where the system's settings would be).
    static constexpr const char* cameraExtensionsSettingsURL = "virtual-camera";

    static VirtualCameraManager& shared();

    VirtualCameraManager();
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
};

} // namespace orvessa
