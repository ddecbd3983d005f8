// orvessa-camera-setup: run as root through pkexec, once, to set up the camera device "Orvessa
// Camera" (v4l2loopback). It takes no arguments and reads no environment; its exit code says what
// happened (0 ready, 2 restart needed, 3 module missing, 4 module loaded without our device,
// 5 failed, 6 module not loadable), with one reason line on standard error.
#include "CameraSetup.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char**) {
    orvessa::SetupPaths paths;
    utsname system {};
    if (::uname(&system) == 0) paths.kernelRelease = system.release;
    paths.modprobe = orvessa::runModprobe;
    const auto result = orvessa::runCameraSetup(argc - 1, ::getuid() == 0 && ::geteuid() == 0, paths);
    if (result.exitCode != orvessa::setupExit::ok) std::fprintf(stderr, "%s\n", result.reason.c_str());
    return result.exitCode;
}
