#pragma once
// A folder standing in for the camera system (ORVESSA_TEST_CAMERA_SYSTEM): the video4linux list in
// sysfs with "Orvessa Camera" listed or not, and fake systemctl, pkexec and setup programs (shell
// scripts) that log their arguments to one file and exit with a chosen code after a chosen delay.
// Stands in for what cannot run here: a systemd user manager, polkit and the v4l2loopback module.
#include "platform/camera_system/CameraSystemPaths.h"
#include "support/TempDir.h"

#include <filesystem>
#include <string>
#include <vector>

namespace orvessa::test {

class FakeCameraSystem {
public:
    struct Program {
        int exitCode = 0;
        double delaySeconds = 0;
        std::string errorLine; // written to standard error before exiting, when not empty
    };
    // pkexec's exit code that makes it run the setup program and end as it does (the default).
    static constexpr int runsProgram = -1;

    explicit FakeCameraSystem(bool deviceListed = false);

    const std::filesystem::path& path() const { return dir_.path(); }
    CameraSystemPaths paths(const std::filesystem::path& helper = "/nonexistent/orvessa-virtual-camera") const;

    void setDeviceListed(bool listed);
    void setSystemctl(Program program);
    void setPkexec(Program program);
    // The setup lists the device when it exits 0.
    void setSetup(Program program);

    // Each run of a fake, in order: its name and its arguments ("systemctl --user daemon-reload").
    std::vector<std::string> calls() const;

private:
    void writeScript(const std::filesystem::path& file, const std::string& name, const Program& program,
                     const std::string& beforeExit);

    TempDir dir_;
};

} // namespace orvessa::test
