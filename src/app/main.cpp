// orvessa: the tray application.
#include "AppSessionParts.h"
#include "AppState.h"
#include "Application.h"
#include "MessageBoxPresenter.h"
#include "SessionParts.h"

#include "platform/display/X11DisplayList.h"
#include "platform/foundation/DefaultsStore.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/QtScheduler.h"
#include "platform/windows/AppIdentity.h"
#include "platform/windows/XEventHub.h"
#include "services/PermissionManager.h"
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
    // Its first checks run before anything can ask whether windows may be tracked.
    orvessa::PermissionManager::shared();
    orvessa::MessageBoxPresenter alerts;
    // The window tracker and observer over the desktop's window events; the clock and the overlay
    // are not built yet.
    auto desktop = orvessa::XEventHub::create(*displays, orvessa::AppIdentity::shared(), &error);
    if (!desktop) std::fprintf(stderr, "orvessa: windows cannot be tracked: %s\n", error.c_str());
    std::unique_ptr<orvessa::SessionParts> sessionParts =
        desktop ? std::make_unique<orvessa::AppSessionParts>(*desktop, *displays) : std::make_unique<orvessa::SessionParts>();
    orvessa::AppStateServices services;
    services.alerts = &alerts;
    services.parts = sessionParts.get();
    orvessa::AppState appState(orvessa::DefaultsStore::shared(), *displays, orvessa::NotificationCenter::defaultCenter(),
                               std::move(services));
    orvessa::StatusIcon statusIcon;
    const int status = QApplication::exec();
    return status;
}
