// orvessa: the tray application.
#include "AppDelegate.h"
#include "Application.h"
#include "MessageBoxPresenter.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/DefaultsStore.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/QtScheduler.h"
#include "platform/system/LoginItem.h"
#include "platform/system/SingleInstance.h"

#include <QApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>

namespace {

// orvessa --export-settings PATH | --import-settings PATH: the running instance exports or imports
// the settings file as its settings window would, and this process says how that went: 0 done;
// 1 failed ("Export Failed: <description>"); 2 no instance runs; 64 wrong arguments.
int sendSettingsRequest(int argc, char** argv) {
    const bool isExport = std::strcmp(argv[1], "--export-settings") == 0;
    const char* failed = isExport ? "Export Failed" : "Import Failed";
    if (argc != 3 || !*argv[2]) {
        std::fprintf(stderr, "usage: orvessa --export-settings PATH | --import-settings PATH\n");
        return 64;
    }
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(argv[2], error).lexically_normal();
    if (error) {
        std::fprintf(stderr, "%s: %s\n", failed, error.message().c_str());
        return 1;
    }
    std::string problem;
    const auto folder = orvessa::SingleInstance::folder(&problem);
    if (!folder) {
        std::fprintf(stderr, "%s: %s\n", failed, problem.c_str());
        return 1;
    }
    const orvessa::SingleInstance::Request request{
        isExport ? orvessa::SingleInstance::kExportSettings : orvessa::SingleInstance::kImportSettings, path.string()};
    switch (orvessa::SingleInstance::send(*folder, request, &problem)) {
    case orvessa::SingleInstance::Answer::accepted: return 0;
    case orvessa::SingleInstance::Answer::notRunning: std::fprintf(stderr, "orvessa: not running\n"); return 2;
    case orvessa::SingleInstance::Answer::refused:
    case orvessa::SingleInstance::Answer::unanswered: break;
    }
    std::fprintf(stderr, "%s: %s\n", failed, problem.c_str());
    return 1;
}

// --wait-for-pid PID, as the program an update installed is started: the old one is still ending
// and holds the single-instance lock, the camera-link port and the hotkeys. Waits at most 10 s,
// then drops the two arguments.
bool waitForPreviousInstance(int& argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--wait-for-pid") != 0) return true;
    char* end = nullptr;
    errno = 0;
    const long pid = argc >= 3 ? std::strtol(argv[2], &end, 10) : 0;
    if (argc < 3 || !*argv[2] || *end || errno || pid <= 0 || pid > std::numeric_limits<pid_t>::max()) {
        std::fprintf(stderr, "usage: orvessa --wait-for-pid PID\n");
        return false;
    }
    if (!orvessa::waitForProcessToEnd(pid_t(pid), 10.0))
        std::fprintf(stderr, "orvessa: process %ld is still running after 10 seconds; starting anyway\n", pid);
    for (int i = 3; i <= argc; ++i) argv[i - 2] = argv[i];
    argc -= 2;
    return true;
}

// Removes what saves of the settings and of the autostart entry left behind when a kill or a power
// loss cut them short. Only once this instance holds the lock: then no save of ours is under way.
void removeLeftoversOfSaves() {
    for (const auto& file : {orvessa::DefaultsStore::defaultPath(), orvessa::LoginItem::entryFile()}) {
        const auto removal = orvessa::AtomicFile::removeLeftovers(file);
        for (const auto& removed : removal.removed)
            orvessa::defaultLog().notice("removed %s, left by a save that did not finish", removed.string());
        for (const auto& failure : removal.failures)
            orvessa::defaultLog().error("cannot remove what an unfinished save left behind: %s", failure);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && (std::strcmp(argv[1], "--export-settings") == 0 || std::strcmp(argv[1], "--import-settings") == 0))
        return sendSettingsRequest(argc, argv);
    // A relaunch waits for the old process first; its start counts from the end of that wait.
    const bool relaunched = argc >= 2 && std::strcmp(argv[1], "--wait-for-pid") == 0;
    if (!waitForPreviousInstance(argc, argv)) return 64;
    const auto started = relaunched ? orvessa::Clock::now() : orvessa::processStartTime();

    // First: a desktop session may send SIGHUP or SIGTERM while we are still starting.
    orvessa::TerminationSignals terminationSignals;
    orvessa::Log::setIdent("orvessa");
    orvessa::filterQtMessages();

    // One instance per user: a second start shows the running one and leaves.
    std::unique_ptr<orvessa::SingleInstance> instance;
    std::string problem;
    if (auto folder = orvessa::SingleInstance::folder(&problem)) {
        switch (orvessa::SingleInstance::claim(*folder, &instance, &problem)) {
        case orvessa::SingleInstance::Claim::first: removeLeftoversOfSaves(); break;
        case orvessa::SingleInstance::Claim::another:
            if (orvessa::SingleInstance::send(*folder, {orvessa::SingleInstance::kShowPopup, {}}, &problem) ==
                orvessa::SingleInstance::Answer::accepted)
                return 0;
            std::fprintf(stderr, "orvessa: Orvessa is already running, but %s\n", problem.c_str());
            return 1;
        case orvessa::SingleInstance::Claim::failed:
            orvessa::defaultLog().error("no single-instance guard: %s", problem);
            break;
        }
    } else {
        orvessa::defaultLog().error("no usable runtime folder, so a second start runs a second instance: %s", problem);
    }

    setenv("QT_QPA_PLATFORM", "xcb", 0);
    // Qt aborts without a display; say what is wrong and leave cleanly instead.
    if (std::strcmp(std::getenv("QT_QPA_PLATFORM"), "xcb") == 0) {
        const std::string displayProblem = orvessa::xDisplayProblem();
        if (!displayProblem.empty()) {
            std::fprintf(stderr, "orvessa: %s\n", displayProblem.c_str());
            return 1;
        }
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvessa"));
    QApplication::setDesktopFileName(QStringLiteral("com.tevandel.Orvessa"));
    QApplication::setQuitOnLastWindowClosed(false);

    orvessa::QtScheduler scheduler;
    terminationSignals.quitEventLoopOnSignal();
    orvessa::MessageBoxPresenter alerts;
    orvessa::AppDelegateEnvironment environment;
    environment.startedAt = started;
    environment.services.alerts = &alerts;
    orvessa::AppDelegate delegate(std::move(environment));
    if (instance) {
        auto* requests = new QSocketNotifier(instance->socket(), QSocketNotifier::Read, &app);
        QObject::connect(requests, &QSocketNotifier::activated, [&instance, &delegate] {
            instance->serve([&delegate](const orvessa::SingleInstance::Request& request, orvessa::SingleInstance::Reply reply) {
                delegate.handleInstanceRequest(request, std::move(reply));
            });
        });
    }
    return QApplication::exec();
}
