#pragma once
// Process-level setup of the application: the X display check, termination signals that leave the
// event loop, and the status icon in the system tray.
#include <memory>
#include <string>

class QObject;
class QSystemTrayIcon;

namespace orvessa {

// Empty when an X display can be reached; otherwise the reason, as one line.
std::string xDisplayProblem();

// SIGINT, SIGTERM and SIGHUP quit the Qt event loop through a self-pipe (signal-safe). Made first
// thing, before the application object: a signal that comes during start-up waits in the pipe and
// ends the loop as soon as it runs.
class TerminationSignals {
public:
    TerminationSignals();
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Once the application object exists: the loop reads the pipe (the watch ends with the application).
    void quitEventLoopOnSignal();
};

// The status icon with its menu; logs one line when no tray has appeared 5 s after start.
class StatusIcon {
public:
    StatusIcon();
    ~StatusIcon();
    StatusIcon(const StatusIcon&) = delete;
    StatusIcon& operator=(const StatusIcon&) = delete;

private:
    std::unique_ptr<QSystemTrayIcon> icon_;
};

} // namespace orvessa
