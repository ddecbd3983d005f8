#pragma once
// Everything the update manager takes from outside: the update site, the key that signs releases,
// where the running program lies, the clock, and how it starts the new program, opens a web page,
// stores the dismissed versions and ends this one. The build gives the defaults; tests give their
// own.
#include "platform/system/InstallLayout.h"
#include "platform/update/UpdateTransport.h"

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvessa {

class DefaultsStore;
class Scheduler;

struct UpdateConfig {
    // The update site without a trailing slash ("https://example.org/orvessa"); empty when this
    // build has no update service.
    std::string baseURL;
    // The raw 32-byte Ed25519 key that signs releases; empty when this build cannot install updates.
    std::vector<std::uint8_t> publicKey;
    // The running program's real path (realpath of /proc/self/exe).
    std::filesystem::path ownPath;
    // The version of the running program.
    std::string runningVersion;
    // Where downloads are kept while they wait to be installed (a private folder).
    std::filesystem::path downloadFolder;
    // The main-thread clock of the retries, the daily check and the hiding delay (Scheduler::main()
    // when none).
    Scheduler* scheduler = nullptr;
    // "dismissedVersion_<version>" flags (DefaultsStore::shared() when none).
    DefaultsStore* store = nullptr;
    // Starts `program` with `arguments`, detached; the new process id, or nothing with `error` set.
    std::function<std::optional<std::int64_t>(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                              std::string* error)>
        launcher;
    // Opens a web address in the user's browser; false when nothing could open it.
    std::function<bool(const std::string& url)> openURL;
    // The process the relaunched program waits for before it starts (this one by default).
    pid_t pidToWaitFor = 0;
    // Ends the application, through its orderly shut-down.
    std::function<void()> terminate;
    // The bytes of file contents an installation may unpack, as if the disk held no more; asked as
    // each installation starts. None: as much as the disk takes. Tests stand in for a full disk so.
    std::function<std::uint64_t()> unpackRoom;
    // How long an installation waits for another one into the same place to finish.
    std::chrono::milliseconds installLockWait = InstallLock::defaultWait;
    // How long a transfer of the check or the download may receive nothing before it fails.
    std::chrono::milliseconds transferTimeout{UpdateTransport::transferTimeoutMilliseconds};

    // The build's configuration: the update site of CMake's ORVESSA_UPDATE_URL, or of
    // ORVESSA_UPDATE_BASE_URL when that is https or http on this machine; the key of CMake's
    // ORVESSA_UPDATE_PUBKEY, or of ORVESSA_TEST_UPDATE_PUBKEY beside an accepted loopback address
    // (said on standard error); the real path of this program and its version; the cache folder;
    // QProcess and QDesktopServices; this process; QCoreApplication::quit().
    static UpdateConfig fromBuild();

    // `url` as an update site: https, or http to this machine (127.0.0.0/8, [::1], localhost); a
    // trailing slash is dropped. Nothing for anything else.
    static std::optional<std::string> acceptedBaseURL(const std::string& url);
    // Whether `url` is an https address, or an http address on this machine.
    static bool isSafeWebAddress(const std::string& url);
    // Whether the host of an http(s) address is this machine.
    static bool isLoopbackAddress(const std::string& url);
};

} // namespace orvessa
