// orvessa-virtual-camera: the camera helper. It offers the camera "Orvessa Camera" and fills it
// with the pictures the application serves on the camera link, in its own poll() loop (no Qt),
// until SIGTERM, SIGINT or SIGHUP.
#include "VirtualCameraProviderSource.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PollScheduler.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <sys/prctl.h>
#include <unistd.h>

using namespace orvessa;

namespace {
constexpr const char* usage =
    "usage: orvessa-virtual-camera [--device PATH] [--describe]\n"
    "  --device PATH  write to PATH: a v4l2loopback node, or a file or FIFO ending in .y4m (YUV4MPEG2);\n"
    "                 default: the v4l2loopback node named \"Orvessa Camera\"\n"
    "  --describe     print the camera's provider, device, stream and format, and exit\n";
}

int main(int argc, char** argv) {
    Log::setIdent("orvessa-virtual-camera");
    VirtualCameraProviderSource::Options options;
    bool describeOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--describe") {
            describeOnly = true;
        } else if (argument == "--device" && i + 1 < argc && argv[i + 1][0] != '\0') {
            options.devicePath = argv[++i];
        } else if (argument == "--help" || argument == "-h") {
            std::fputs(usage, stdout);
            return 0;
        } else {
            std::fprintf(stderr, "orvessa-virtual-camera: unknown or incomplete argument \"%s\"\n%s", argv[i], usage);
            return 2;
        }
    }
    // Link bytes reach the decoders: nothing this process starts may gain privileges.
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);

    // First, before any thread starts: the termination signals arrive only through the loop.
    PollScheduler loop;
    if (!loop.valid()) return 1;
    Scheduler::setMain(&loop);
    // Their threads start with the first stream.
    SchedulerThread timerQueue("com.tevandel.Orvessa.VirtualCamera.timer");
    SchedulerThread pollQueue("com.tevandel.Orvessa.VirtualCamera.poll");
    if (describeOnly) {
        options.addDevice = false;
        VirtualCameraProviderSource provider(loop, timerQueue, pollQueue, std::move(options));
        for (const auto& line : provider.describe()) printLine(line);
        Scheduler::setMain(nullptr);
        return 0;
    }
    if (::geteuid() == 0) defaultLog().notice("running as root; the camera helper is meant to run as the desktop user");
    options.watch = [&loop](int fd, std::function<void()> readable) { loop.watch(fd, std::move(readable)); };
    options.unwatch = [&loop](int fd) { loop.unwatch(fd); };
    {
        VirtualCameraProviderSource provider(loop, timerQueue, pollQueue, std::move(options));
        loop.run();
    }
    Scheduler::setMain(nullptr);
    return 0;
}
