#pragma once
// The administrator's one-time setup of the camera device, run as root through pkexec: the
// v4l2loopback configuration written to /etc, the module loaded with the device "Orvessa Camera".
// Every outcome is an exit code with one reason line. Over roots and a modprobe runner, for tests.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace orvessa {

namespace setupExit {
inline constexpr int ok = 0;
inline constexpr int rebootRequired = 2;      // the module exists for another installed kernel only
inline constexpr int moduleMissing = 3;       // v4l2loopback is not installed
inline constexpr int moduleWithoutDevice = 4; // loaded already, without our device
inline constexpr int failed = 5;
inline constexpr int moduleNotLoadable = 6;   // modprobe could not load it (an unsigned module under Secure Boot, ...)
} // namespace setupExit

inline constexpr const char* modprobeConfigurationText =
    "options v4l2loopback devices=1 exclusive_caps=1 max_buffers=2 card_label=\"Orvessa Camera\"\n";
inline constexpr const char* modulesLoadConfigurationText = "v4l2loopback\n";

struct SetupPaths {
    std::filesystem::path etc = "/etc";
    std::filesystem::path sysfs = "/sys";
    std::filesystem::path modules = "/lib/modules";
    std::string kernelRelease; // of the running kernel
    // Runs "modprobe v4l2loopback": its exit status, or -errno when it could not be executed.
    std::function<int()> modprobe;
    // How long the device may take to be listed once the module loaded.
    std::chrono::milliseconds deviceWait{3000};
};

struct SetupResult {
    int exitCode = setupExit::ok;
    std::string reason; // one line, for every exit code but ok
};

// `argumentCount` the arguments given (there must be none); `asRoot` whether both the real and
// the effective user are root. Sets the umask to 022 once those checks pass.
SetupResult runCameraSetup(int argumentCount, bool asRoot, const SetupPaths& paths);

// Executes /usr/sbin/modprobe v4l2loopback with a fixed argument list and environment, and waits.
int runModprobe();

} // namespace orvessa
