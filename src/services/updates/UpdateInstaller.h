#pragma once
// Installing a downloaded release into the per-user installation: the digest and the publisher's
// signature are checked before anything is unpacked; the release is unpacked into a fresh staging
// folder beside the versions, checked, moved to versions/<version>, and `current` is switched to it
// in one rename. The version `current` named before stays as the way back; older ones go, never
// the running one. A failure before the switch leaves `current` and its files as they were and
// removes the staging folder; a failure after it switches back. Runs off the main thread, one
// installation at a time.
#include "platform/system/InstallLayout.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace orvessa {

struct UpdateInstallRequest {
    InstallLayout layout;
    std::filesystem::path archive; // the downloaded release
    std::string version;           // x.y.z, as the update site offered it
    std::string sha256;            // the site's "sha256" member
    std::string signature;         // the site's "signature" member (base64)
    std::vector<std::uint8_t> publicKey;
};

struct UpdateInstallResult {
    bool ok = false;
    std::string error;            // what failed, when not ok
    bool archiveRemoved = false;  // the download is gone (installed, or unusable): a retry downloads again
};

UpdateInstallResult installUpdate(const UpdateInstallRequest& request);

} // namespace orvessa
