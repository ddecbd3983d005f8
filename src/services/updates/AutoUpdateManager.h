#pragma once
// Whether a newer version exists and where an update stands: the daily and on-demand version check
// against the update site, the download of the offered release, its installation into the per-user
// installation and the restart into it. Every state change happens on the main thread; the
// transfers run on the transport's thread and the installation on "com.tevandel.Orvessa.update",
// and their results come back on the main queue. One check, one download and one installation at
// a time; a check leaves a running download or installation alone and ends within its deadline. A
// check the user started shows its outcome, a failure too; the automatic ones show only offers.
#include "UpdateConfig.h"
#include "UpdateState.h"

#include "platform/foundation/Published.h"
#include "platform/foundation/Scheduler.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace orvessa {

class SerialQueue;
class UpdateTransport;
struct InstallLayout;

class AutoUpdateManager : public ObservableObject {
public:
    // The manager of this program, over UpdateConfig::fromBuild(), made on first use.
    static AutoUpdateManager& shared();

    explicit AutoUpdateManager(UpdateConfig config);
    // As shutDown().
    ~AutoUpdateManager();
    AutoUpdateManager(const AutoUpdateManager&) = delete;
    AutoUpdateManager& operator=(const AutoUpdateManager&) = delete;

    Published<UpdateState> updateState{UpdateState{}, this};
    // The version the update site offered last, kept across later failures.
    Published<std::optional<std::string>> remoteVersion{std::nullopt, this};
    // Whether the hosts show the update panel.
    Published<bool> showUpdateDialog{false, this};
    // The argument of the latest check: the popup shows the panel only for automatic checks.
    bool isManualCheck = false;
    // <site>/currentVersion; empty without an update service.
    const std::string versionCheckURL;
    // The downloaded release waiting to be installed, and its version. Main thread only.
    std::optional<std::filesystem::path> downloadedFileURL;
    std::string downloadedVersion;
    // Failed download or installation attempts since the update button or the last dismissal.
    std::int64_t updateAttempts = 0;
    static constexpr std::int64_t maxUpdateAttempts = 2;
    std::shared_ptr<Timer> periodicCheckTimer;
    static constexpr double checkIntervalSeconds = 86400;

    static constexpr std::size_t maxAnswerBytes = 64 * 1024;
    static constexpr std::uint64_t maxDownloadBytes = std::uint64_t(1) << 30;
    static constexpr double retryDelay = 1.0;
    // How long a check may take, however slowly the answer trickles in.
    static constexpr double checkDeadline = 60.0;
    static constexpr double upToDateHideDelay = 3.0;

    // The release of the offered version, or the site's home page while none is known.
    std::string downloadURL() const;
    // The update site's home page, for a release that was refused.
    std::string sitePage() const;

    // The daily check: first one interval after the call, then every interval.
    void startPeriodicChecks();
    // Harmless when no daily check is scheduled.
    void stopPeriodicChecks();
    // One version check; its result arrives later through the published properties. During a
    // download, an installation or a waiting restart it does nothing; while a check is under way,
    // the call joins it (its answer is then shown as either caller asked).
    void checkForUpdates(bool showDialog, bool forceShow, bool isManualCheck);
    // Hides the panel and remembers the dismissal of the last offered version.
    void dismissUpdateDialog();

    // The panel's update button: downloads and installs the offered version, when one is offered;
    // also its retry once an installation found the disk full. A release kept from an earlier
    // download of that version is installed without downloading it again.
    void downloadAndInstallUpdate();
    // The panel's cancel button during a download.
    void cancelDownload();
    // The panel's "Download Manually": opens `url` in the browser when it is an https address (or
    // http on this machine). False when it was refused or nothing opened it.
    bool openDownloadPage(const std::string& url);
    // Starts the new version (it waits for this process to end) and ends this one.
    void restartApp();

    // Why this program cannot replace itself (outside the per-user installation, or no key);
    // nothing when it can.
    std::optional<std::string> selfUpdateProblem() const;

    // "1.4.0-beta2" → "1.4.0": the three leading numbers of a version text; nothing without three
    // dot-separated parts.
    static std::optional<std::string> extractBaseVersion(const std::string& version);
    // Whether `remote` is newer than the running `local` version.
    static bool isRemoteVersionNewer(const std::optional<std::string>& local, const std::optional<std::string>& remote);
    // A version as update sites must give it, three numbers of at most nine digits ("2.1.0"), in its
    // plain form; nothing for any other text.
    static std::optional<std::string> strictVersion(const std::string& text);
    // The version `current` of `layout` names, when its VERSION file holds one in the strict form.
    static std::optional<std::string> installedVersion(const InstallLayout& layout);

    const UpdateConfig& config() const { return config_; }
    // For quitting: stops the timer and the transfers, waits for a running installation, and
    // starts nothing more.
    void shutDown();

private:
    struct Offer;
    struct Answer;

    void handleCheckAnswer(std::uint64_t sequence, const Answer& answer);
    // Ends the check under way (its answer, should it still come, is dropped).
    void endCheck();
    void failCheck(const std::string& message, UpdateState::Reason reason);
    void startDownload();
    void retryDownload();
    void retryInstallation();
    void installUpdate(const std::filesystem::path& file);
    // `refusal`: why the release was refused, which the manual download then names.
    void countFailure(void (AutoUpdateManager::*retry)(), UpdateState::Reason refusal = UpdateState::Reason::none);
    void showRestartAlert();
    // Runs `block` on the main queue after `seconds` (now when 0), unless the manager is gone.
    Scheduler::TaskId later(double seconds, std::function<void()> block);
    std::string releaseURL(const std::string& version) const;
    bool isBusy() const;
    // The configured clock, else the main queue's scheduler of the moment (each test has its own).
    Scheduler& scheduler() const;

    UpdateConfig config_;
    std::unique_ptr<UpdateTransport> transport_;
    std::unique_ptr<SerialQueue> installQueue_;
    // Set when the manager shuts down: an installation waiting for another one's lock gives up.
    std::shared_ptr<std::atomic<bool>> installStop_ = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<Offer> offer_; // the checksum and signature that came with remoteVersion
    // The check under way: its number, transfer, what its callers asked for and its deadline.
    std::uint64_t checkSequence_ = 0;
    bool checking_ = false;
    std::uint64_t checkTransfer_ = 0;
    bool checkShowDialog_ = false;
    bool checkForceShow_ = false;
    Scheduler::TaskId checkDeadlineTask_ = 0;
    // The offer last refused for being older than the installed version (said once).
    std::string refusedOffer_;
    // Changes with every download started or cancelled: a result of an earlier one is dropped.
    std::uint64_t downloadGeneration_ = 0;
    std::uint64_t downloadTask_ = 0;
    bool installing_ = false;
    Scheduler::TaskId hideTask_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace orvessa
