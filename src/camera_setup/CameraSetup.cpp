#include "CameraSetup.h"

#include "platform/camera_system/CameraDeviceList.h"
#include "platform/foundation/AtomicFile.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <thread>

namespace orvessa {
namespace {
constexpr std::array moduleFileNames{"v4l2loopback.ko", "v4l2loopback.ko.xz", "v4l2loopback.ko.zst", "v4l2loopback.ko.gz"};
// Module trees are a few levels deep (kernel/drivers/media/..., updates/dkms).
constexpr int moduleTreeDepth = 8;

SetupResult failure(int code, std::string reason) { return {code, std::move(reason)}; }

bool deviceListed(const SetupPaths& paths) {
    return listedVideoDevice(paths.sysfs / "class" / "video4linux").has_value();
}

// Whether the module tree of one kernel holds v4l2loopback. Symbolic links (build, source) are
// not followed.
bool hasModuleFile(const std::filesystem::path& tree) {
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(tree, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        if (it.depth() >= moduleTreeDepth) it.disable_recursion_pending();
        const auto name = it->path().filename().string();
        for (const auto* moduleFile : moduleFileNames)
            if (name == moduleFile && it->is_regular_file(ec)) return true;
    }
    return false;
}

bool anotherKernelHasModule(const SetupPaths& paths) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(paths.modules, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename() == paths.kernelRelease || !it->is_directory(ec)) continue;
        if (hasModuleFile(it->path())) return true;
    }
    return false;
}

std::string writeConfiguration(const std::filesystem::path& file, const char* text) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    const auto error = AtomicFile::write(file, text, 0644);
    return error.empty() ? std::string() : "cannot write " + file.string() + ": " + error;
}
} // namespace

SetupResult runCameraSetup(int argumentCount, bool asRoot, const SetupPaths& paths) {
    if (argumentCount != 0) return failure(setupExit::failed, "orvessa-camera-setup takes no arguments");
    if (!asRoot) return failure(setupExit::failed, "orvessa-camera-setup must run as root (through pkexec)");
    ::umask(022);

    for (const auto& [file, text] : {std::pair{paths.etc / "modprobe.d" / "orvessa-camera.conf", modprobeConfigurationText},
                                     std::pair{paths.etc / "modules-load.d" / "orvessa-camera.conf", modulesLoadConfigurationText}}) {
        if (auto error = writeConfiguration(file, text); !error.empty()) return failure(setupExit::failed, error);
    }

    std::error_code ec;
    if (std::filesystem::is_directory(paths.sysfs / "module" / "v4l2loopback", ec)) {
        if (deviceListed(paths)) return {};
        return failure(setupExit::moduleWithoutDevice,
                       "v4l2loopback is loaded without the device \"Orvessa Camera\"; unload it (modprobe -r "
                       "v4l2loopback) and run the setup again");
    }
    if (paths.kernelRelease.empty() || paths.kernelRelease.find('/') != std::string::npos ||
        !hasModuleFile(paths.modules / paths.kernelRelease)) {
        if (anotherKernelHasModule(paths))
            return failure(setupExit::rebootRequired, "v4l2loopback is installed for another kernel only; restart the computer");
        return failure(setupExit::moduleMissing, "v4l2loopback is not installed for the running kernel " + paths.kernelRelease +
                                                     " (install v4l2loopback-dkms and the kernel's headers)");
    }

    const int status = paths.modprobe();
    if (status < 0)
        return failure(setupExit::moduleNotLoadable, std::string("cannot run /usr/sbin/modprobe: ") + std::strerror(-status));
    if (status != 0)
        return failure(setupExit::moduleNotLoadable, "modprobe v4l2loopback failed with status " + std::to_string(status));

    const auto deadline = std::chrono::steady_clock::now() + paths.deviceWait;
    for (;;) {
        if (deviceListed(paths)) return {};
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return failure(setupExit::failed, "v4l2loopback is loaded but the device \"Orvessa Camera\" did not appear");
}

int runModprobe() {
    char program[] = "modprobe";
    char module[] = "v4l2loopback";
    char path[] = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
    char* const argv[] = {program, module, nullptr};
    char* const envp[] = {path, nullptr};
    pid_t pid = 0;
    // posix_spawn reports a failed execve as its result.
    if (const int error = ::posix_spawn(&pid, "/usr/sbin/modprobe", nullptr, nullptr, argv, envp)) return -error;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -errno;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace orvessa
