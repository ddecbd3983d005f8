// orvessa: the tray application.
#include "AppDelegate.h"
#include "Application.h"
#include "MessageBoxPresenter.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/QtScheduler.h"
#include "platform/system/SingleInstance.h"

#include <QApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    // First: a desktop session may send SIGHUP or SIGTERM while we are still starting.
    orvessa::TerminationSignals terminationSignals;
    orvessa::Log::setIdent("orvessa");

    // One instance per user: a second start shows the running one and leaves.
    std::unique_ptr<orvessa::SingleInstance> instance;
    std::string problem;
    if (auto folder = orvessa::SingleInstance::folder(&problem)) {
        switch (orvessa::SingleInstance::claim(*folder, &instance, &problem)) {
        case orvessa::SingleInstance::Claim::first: break;
        case orvessa::SingleInstance::Claim::another:
            if (orvessa::SingleInstance::send(*folder, orvessa::SingleInstance::kShowPopup, &problem)) return 0;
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
    environment.services.alerts = &alerts;
    orvessa::AppDelegate delegate(std::move(environment));
    if (instance) {
        auto* requests = new QSocketNotifier(instance->socket(), QSocketNotifier::Read, &app);
        QObject::connect(requests, &QSocketNotifier::activated, [&instance, &delegate] {
            instance->serve([&delegate](const std::string&) { delegate.handleShowRequest(); });
        });
    }
    return QApplication::exec();
}
