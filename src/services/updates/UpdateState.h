#pragma once
// Where a version check or an update stands: nine cases, four of them with a payload (the offered
// version, the download's fraction, the error text, the address for a manual download). Two states
// are equal when they are the same case with equal payloads.
#include <ostream>
#include <string>

namespace orvessa {

struct UpdateState {
    enum class Kind { idle, checking, updateAvailable, noUpdateAvailable, downloading, installing, readyToInstall, error,
                      failedAfterRetry };
    Kind kind = Kind::idle;
    // The payload of updateAvailable (version), error (message) and failedAfterRetry (downloadURL).
    std::string detail;
    // The payload of downloading: the fraction written, 0 to 1.
    double progress = 0;

    static UpdateState idle() { return {}; }
    static UpdateState checking() { return {Kind::checking, {}, 0}; }
    static UpdateState updateAvailable(std::string version) { return {Kind::updateAvailable, std::move(version), 0}; }
    static UpdateState noUpdateAvailable() { return {Kind::noUpdateAvailable, {}, 0}; }
    static UpdateState downloading(double progress) { return {Kind::downloading, {}, progress}; }
    static UpdateState installing() { return {Kind::installing, {}, 0}; }
    static UpdateState readyToInstall() { return {Kind::readyToInstall, {}, 0}; }
    static UpdateState error(std::string message) { return {Kind::error, std::move(message), 0}; }
    static UpdateState failedAfterRetry(std::string downloadURL) { return {Kind::failedAfterRetry, std::move(downloadURL), 0}; }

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
    return out;
}

} // namespace orvessa
