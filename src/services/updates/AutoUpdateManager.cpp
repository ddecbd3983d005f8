// The version check, the download and the installation, as a state machine on the main thread.
#include "AutoUpdateManager.h"

#include "UpdateInstaller.h"

#include "platform/foundation/DefaultsStore.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/SerialQueue.h"
#include "platform/system/InstallLayout.h"
#include "platform/update/UpdateTransport.h"

#include <QCoreApplication>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <limits>

namespace orvessa {

// The checksum and signature that came with the offered version.
struct AutoUpdateManager::Offer {
    std::string sha256;
    std::string signature;
};

struct AutoUpdateManager::Answer {
    bool ok = false;
    std::string body;
    std::string error;
    bool tooLarge = false;
};

namespace {

constexpr const char* downloadName = "Orvessa-Update.tar.gz";
constexpr const char* installQueueLabel = "com.tevandel.Orvessa.update";

std::string dismissedKey(const std::string& version) { return "dismissedVersion_" + version; }

// The update site's answer as texts by name; nothing, with `why`, for any other shape.
std::optional<std::map<std::string, std::string>> decodeAnswer(const std::string& body, std::string* why) {
    const nlohmann::json object = nlohmann::json::parse(body, nullptr, false);
    if (object.is_discarded()) {
        *why = "the answer is not valid JSON";
        return std::nullopt;
    }
    if (!object.is_object()) {
        *why = "the answer is not a JSON object";
        return std::nullopt;
    }
    std::map<std::string, std::string> members;
    for (const auto& [name, value] : object.items()) {
        if (!value.is_string()) {
            *why = "the member \"" + name + "\" is not a text";
            return std::nullopt;
        }
        members.emplace(name, value.get<std::string>());
    }
    return members;
}

} // namespace

AutoUpdateManager& AutoUpdateManager::shared() {
    // Never released: it belongs to the whole run; the application's end stops its work.
    static AutoUpdateManager* const manager = [] {
        auto* made = new AutoUpdateManager(UpdateConfig::fromBuild());
        if (auto* application = QCoreApplication::instance())
            QObject::connect(application, &QCoreApplication::aboutToQuit, [made] { made->shutDown(); });
        return made;
    }();
    return *manager;
}

AutoUpdateManager::AutoUpdateManager(UpdateConfig config)
    : versionCheckURL(config.baseURL.empty() ? std::string() : config.baseURL + "/currentVersion"),
      config_(std::move(config)) {
    if (!config_.store) config_.store = &DefaultsStore::shared();
}

AutoUpdateManager::~AutoUpdateManager() { shutDown(); }

Scheduler& AutoUpdateManager::scheduler() const { return config_.scheduler ? *config_.scheduler : Scheduler::main(); }

void AutoUpdateManager::shutDown() {
    *alive_ = false;
    stopPeriodicChecks();
    if (hideTask_) scheduler().cancel(std::exchange(hideTask_, 0));
    endCheck();
    transport_.reset();
    installStop_->store(true);
    installQueue_.reset();
}

Scheduler::TaskId AutoUpdateManager::later(double seconds, std::function<void()> block) {
    auto guarded = [alive = std::weak_ptr<bool>(alive_), block = std::move(block)] {
        if (auto living = alive.lock(); living && *living) block();
    };
    if (seconds <= 0) {
        scheduler().post(std::move(guarded));
        return 0;
    }
    return scheduler().schedule(orvessa::seconds(seconds), std::move(guarded));
}

std::string AutoUpdateManager::releaseURL(const std::string& version) const {
    QUrl url(QString::fromStdString(config_.baseURL));
    url.setPath(url.path() + QStringLiteral("/download/Orvessa-") + QString::fromStdString(version) +
                QStringLiteral("-linux-x86_64.tar.gz"));
    return url.toString(QUrl::FullyEncoded).toStdString();
}

std::string AutoUpdateManager::downloadURL() const {
    if (config_.baseURL.empty()) return {};
    if (const auto& version = remoteVersion.get()) return releaseURL(*version);
    return sitePage();
}

std::string AutoUpdateManager::sitePage() const { return config_.baseURL.empty() ? std::string() : config_.baseURL + "/"; }

bool AutoUpdateManager::isBusy() const {
    using Kind = UpdateState::Kind;
    const Kind kind = updateState.get().kind;
    return installing_ || downloadTask_ || kind == Kind::downloading || kind == Kind::installing || kind == Kind::readyToInstall;
}

// MARK: - Version check

void AutoUpdateManager::startPeriodicChecks() {
    stopPeriodicChecks();
    periodicCheckTimer = Timer::scheduled(scheduler(), checkIntervalSeconds, true, [alive = std::weak_ptr<bool>(alive_), this](Timer&) {
        if (auto living = alive.lock(); living && *living) checkForUpdates(true, false, false);
    });
}

void AutoUpdateManager::stopPeriodicChecks() {
    if (periodicCheckTimer) periodicCheckTimer->invalidate();
    periodicCheckTimer.reset();
}

void AutoUpdateManager::checkForUpdates(bool showDialog, bool forceShow, bool manual) {
    if (!*alive_) return;
    // A running download or installation, or the restart it waits for, stays as it is.
    if (isBusy()) return;
    if (checking_) {
        // One check at a time: this call takes the answer of the one under way.
        checkShowDialog_ = checkShowDialog_ || showDialog;
        checkForceShow_ = checkForceShow_ || forceShow;
        isManualCheck = isManualCheck || manual;
        return;
    }
    // What a check from the settings window showed is not for the automatic checks that follow.
    if (!manual && isManualCheck && showUpdateDialog.get()) showUpdateDialog = false;
    isManualCheck = manual;
    checkShowDialog_ = showDialog;
    checkForceShow_ = forceShow;
    updateState = UpdateState::checking();
    if (versionCheckURL.empty() || !UpdateTransport::isAllowedAddress(versionCheckURL)) {
        failCheck("Invalid version check URL", UpdateState::Reason::noUpdateSite);
        return;
    }
    if (!transport_) transport_ = std::make_unique<UpdateTransport>(config_.transferTimeout);
    const std::uint64_t sequence = ++checkSequence_;
    checking_ = true;
    Scheduler* scheduler = &this->scheduler();
    auto answered = [scheduler, alive = std::weak_ptr<bool>(alive_), this, sequence](UpdateTransport::FetchResult result) {
        scheduler->post([alive, this, sequence, result = std::move(result)] {
            if (auto living = alive.lock(); !living || !*living) return;
            handleCheckAnswer(sequence, Answer{result.ok, result.body, result.error, result.tooLarge});
        });
    };
    checkTransfer_ = transport_->fetch(versionCheckURL, maxAnswerBytes, std::move(answered));
    // A site that trickles its answer would hold the check open for good: the transfer's own
    // timeout only counts silence.
    checkDeadlineTask_ = later(checkDeadline, [this, sequence] {
        checkDeadlineTask_ = 0;
        if (!checking_ || sequence != checkSequence_) return;
        if (transport_) transport_->cancel(checkTransfer_);
        endCheck();
        failCheck("Failed to check for updates: the update site did not answer within " +
                      std::to_string(int(checkDeadline)) + " seconds",
                  UpdateState::Reason::siteUnreachable);
    });
}

void AutoUpdateManager::endCheck() {
    checking_ = false;
    checkTransfer_ = 0;
    if (checkDeadlineTask_) scheduler().cancel(std::exchange(checkDeadlineTask_, 0));
}

void AutoUpdateManager::failCheck(const std::string& message, UpdateState::Reason reason) {
    updateState = UpdateState::error(message, reason);
    // The automatic checks keep the panel as it is; a check the user asked for always answers.
    if (isManualCheck) {
        printLine("Version check: " + message);
        showUpdateDialog = true;
    }
}

void AutoUpdateManager::handleCheckAnswer(std::uint64_t sequence, const Answer& answer) {
    // The answer of a check that ended by its deadline, or one that arrives once an update is
    // under way, changes nothing.
    if (!checking_ || sequence != checkSequence_) return;
    endCheck();
    if (isBusy()) return;
    using Reason = UpdateState::Reason;
    if (!answer.ok) {
        failCheck("Failed to check for updates: " + answer.error,
                  answer.tooLarge ? Reason::unreadableAnswer : Reason::siteUnreachable);
        return;
    }
    if (answer.body.empty()) {
        failCheck("No data received from version check", Reason::unreadableAnswer);
        return;
    }
    std::string why;
    const auto members = decodeAnswer(answer.body, &why);
    if (!members) {
        failCheck("Failed to parse version data: " + why, Reason::unreadableAnswer);
        return;
    }
    const auto offered = members->find("version");
    const std::optional<std::string> version = offered == members->end() ? std::nullopt : strictVersion(offered->second);
    if (!version) {
        failCheck("Invalid response format", Reason::unreadableAnswer);
        return;
    }
    auto take = [&members](const char* name) {
        const auto it = members->find(name);
        return it == members->end() ? std::string() : it->second;
    };
    offer_ = std::make_unique<Offer>(Offer{take("sha256"), take("signature")});
    remoteVersion = *version;

    bool newer = isRemoteVersionNewer(config_.runningVersion, *version);
    // Never back: `current` may already name a newer version than the one running (installed
    // while this one runs), and a site could offer an older one.
    if (const auto layout = InstallLayout::of(config_.ownPath); newer && layout) {
        if (const auto installed = installedVersion(*layout); installed && !isRemoteVersionNewer(*installed, *version)) {
            if (refusedOffer_ != *version)
                printLine("Update to " + *version + " refused: the installation already has version " + *installed);
            refusedOffer_ = *version;
            newer = false;
        }
    }
    const bool showDialog = checkShowDialog_;
    const bool forceShow = checkForceShow_;
    if (newer) {
        updateState = UpdateState::updateAvailable(*version);
        const bool dismissed = config_.store->boolForKey(dismissedKey(*version));
        if (showDialog && (forceShow || !dismissed)) showUpdateDialog = true;
        return;
    }
    updateState = UpdateState::noUpdateAvailable();
    if (showDialog && forceShow) {
        showUpdateDialog = true;
        if (hideTask_) scheduler().cancel(hideTask_);
        hideTask_ = later(upToDateHideDelay, [this] {
            hideTask_ = 0;
            if (updateState.get().is(UpdateState::Kind::noUpdateAvailable)) showUpdateDialog = false;
        });
    } else {
        showUpdateDialog = false;
    }
}

void AutoUpdateManager::dismissUpdateDialog() {
    showUpdateDialog = false;
    updateAttempts = 0;
    if (const auto& version = remoteVersion.get()) config_.store->setBool(dismissedKey(*version), true);
}

// MARK: - Download

std::optional<std::string> AutoUpdateManager::selfUpdateProblem() const {
    if (config_.publicKey.size() != 32) return "this build has no key to check releases with";
    std::string reason;
    const auto layout = InstallLayout::of(config_.ownPath, &reason);
    if (!layout) return reason;
    return layout->writeProblem();
}

void AutoUpdateManager::downloadAndInstallUpdate() {
    const UpdateState& state = updateState.get();
    const bool afterFullDisk = state.is(UpdateState::Kind::error) && state.reason == UpdateState::Reason::notEnoughSpace;
    if (!(state.is(UpdateState::Kind::updateAvailable) || afterFullDisk) || isBusy()) return;
    const std::string url = downloadURL();
    if (!remoteVersion.get() || !UpdateTransport::isAllowedAddress(url)) {
        updateState = UpdateState::error("Invalid download URL");
        return;
    }
    if (const auto problem = selfUpdateProblem()) {
        printLine("Automatic update unavailable: " + *problem);
        updateState = UpdateState::failedAfterRetry(url);
        return;
    }
    updateAttempts = 0;
    if (downloadedFileURL && downloadedVersion == *remoteVersion.get()) {
        installUpdate(*downloadedFileURL);
        return;
    }
    startDownload();
}

void AutoUpdateManager::startDownload() {
    if (!*alive_) return;
    const std::string url = downloadURL();
    if (!remoteVersion.get() || !UpdateTransport::isAllowedAddress(url)) {
        updateState = UpdateState::error("Invalid download URL");
        return;
    }
    updateState = UpdateState::downloading(0);
    // The download replaces whatever was kept in its place.
    downloadedFileURL.reset();
    const std::uint64_t generation = ++downloadGeneration_;
    const std::filesystem::path file = config_.downloadFolder / downloadName;
    if (!transport_) transport_ = std::make_unique<UpdateTransport>(config_.transferTimeout);
    Scheduler* scheduler = &this->scheduler();
    const std::weak_ptr<bool> alive = alive_;
    downloadTask_ = transport_->download(
        url, file, maxDownloadBytes,
        [scheduler, alive, this, generation](double fraction) {
            scheduler->post([alive, this, generation, fraction] {
                if (auto living = alive.lock(); !living || !*living) return;
                if (generation == downloadGeneration_ && updateState.get().is(UpdateState::Kind::downloading))
                    updateState = UpdateState::downloading(fraction);
            });
        },
        [scheduler, alive, this, generation, file](UpdateTransport::DownloadResult result) {
            scheduler->post([alive, this, generation, file, result = std::move(result)] {
                if (auto living = alive.lock(); !living || !*living) return;
                // A cancelled or replaced download: its result is nobody's.
                if (generation != downloadGeneration_) return;
                downloadTask_ = 0;
                switch (result.kind) {
                case UpdateTransport::DownloadResult::Kind::saved:
                    downloadedFileURL = file;
                    downloadedVersion = remoteVersion.get().value_or("");
                    installUpdate(file);
                    break;
                case UpdateTransport::DownloadResult::Kind::saveFailed:
                    printLine("Update download failed: " + result.error);
                    updateState = UpdateState::error("Failed to save download: " + result.error);
                    break;
                case UpdateTransport::DownloadResult::Kind::failed:
                    printLine("Update download failed: " + result.error);
                    countFailure(&AutoUpdateManager::retryDownload);
                    break;
                case UpdateTransport::DownloadResult::Kind::cancelled:
                    break;
                }
            });
        });
}

void AutoUpdateManager::countFailure(void (AutoUpdateManager::*retry)(), UpdateState::Reason refusal) {
    ++updateAttempts;
    if (updateAttempts >= maxUpdateAttempts) {
        // A refused release is no better fetched by hand: the manual download starts at the site.
        updateState = refusal == UpdateState::Reason::none ? UpdateState::failedAfterRetry(downloadURL())
                                                            : UpdateState::failedAfterRetry(sitePage(), refusal);
        return;
    }
    const std::uint64_t generation = downloadGeneration_;
    later(retryDelay, [this, generation, retry] {
        if (generation == downloadGeneration_) (this->*retry)();
    });
}

void AutoUpdateManager::retryDownload() { startDownload(); }

void AutoUpdateManager::retryInstallation() {
    if (!downloadedFileURL) {
        printLine("Downloaded file not found, re-downloading...");
        retryDownload();
        return;
    }
    installUpdate(*downloadedFileURL);
}

void AutoUpdateManager::cancelDownload() {
    if (installing_) return; // too late: the release is being installed
    if (downloadTask_ && transport_) transport_->cancel(downloadTask_);
    downloadTask_ = 0;
    ++downloadGeneration_;
    std::error_code ec;
    std::filesystem::remove(config_.downloadFolder / downloadName, ec);
    downloadedFileURL.reset();
    const auto& version = remoteVersion.get();
    updateState = version ? UpdateState::updateAvailable(*version) : UpdateState::idle();
}

// MARK: - Installation

void AutoUpdateManager::installUpdate(const std::filesystem::path& file) {
    if (installing_ || !*alive_) return;
    std::string reason;
    const auto layout = InstallLayout::of(config_.ownPath, &reason);
    const std::optional<std::string>& version = remoteVersion.get();
    updateState = UpdateState::installing();
    if (!layout || !version) {
        printLine("Update installation failed: " + (layout ? std::string("no version is offered") : reason));
        countFailure(&AutoUpdateManager::retryInstallation);
        return;
    }
    installing_ = true;
    UpdateInstallRequest request{*layout,
                                 file,
                                 *version,
                                 offer_ ? offer_->sha256 : std::string(),
                                 offer_ ? offer_->signature : std::string(),
                                 config_.publicKey,
                                 {},
                                 config_.unpackRoom ? config_.unpackRoom() : std::numeric_limits<std::uint64_t>::max(),
                                 config_.installLockWait,
                                 installStop_};
    if (!installQueue_) installQueue_ = std::make_unique<SerialQueue>(installQueueLabel);
    Scheduler* scheduler = &this->scheduler();
    installQueue_->async([scheduler, alive = std::weak_ptr<bool>(alive_), this, request = std::move(request)] {
        UpdateInstallResult result = orvessa::installUpdate(request);
        scheduler->post([alive, this, result = std::move(result)] {
            if (auto living = alive.lock(); !living || !*living) return;
            installing_ = false;
            if (result.archiveRemoved) downloadedFileURL.reset();
            if (!result.ok) printLine("Update installation failed: " + result.error);
            if (result.diskFull) {
                // Not the release's fault, and no sooner mended by a retry a second later: the
                // panel says how much room it needs, and its retry installs the kept download.
                updateState = UpdateState::notEnoughSpace("Not enough disk space to install the update", result.roomNeeded);
                return;
            }
            if (!result.ok) {
                // Another installation runs: trying again at once would only wait for it again, so the
                // panel says so and the user retries once it is done.
                if (result.busy) {
                    updateState = UpdateState::error("Update installation failed: " + result.error,
                                                     UpdateState::Reason::anotherInstall);
                    return;
                }
                countFailure(&AutoUpdateManager::retryInstallation, result.refusal);
                return;
            }
            updateState = UpdateState::readyToInstall();
            showRestartAlert();
        });
    });
}

// MARK: - Manual download and restart

bool AutoUpdateManager::openDownloadPage(const std::string& url) {
    if (!UpdateTransport::isAllowedAddress(url) || !config_.openURL) return false;
    return config_.openURL(url);
}

void AutoUpdateManager::restartApp() {
    const auto layout = InstallLayout::of(config_.ownPath);
    const std::filesystem::path program = layout ? layout->launcher() : config_.ownPath;
    std::string error = "no way to start programs";
    const pid_t waitFor = config_.pidToWaitFor ? config_.pidToWaitFor : ::getpid();
    const std::optional<std::int64_t> started =
        config_.launcher ? config_.launcher(program, {"--wait-for-pid", std::to_string(waitFor)}, &error) : std::nullopt;
    if (!started) {
        printLine("Failed to restart app: " + error);
        return;
    }
    if (config_.terminate) config_.terminate();
}

} // namespace orvessa
