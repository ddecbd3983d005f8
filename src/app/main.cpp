// orvessa: the tray application.
#include "Application.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/QtScheduler.h"
#include "services/VirtualCameraManager.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    // First: a desktop session may send SIGHUP or SIGTERM while we are still starting.
    orvessa::TerminationSignals terminationSignals;
    orvessa::Log::setIdent("orvessa");
    setenv("QT_QPA_PLATFORM", "xcb", 0);
    // Qt aborts without a display; say what is wrong and leave cleanly instead.
    if (std::strcmp(std::getenv("QT_QPA_PLATFORM"), "xcb") == 0) {
        const std::string problem = orvessa::xDisplayProblem();
        if (!problem.empty()) {
            std::fprintf(stderr, "orvessa: %s\n", problem.c_str());
            return 1;
        }
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvessa"));
    QApplication::setDesktopFileName(QStringLiteral("com.tevandel.Orvessa"));
    QApplication::setQuitOnLastWindowClosed(false);

    orvessa::QtScheduler scheduler;
    terminationSignals.quitEventLoopOnSignal();
    // Its first device check runs now; when the application quits it ends a camera helper it runs.
    orvessa::VirtualCameraManager::shared();
    orvessa::StatusIcon statusIcon;
    const int status = QApplication::exec();
    return status;
}
