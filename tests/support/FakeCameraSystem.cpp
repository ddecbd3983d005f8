#include "FakeCameraSystem.h"

#include <fstream>
#include <sstream>

namespace orvessa::test {
namespace {
namespace fs = std::filesystem;

constexpr auto folderPermissions = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec;

// In single quotes for the shell.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Folders below `root` made with fixed permissions, whatever the umask.
void makeFolders(const fs::path& root, const fs::path& relative) {
    fs::path path = root;
    for (const auto& part : relative) {
        path /= part;
        fs::create_directory(path);
        fs::permissions(path, folderPermissions);
    }
}
} // namespace

FakeCameraSystem::FakeCameraSystem(bool deviceListed) {
    makeFolders(path(), "sys/class/video4linux");
    makeFolders(path(), "bin");
    makeFolders(path(), "libexec/orvessa");
    setDeviceListed(deviceListed);
    setSystemctl({});
    setPkexec({runsProgram, 0, {}});
    setSetup({});
}

CameraSystemPaths FakeCameraSystem::paths(const fs::path& helper) const {
    return CameraSystemPaths::testSystem(path(), helper);
}

void FakeCameraSystem::setDeviceListed(bool listed) {
    const auto device = path() / "sys/class/video4linux/video7";
    if (!listed) {
        fs::remove_all(device);
        return;
    }
    makeFolders(path(), "sys/class/video4linux/video7");
    std::ofstream(device / "name") << "Orvessa Camera\n";
}

void FakeCameraSystem::setSystemctl(Program program) { writeScript(path() / "bin/systemctl", "systemctl", program, ""); }

void FakeCameraSystem::setPkexec(Program program) {
    writeScript(path() / "bin/pkexec", "pkexec", program, program.exitCode == runsProgram ? "exec \"$@\"\n" : "");
}

void FakeCameraSystem::setSetup(Program program) {
    const auto device = path() / "sys/class/video4linux/video9";
    writeScript(path() / "libexec/orvessa/orvessa-camera-setup", "orvessa-camera-setup", program,
                program.exitCode == 0 ? "mkdir -p " + quoted(device.string()) + " && echo 'Orvessa Camera' > " +
                                            quoted((device / "name").string()) + "\n"
                                      : "");
}

void FakeCameraSystem::writeScript(const fs::path& file, const std::string& name, const Program& program,
                                   const std::string& beforeExit) {
    std::ostringstream script;
    script << "#!/bin/sh\n"
           << "echo " << quoted(name) << " \"$@\" >> " << quoted((path() / "calls.log").string()) << "\n";
    if (program.delaySeconds > 0) script << "sleep " << program.delaySeconds << "\n";
    if (!program.errorLine.empty()) script << "echo " << quoted(program.errorLine) << " >&2\n";
    script << beforeExit << "exit " << (program.exitCode < 0 ? 0 : program.exitCode) << "\n";
    const auto temporary = file.string() + ".new";
    std::ofstream(temporary) << script.str();
    fs::permissions(temporary, folderPermissions);
    fs::rename(temporary, file);
}

std::vector<std::string> FakeCameraSystem::calls() const {
    std::ifstream log(path() / "calls.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    return lines;
}

} // namespace orvessa::test
