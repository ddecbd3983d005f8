#include "CameraInstaller.h"

#include "CameraDeviceList.h"
#include "SetupTrust.h"
#include "platform/camera_device/ServiceUnit.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Scheduler.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <sstream>

namespace orvessa {
namespace {
// A unit file larger than this is not ours; it is replaced.
constexpr std::uintmax_t unitFileLimit = 64 * 1024;

std::optional<std::string> readSmallFile(const std::filesystem::path& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > unitFileLimit) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

CameraSetupOutcome failed(CameraSetupFailure::Kind kind, const char* domain, int code,
                          std::vector<std::pair<std::string, std::string>> entries) {
    return {CameraSetupOutcome::Kind::failed, {kind, domain, code, std::move(entries)}};
}

CameraSetupOutcome serviceFailure(const char* step, const CommandResult& result, bool timedOut) {
    std::string reason = timedOut ? "timed out"
        : result.ending == CommandResult::Ending::failedToStart ? "cannot be started"
        : result.ending == CommandResult::Ending::crashed ? "ended by signal " + std::to_string(result.exitCode)
        : result.lastErrorLine;
    const int code = result.ending == CommandResult::Ending::exited && !timedOut ? result.exitCode : -1;
    return failed(CameraSetupFailure::Kind::serviceFailed, CameraInstaller::serviceDomain, code,
                  {{"step", step}, {"reason", std::move(reason)}});
}

struct UnitWrite {
    std::optional<CameraSetupOutcome> failure;
    bool changed = false;
};

// The helper's unit, written when its text differs from what is there.
UnitWrite writeUnitFile(const std::filesystem::path& helper, const std::filesystem::path& unitFile) {
    if (::access(helper.c_str(), X_OK) != 0 || !std::filesystem::is_regular_file(helper))
        return {failed(CameraSetupFailure::Kind::helperMissing, CameraInstaller::serviceDomain, -1,
                       {{"path", helper.string()}, {"reason", "missing"}})};
    const auto unit = cameraServiceUnit(helper);
    if (!unit)
        return {failed(CameraSetupFailure::Kind::serviceFailed, CameraInstaller::serviceDomain, -1,
                       {{"path", helper.string()}, {"reason", "cannot be written into a unit file"}})};
    if (readSmallFile(unitFile) == *unit) return {};
    std::error_code ec;
    std::filesystem::create_directories(unitFile.parent_path(), ec);
    if (const auto error = AtomicFile::write(unitFile, *unit, 0644); !error.empty())
        return {failed(CameraSetupFailure::Kind::serviceFailed, CameraInstaller::serviceDomain, -1,
                       {{"path", unitFile.string()}, {"reason", error}})};
    return {std::nullopt, true};
}

} // namespace

// Results of background work reach the main queue through it; once closed (at quit, while the
// main queue still exists) nothing more is posted.
struct CameraInstaller::Mailbox {
    std::mutex mutex;
    bool closed = false;

