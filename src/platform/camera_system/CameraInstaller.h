#pragma once
// The camera's setup on this machine: the helper as a systemd user service (or, without a user
// manager, as our own child process), the administrator's one-time setup of the device through
// pkexec and the setup program, and whether the device "Orvessa Camera" is there. Main thread;
// the device list and the unit file are read and written by the background function, and what it
// finds comes back on the main queue.
#include "CameraSystemPaths.h"
#include "CommandRunner.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvessa {

class Timer;

struct CameraSetupFailure {
    // What failed, for the text the user sees: pkexec or the setup program missing, either of them
    // (or a folder above) not safe to run as root, no authentication agent to ask, the administrator
    // not authorised, the module missing, not loadable or loaded without our device, the setup
    // failing otherwise, the helper missing, its service not starting.
    enum class Kind {
        pkexecMissing,
        setupMissing,
        setupUntrusted,
        noAuthenticationAgent,
        notAuthorised,
        moduleMissing,
        moduleNotLoadable,
        moduleWithoutDevice,
        setupFailed,
        helperMissing,
        serviceFailed
    };
    Kind kind = Kind::setupFailed;
    std::string domain;
    int code = 0;
    std::vector<std::pair<std::string, std::string>> entries; // in order; empty values are left out when shown
};

struct CameraSetupOutcome {
    // completed: the device is there and the helper installed; rebootRequired: the module exists
    // for another installed kernel only; otherResult: the setup succeeded but no device appeared;
    // cancelled: the administrator's authentication was dismissed.
    enum class Kind { completed, rebootRequired, otherResult, cancelled, failed };
    Kind kind = Kind::completed;
    CameraSetupFailure failure; // when failed
};

class CameraInstaller {
public:
    using Background = std::function<void(std::function<void()>)>;

    inline static const char* setupDomain = "OrvessaCameraSetup";
    inline static const char* polkitDomain = "org.freedesktop.PolicyKit1";
    inline static const char* serviceDomain = "OrvessaCameraService";
    static constexpr double commandTimeout = 10.0;
    static constexpr double deviceWait = 5.0;
    static constexpr double deviceProbeInterval = 0.25;
    static constexpr double helperRestartDelay = 2.0;

    // `background` runs file work off the main thread (the global queue).
    CameraInstaller(CameraSystemPaths paths, std::unique_ptr<CommandRunner> runner, Background background);
    // As shutDown().
    ~CameraInstaller();
    // How long the helper has after SIGTERM to end before it is killed (2 s unless set).
    void setHelperStopTimeout(std::chrono::milliseconds timeout) { helperStopTimeout_ = timeout; }
    CameraInstaller(const CameraInstaller&) = delete;
    CameraInstaller& operator=(const CameraInstaller&) = delete;

    const CameraSystemPaths& paths() const { return paths_; }

    // Writes the helper's unit when its text differs, reloads the user manager, enables and starts
    // the service (restarting it when the unit changed). Without a user manager (the reload fails or
    // times out) it removes the unit again and runs the helper as our child instead. `done` gets
    // the failure, or nothing; it is not called once cancelPreparation() has run. Service work runs
    // one job at a time.
    void prepareHelper(std::function<void(std::optional<CameraSetupOutcome>)> done);
    // Preparations queued or under way stop at their next step, silently.
    void cancelPreparation();
    // Stops our helper child, then disables and stops the service, removes its unit and reloads
    // the user manager (none of that when we ran the helper ourselves). Failures are ignored.
    void removeHelper(std::function<void()> done);

    // Whether the device is listed and the helper installed (its unit is there, or it runs as our
    // child where there is no user manager). `done` runs on the main queue.
    void probeDevice(std::function<void(bool present)> done);

    bool isSetupRunning() const { return setupCommand_ != 0; }
    // Checks pkexec and the setup program and starts the setup, unless it is running. A failure
    // found before starting is returned; the setup's own outcome goes to the setup handler (after
    // a successful setup, once the device is listed or 5 s have passed).
    std::optional<CameraSetupOutcome> startSetup();
    void onSetupFinished(std::function<void(const CameraSetupOutcome&)> handler) { setupHandler_ = std::move(handler); }

    bool isHelperChildRunning() const { return helperCommand_ != 0; }

    // For quitting: ends our helper child (SIGTERM, waiting at most 2 s), lets go of a running
    // setup and of systemctl without waiting, and reports nothing afterwards.
    void shutDown();

private:
    enum class HelperMode { unknown, userService, child };
    struct Mailbox;

    void enqueueJob(std::function<void()> job);
    void startNextJob();
    void runSystemctl(std::vector<std::string> arguments,
                      std::function<void(const CommandResult&, bool timedOut)> done);
    void preparationStep(std::uint64_t generation, std::function<void(std::optional<CameraSetupOutcome>)> done);
    void reloadAndStart(bool changed, const std::function<void(std::optional<CameraSetupOutcome>)>& finish,
                        const std::function<bool()>& cancelled);
    void startHelperChild();
    void stopHelperChild(std::function<void()> stopped);
    void helperChildEnded(const CommandResult& result);
    void setupEnded(const CommandResult& result);
    void waitForDevice(int probesLeft);
    void reportSetup(const CameraSetupOutcome& outcome);
    bool helperInstalled(bool unitFileExists) const;

    CameraSystemPaths paths_;
    std::unique_ptr<CommandRunner> runner_;
    Background background_;
    HelperMode mode_ = HelperMode::unknown;

    std::vector<std::function<void()>> jobs_;
    bool jobRunning_ = false;
    std::uint64_t preparationGeneration_ = 0;
    std::vector<std::pair<CommandRunner::CommandId, std::shared_ptr<Timer>>> systemctlCommands_; // with their timeouts

    CommandRunner::CommandId helperCommand_ = 0;
    bool helperWanted_ = false;
    bool helperStopping_ = false;
    std::chrono::milliseconds helperStopTimeout_{2000};
    std::vector<std::function<void()>> helperStopped_;

    CommandRunner::CommandId setupCommand_ = 0;
    std::function<void(const CameraSetupOutcome&)> setupHandler_;

    bool isShutDown_ = false;
    std::shared_ptr<Mailbox> mailbox_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace orvessa
