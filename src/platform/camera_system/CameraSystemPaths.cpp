#include "CameraSystemPaths.h"

#include "platform/camera_device/ServiceUnit.h"
#include "platform/foundation/UserFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace orvessa {
namespace {
std::filesystem::path userUnitFile() { return userConfigHome() / "systemd" / "user" / cameraServiceName; }
} // namespace

CameraSystemPaths CameraSystemPaths::system(std::filesystem::path helper) {
    CameraSystemPaths paths;
    paths.video4linux = "/sys/class/video4linux";
    paths.systemctl = "/usr/bin/systemctl";
    paths.pkexec = "/usr/bin/pkexec";
    paths.setupProgram = "/usr/libexec/orvessa/orvessa-camera-setup";
    paths.trustedRoot = "/";
    paths.trustedOwner = 0;
    paths.unitFile = userUnitFile();
    paths.helper = std::move(helper);
    return paths;
}

CameraSystemPaths CameraSystemPaths::testSystem(const std::filesystem::path& folder, std::filesystem::path helper) {
    CameraSystemPaths paths;
    paths.video4linux = folder / "sys" / "class" / "video4linux";
    paths.systemctl = folder / "bin" / "systemctl";
    paths.pkexec = folder / "bin" / "pkexec";
    paths.setupProgram = folder / "libexec" / "orvessa" / "orvessa-camera-setup";
    paths.trustedRoot = folder;
    paths.trustedOwner = ::getuid();
    paths.unitFile = userUnitFile();
    paths.helper = std::move(helper);
    paths.helperArguments = {"--device", (folder / "camera.y4m").string()};
    return paths;
}

CameraSystemPaths CameraSystemPaths::fromEnvironment(std::filesystem::path helper) {
    const char* value = std::getenv(testSystemVariable);
    if (!value || !*value) return system(std::move(helper));
    const std::filesystem::path folder(value);
    struct stat status {};
    if (folder.is_absolute() && ::lstat(value, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::getuid()) {
        std::fprintf(stderr, "orvessa: test camera system in use: %s\n", value);
        return testSystem(folder.lexically_normal(), std::move(helper));
    }
    std::fprintf(stderr, "orvessa: %s is ignored: not an absolute folder owned by this user\n", testSystemVariable);
    return system(std::move(helper));
}

std::filesystem::path helperBesideThisProgram() {
    std::error_code ec;
    const auto program = std::filesystem::canonical("/proc/self/exe", ec);
    return (ec ? std::filesystem::path("/proc/self/exe") : program).parent_path() / "orvessa-virtual-camera";
}

} // namespace orvessa
