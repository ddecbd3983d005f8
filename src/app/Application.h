#pragma once
// Process-level setup of the application: the X display check, termination signals that leave the
// event loop, and the status icon in the system tray.
#include <memory>
#include <string>

class QObject;
class QSocketNotifier;
class QSystemTrayIcon;

namespace orvessa {

// Empty when an X display can be reached; otherwise the reason, as one line.
std::string xDisplayProblem();

// SIGINT, SIGTERM and SIGHUP quit the Qt event loop through a self-pipe (signal-safe).
class TerminationSignals {
public:
    TerminationSignals();
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    std::unique_ptr<QSocketNotifier> notifier_;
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
