#pragma once
// Where the camera setup finds the device list, systemctl, pkexec, the setup program, the helper
// and its user unit: this machine's places, or a test folder standing in for all of them.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvessa {

struct CameraSystemPaths {
    inline static const char* testSystemVariable = "ORVESSA_TEST_CAMERA_SYSTEM";

    std::filesystem::path video4linux;
    std::filesystem::path systemctl;
    std::filesystem::path pkexec;
    std::filesystem::path setupProgram;
    // systemctl, pkexec and the setup program, and every folder above them up to trustedRoot, must
    // be owned by trustedOwner and writable by nobody else.
    std::filesystem::path trustedRoot;
    unsigned trustedOwner = 0;
    std::filesystem::path unitFile;
    std::filesystem::path helper;
    std::vector<std::string> helperArguments; // for a helper we run ourselves

    // This machine's: /sys/class/video4linux, /usr/bin/systemctl, /usr/bin/pkexec,
    // /usr/libexec/orvessa/orvessa-camera-setup, the user unit folder, `helper` as it is.
    static CameraSystemPaths system(std::filesystem::path helper);
    // All of it below `folder`: sys/class/video4linux, bin/systemctl, bin/pkexec,
    // libexec/orvessa/orvessa-camera-setup, owned by this user; a helper we run writes to
    // `folder`/camera.y4m. The unit file stays in the user unit folder.
    static CameraSystemPaths testSystem(const std::filesystem::path& folder, std::filesystem::path helper);
    // The test system when ORVESSA_TEST_CAMERA_SYSTEM names an absolute folder owned by this user
    // (said on standard error), else this machine's; any other value is ignored with one warning.
    // For the application's one manager: reads the environment each time it is called.
    static CameraSystemPaths fromEnvironment(std::filesystem::path helper);
};

// The camera helper beside this program (the folder of the resolved /proc/self/exe).
std::filesystem::path helperBesideThisProgram();

} // namespace orvessa
