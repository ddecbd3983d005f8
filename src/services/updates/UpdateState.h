#pragma once
// Where a version check or an update stands: nine cases, four of them with a payload (the offered
// version, the download's fraction, the error text, the address for a manual download). A failed
// check or update may also carry why it failed, which the panel says in the interface language.
// Two states are equal when they are the same case with equal payloads and reasons.
#include <cstdint>
#include <ostream>
#include <string>

namespace orvessa {

struct UpdateState {
    enum class Kind { idle, checking, updateAvailable, noUpdateAvailable, downloading, installing, readyToInstall, error,
                      failedAfterRetry };
    // Why a check (error) or an update (failedAfterRetry) failed, as the user is told it; the
    // English message keeps the detail.
    enum class Reason {
        none,
        noUpdateSite,     // this build has no update site
        siteUnreachable,  // no answer from the update site
        unreadableAnswer, // an answer that is not the version object
        damagedDownload,  // the download is not the file the site named
        notSigned,        // the release is not signed by the publisher
        unusableRelease,  // a signed release that cannot be installed
        notEnoughSpace,   // the disk has no room for the unpacked release (the download is kept)
        anotherInstall,   // another installation into the same place did not finish in time
    };
    Kind kind = Kind::idle;
    // The payload of updateAvailable (version), error (message) and failedAfterRetry (downloadURL).
    std::string detail;
    // The payload of downloading: the fraction written, 0 to 1.
    double progress = 0;
    Reason reason = Reason::none;
    // With notEnoughSpace: the room the unpacked release takes, in bytes (0 when unknown).
    std::uint64_t roomNeeded = 0;

    static UpdateState idle() { return {}; }
    static UpdateState checking() { return {Kind::checking, {}, 0, Reason::none}; }
    static UpdateState updateAvailable(std::string version) { return {Kind::updateAvailable, std::move(version), 0, Reason::none}; }
    static UpdateState noUpdateAvailable() { return {Kind::noUpdateAvailable, {}, 0, Reason::none}; }
    static UpdateState downloading(double progress) { return {Kind::downloading, {}, progress, Reason::none}; }
    static UpdateState installing() { return {Kind::installing, {}, 0, Reason::none}; }
    static UpdateState readyToInstall() { return {Kind::readyToInstall, {}, 0, Reason::none}; }
    static UpdateState error(std::string message, Reason reason = Reason::none) {
        return {Kind::error, std::move(message), 0, reason};
    }
    static UpdateState failedAfterRetry(std::string downloadURL, Reason reason = Reason::none) {
        return {Kind::failedAfterRetry, std::move(downloadURL), 0, reason};
    }
    // An installation that found no room on the disk: retried from the kept download.
    static UpdateState notEnoughSpace(std::string message, std::uint64_t roomNeeded) {
        return {Kind::error, std::move(message), 0, Reason::notEnoughSpace, roomNeeded};
    }

    bool is(Kind k) const { return kind == k; }
    const std::string& version() const { return detail; }
    const std::string& message() const { return detail; }
    const std::string& downloadURL() const { return detail; }

    bool operator==(const UpdateState&) const = default;
};

// For test output.
inline std::ostream& operator<<(std::ostream& out, const UpdateState& state) {
    static constexpr const char* names[] = {"idle", "checking", "updateAvailable", "noUpdateAvailable", "downloading",
                                            "installing", "readyToInstall", "error", "failedAfterRetry"};
    out << names[static_cast<int>(state.kind)];
    if (state.kind == UpdateState::Kind::downloading) out << "(" << state.progress << ")";
    else if (!state.detail.empty()) out << "(" << state.detail << ")";
    if (state.reason != UpdateState::Reason::none) out << " reason " << static_cast<int>(state.reason);
    if (state.roomNeeded) out << " needing " << state.roomNeeded << " bytes";
    return out;
}

} // namespace orvessa
