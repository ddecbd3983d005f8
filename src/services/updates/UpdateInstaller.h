#pragma once
// Installing a downloaded release into the per-user installation: the digest and the publisher's
// signature are checked before anything is unpacked; the release is unpacked into a fresh staging
// folder beside the versions, checked, moved to a folder of its own in versions/ (named for its
// version, or that name with "-2", "-3", ... while the plain name is taken by a version in use),
// and `current` is switched to it in one rename. The folder `current` names and the folders
// running programs were started from are never moved or removed, so a process killed at any
// moment leaves `current` naming a complete version; the next installation tidies what such an
// end left behind. The version `current` named before stays as the way back. Runs off the main
// thread, one installation at a time: from the check of the installed version to the tidying it
// holds the layout's InstallLock, as the release's install script does.
#include "UpdateState.h"

#include "platform/system/InstallLayout.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace orvessa {

// The points an installation passes, in order.
enum class UpdateInstallStep { downloaded, verified, unpacked, renamed, switched, tidied };

struct UpdateInstallRequest {
    InstallLayout layout;
    std::filesystem::path archive; // the downloaded release
    std::string version;           // x.y.z, as the update site offered it
    std::string sha256;            // the site's "sha256" member
    std::string signature;         // the site's "signature" member (base64)
    std::vector<std::uint8_t> publicKey;
    // Told each step as it is done (tests end the process there).
    std::function<void(UpdateInstallStep)> reached;
    // The bytes of file contents the unpacking may write, as if the disk held no more (tests).
    std::uint64_t room = std::numeric_limits<std::uint64_t>::max();
    // How long another installer holding the layout's lock is waited for.
    std::chrono::milliseconds lockWait = InstallLock::defaultWait;
    // Turned true when the program quits: a wait for the lock ends at once (nothing is changed).
    std::shared_ptr<const std::atomic<bool>> stop = nullptr;
};

struct UpdateInstallResult {
    bool ok = false;
    std::string error;            // what failed, when not ok
    bool archiveRemoved = false;  // the download is gone (installed, or unusable): a retry downloads again
    // Why the release itself was refused (none: the installation failed for another reason).
    UpdateState::Reason refusal = UpdateState::Reason::none;
    // The disk had no room for the unpacked release, which takes `roomNeeded` bytes there. The
    // download is kept for a retry once there is room.
    bool diskFull = false;
    std::uint64_t roomNeeded = 0;
    // Another installation held the lock for the whole wait: nothing was changed.
    bool busy = false;
};

UpdateInstallResult installUpdate(const UpdateInstallRequest& request);

} // namespace orvessa