    void post(std::function<void()> task) {
        std::lock_guard guard(mutex);
        if (!closed) MainQueue::async(std::move(task));
    }
    void close() {
        std::lock_guard guard(mutex);
        closed = true;
    }
};

CameraInstaller::CameraInstaller(CameraSystemPaths paths, std::unique_ptr<CommandRunner> runner, Background background)
    : paths_(std::move(paths)), runner_(std::move(runner)), background_(std::move(background)),
      mailbox_(std::make_shared<Mailbox>()) {}

CameraInstaller::~CameraInstaller() { shutDown(); }

// MARK: - Jobs: one piece of service work at a time

void CameraInstaller::enqueueJob(std::function<void()> job) {
    jobs_.push_back(std::move(job));
    if (!jobRunning_) startNextJob();
}

// When idle, and at the end of each job.
void CameraInstaller::startNextJob() {
    jobRunning_ = !jobs_.empty();
    if (!jobRunning_ || isShutDown_) return;
    auto job = std::move(jobs_.front());
    jobs_.erase(jobs_.begin());
    job();
}

void CameraInstaller::runSystemctl(std::vector<std::string> arguments,
                                   std::function<void(const CommandResult&, bool timedOut)> done) {
    struct Run {
        CommandRunner::CommandId id = 0;
        std::shared_ptr<Timer> timeout;
        bool over = false;
    };
    auto run = std::make_shared<Run>();
    const auto end = [this, run, done](const CommandResult& result, bool timedOut) {
        if (run->over) return;
        run->over = true;
        if (run->timeout) run->timeout->invalidate();
        std::erase_if(systemctlCommands_, [&](const auto& command) { return command.first == run->id; });
        done(result, timedOut);
    };
    // Like the setup's programs, systemctl must be one nobody else could have swapped; one that
    // cannot be used counts as failing, as where there is no user manager.
    if (const auto problem = trustProblem(pathChain(paths_.systemctl, paths_.trustedRoot), paths_.trustedOwner)) {
        defaultLog().notice("%s cannot be used: %s", problem->path.string(), problem->reason);
        MainQueue::async([alive = std::weak_ptr<bool>(alive_), this, end] {
            if (alive.lock() && !isShutDown_) end({CommandResult::Ending::failedToStart, -1, {}}, false);
        });
        return;
    }
    arguments.insert(arguments.begin(), "--user");
    run->id = runner_->run(paths_.systemctl.string(), arguments, {}, [alive = std::weak_ptr<bool>(alive_), this, end](const CommandResult& result) {
        if (alive.lock() && !isShutDown_) end(result, false);
    });
    run->timeout = Timer::scheduled(commandTimeout, false, [alive = std::weak_ptr<bool>(alive_), this, run, end](Timer&) {
        if (!alive.lock() || isShutDown_ || run->over) return;
        runner_->kill(run->id);
        end({}, true);
    });
    systemctlCommands_.emplace_back(run->id, run->timeout);
}

// MARK: - The helper's service

void CameraInstaller::prepareHelper(std::function<void(std::optional<CameraSetupOutcome>)> done) {
    const auto generation = preparationGeneration_;
    enqueueJob([this, generation, done = std::move(done)] { preparationStep(generation, done); });
}

void CameraInstaller::cancelPreparation() { ++preparationGeneration_; }

void CameraInstaller::preparationStep(std::uint64_t generation,
                                      std::function<void(std::optional<CameraSetupOutcome>)> done) {
    // Every step ends here: the caller hears of it unless the preparation was cancelled meanwhile.
    auto finish = [this, generation, done](std::optional<CameraSetupOutcome> failure) {
        if (generation == preparationGeneration_) done(std::move(failure));
        startNextJob();
    };
    const auto cancelled = [this, generation] { return generation != preparationGeneration_; };
    if (cancelled()) return finish(std::nullopt);

    // The unit is written off the main thread (it is flushed to disk); the rest continues here.
    background_([helper = paths_.helper, unitFile = paths_.unitFile, mailbox = mailbox_, alive = std::weak_ptr<bool>(alive_),
                 this, finish, cancelled] {
        auto written = writeUnitFile(helper, unitFile);
        mailbox->post([alive, this, finish, cancelled, written = std::move(written)] {
            if (!alive.lock() || isShutDown_) return;
            if (cancelled()) return finish(std::nullopt);
            if (written.failure) return finish(written.failure);
            reloadAndStart(written.changed, finish, cancelled);
        });
    });
}

void CameraInstaller::reloadAndStart(bool changed, const std::function<void(std::optional<CameraSetupOutcome>)>& finish,
                                     const std::function<bool()>& cancelled) {
    runSystemctl({"daemon-reload"}, [this, changed, finish, cancelled](const CommandResult& reload, bool timedOut) {
        if (cancelled()) return finish(std::nullopt);
        if (timedOut || !reload.succeeded()) {
            // No user manager to run the service: the helper runs as our child, as long as we do,
            // and no unit is left to look installed.
            if (mode_ != HelperMode::child)
                defaultLog().notice("no systemd user manager; the camera helper runs as a child of Orvessa");
            mode_ = HelperMode::child;
            std::error_code ec;
            std::filesystem::remove(paths_.unitFile, ec);
            startHelperChild();
            return finish(std::nullopt);
        }
        mode_ = HelperMode::userService;
        if (helperCommand_) stopHelperChild([] {});
        runSystemctl({"enable", "--now", cameraServiceName}, [this, changed, finish, cancelled](const CommandResult& enable, bool timedOut) {
            if (cancelled()) return finish(std::nullopt);
            if (timedOut || !enable.succeeded()) return finish(serviceFailure("enable", enable, timedOut));
            if (!changed) return finish(std::nullopt);
            // The service may run the helper from its old path.
            runSystemctl({"restart", cameraServiceName}, [finish, cancelled](const CommandResult& restart, bool timedOut) {
                if (cancelled()) return finish(std::nullopt);
                if (timedOut || !restart.succeeded()) return finish(serviceFailure("restart", restart, timedOut));
                finish(std::nullopt);
            });
        });
    });
}

void CameraInstaller::removeHelper(std::function<void()> done) {
    enqueueJob([this, done = std::move(done)] {
        helperWanted_ = false;
        stopHelperChild([alive = std::weak_ptr<bool>(alive_), this, done] {
            if (!alive.lock() || isShutDown_) return;
            const auto end = [this, done] {
                done();
                startNextJob();
            };
            if (mode_ == HelperMode::child) return end(); // no service, no unit
            runSystemctl({"disable", "--now", cameraServiceName}, [this, end](const CommandResult&, bool) {
                std::error_code ec;
                std::filesystem::remove(paths_.unitFile, ec);
                runSystemctl({"daemon-reload"}, [end](const CommandResult&, bool) { end(); });
            });
        });
    });
}

// MARK: - The helper as our child

void CameraInstaller::startHelperChild() {
    helperWanted_ = true;
    if (helperCommand_) return;
    helperCommand_ = runner_->run(paths_.helper.string(), paths_.helperArguments, {.helper = true},
                                  [alive = std::weak_ptr<bool>(alive_), this](const CommandResult& result) {
                                      if (alive.lock() && !isShutDown_) helperChildEnded(result);
                                  });
}

void CameraInstaller::stopHelperChild(std::function<void()> stopped) {
    if (!helperCommand_) return stopped();
    helperStopped_.push_back(std::move(stopped));
    if (helperStopping_) return;
    helperStopping_ = true;
    const auto command = helperCommand_;
    runner_->terminate(command);
    const double grace = std::chrono::duration<double>(helperStopTimeout_).count();
    Timer::scheduled(grace, false, [alive = std::weak_ptr<bool>(alive_), this, command, grace](Timer&) {
        if (!alive.lock() || isShutDown_ || helperCommand_ != command) return;
        defaultLog().notice("the camera helper did not end within %g s of SIGTERM; killing it", grace);
        runner_->kill(command);
        helperChildEnded({CommandResult::Ending::crashed, 9, {}});
    });
}

void CameraInstaller::helperChildEnded(const CommandResult& result) {
    helperCommand_ = 0;
    if (helperStopping_) {
        helperStopping_ = false;
        for (auto& stopped : std::exchange(helperStopped_, {})) stopped();
        return;
    }
    if (!helperWanted_ || mode_ != HelperMode::child) return;
    if (result.ending == CommandResult::Ending::failedToStart) {
        defaultLog().error("the camera helper cannot be started: %s", paths_.helper.string());
        return;
    }
    // As the service would (Restart=on-failure, RestartSec=2).
    if (result.succeeded()) return;
    if (result.ending == CommandResult::Ending::crashed)
        defaultLog().notice("the camera helper ended by signal %d; starting it again in 2 s", result.exitCode);
    else
        defaultLog().notice("the camera helper ended with status %d; starting it again in 2 s", result.exitCode);
    Timer::scheduled(helperRestartDelay, false, [alive = std::weak_ptr<bool>(alive_), this](Timer&) {
        if (alive.lock() && !isShutDown_ && helperWanted_ && mode_ == HelperMode::child) startHelperChild();
    });
}

// MARK: - The device

bool CameraInstaller::helperInstalled(bool unitFileExists) const {
    return (helperCommand_ && !helperStopping_) || unitFileExists;
}

void CameraInstaller::probeDevice(std::function<void(bool present)> done) {
    background_([video4linux = paths_.video4linux, unitFile = paths_.unitFile, mailbox = mailbox_,
                 alive = std::weak_ptr<bool>(alive_), this, done = std::move(done)] {
        const bool listed = listedVideoDevice(video4linux).has_value();
        std::error_code ec;
        const bool unitFileExists = std::filesystem::exists(unitFile, ec);
        mailbox->post([alive, this, done, listed, unitFileExists] {
            if (alive.lock() && !isShutDown_) done(listed && helperInstalled(unitFileExists));
        });
    });
}

// MARK: - The administrator's setup

std::optional<CameraSetupOutcome> CameraInstaller::startSetup() {
    if (setupCommand_) return std::nullopt;
    using Kind = CameraSetupFailure::Kind;
    for (const auto& program : {paths_.pkexec, paths_.setupProgram}) {
        const auto problem = trustProblem(pathChain(program, paths_.trustedRoot), paths_.trustedOwner);
        if (!problem) continue;
        // The program itself comes first in its chain: "missing" is always the program.
        const Kind kind = problem->reason != missingReason ? Kind::setupUntrusted
                          : program == paths_.pkexec       ? Kind::pkexecMissing
                                                           : Kind::setupMissing;
        return failed(kind, setupDomain, -1, {{"path", problem->path.string()}, {"reason", problem->reason}});
    }
    setupCommand_ = runner_->run(paths_.pkexec.string(), {paths_.setupProgram.string()}, {},
                                 [alive = std::weak_ptr<bool>(alive_), this](const CommandResult& result) {
                                     if (!alive.lock() || isShutDown_) return;
                                     setupCommand_ = 0;
                                     setupEnded(result);
                                 });
    return std::nullopt;
}

void CameraInstaller::setupEnded(const CommandResult& result) {
    using Kind = CameraSetupFailure::Kind;
    std::vector<std::pair<std::string, std::string>> reason{{"reason", result.lastErrorLine}};
    switch (result.ending) {
    case CommandResult::Ending::failedToStart:
        return reportSetup(failed(Kind::pkexecMissing, setupDomain, -1,
                                  {{"path", paths_.pkexec.string()}, {"reason", "cannot be started"}}));
    case CommandResult::Ending::crashed:
        return reportSetup(failed(Kind::setupFailed, setupDomain, 128 + result.exitCode,
                                  {{"reason", "ended by signal " + std::to_string(result.exitCode)}}));
    case CommandResult::Ending::exited:
        break;
    }
    switch (result.exitCode) {
    case 0:
        return waitForDevice(int(deviceWait / deviceProbeInterval));
    case 2:
        return reportSetup({CameraSetupOutcome::Kind::rebootRequired, {}});
    case 126: // the authentication dialog was dismissed
        return reportSetup({CameraSetupOutcome::Kind::cancelled, {}});
    case 127:
        // pkexec says so when no agent is there to ask for the password (and no terminal either).
        return reportSetup(failed(result.lastErrorLine.find("No authentication agent") != std::string::npos
                                      ? Kind::noAuthenticationAgent
                                      : Kind::notAuthorised,
                                  polkitDomain, 127, std::move(reason)));
    case 3:
        return reportSetup(failed(Kind::moduleMissing, setupDomain, 3, std::move(reason)));
    case 4:
        return reportSetup(failed(Kind::moduleWithoutDevice, setupDomain, 4, std::move(reason)));
    case 6:
        return reportSetup(failed(Kind::moduleNotLoadable, setupDomain, 6, std::move(reason)));
    default:
        return reportSetup(failed(Kind::setupFailed, setupDomain, result.exitCode, std::move(reason)));
    }
}

void CameraInstaller::waitForDevice(int probesLeft) {
    probeDevice([this, probesLeft](bool present) {
        if (present) return reportSetup({CameraSetupOutcome::Kind::completed, {}});
        if (probesLeft <= 0) return reportSetup({CameraSetupOutcome::Kind::otherResult, {}});
        Timer::scheduled(deviceProbeInterval, false, [alive = std::weak_ptr<bool>(alive_), this, probesLeft](Timer&) {
            if (alive.lock() && !isShutDown_) waitForDevice(probesLeft - 1);
        });
    });
}

void CameraInstaller::reportSetup(const CameraSetupOutcome& outcome) {
    if (setupHandler_) setupHandler_(outcome);
}

// MARK: - Quitting

void CameraInstaller::shutDown() {
    if (isShutDown_) return;
    isShutDown_ = true;
    mailbox_->close();
    if (helperCommand_) runner_->stopAndWait(std::exchange(helperCommand_, 0), helperStopTimeout_);
    if (setupCommand_) runner_->letGo(std::exchange(setupCommand_, 0));
    // A call's timeout holds the call's state, which holds the timeout: invalidated, both go.
    for (const auto& [id, timeout] : std::exchange(systemctlCommands_, {})) {
        runner_->letGo(id);
        timeout->invalidate();
    }
    jobs_.clear();
}

} // namespace orvessa
