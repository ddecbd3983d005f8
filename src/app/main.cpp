// orvessa: the tray application.
#include "AppState.h"
#include "Application.h"
#include "MessageBoxPresenter.h"
#include "SessionParts.h"

#include "platform/display/X11DisplayList.h"
#include "platform/foundation/DefaultsStore.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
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
    std::string error;
    auto displays = orvessa::X11DisplayList::open(&error);
    if (!displays) {
        std::fprintf(stderr, "orvessa: %s\n", error.c_str());
        return 1;
    }
    orvessa::MessageBoxPresenter alerts;
    orvessa::SessionParts sessionParts; // the clock, tracker, observer and overlay are not built yet
    orvessa::AppStateServices services;
    services.alerts = &alerts;
    services.parts = &sessionParts;
    orvessa::AppState appState(orvessa::DefaultsStore::shared(), *displays, orvessa::NotificationCenter::defaultCenter(),
                               std::move(services));
    orvessa::StatusIcon statusIcon;
    const int status = QApplication::exec();
    return status;
}
