#pragma once
// Process-level setup of the application: the X display check and termination signals that leave
// the event loop.
#include <string>

namespace orvessa {

// Empty when an X display can be reached; otherwise the reason, as one line.
std::string xDisplayProblem();

// SIGINT, SIGTERM and SIGHUP end the Qt event loop through a self-pipe (signal-safe). Made first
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

} // namespace orvessa
