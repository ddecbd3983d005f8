#pragma once
// Process-level setup of the application: the X display check and termination signals that leave
// the event loop.
#include "platform/foundation/Clock.h"

#include <sys/types.h>

#include <string>

namespace orvessa {

// When the kernel started this process, on the steady clock (loading the program takes a while
// before main runs); now when that cannot be read.
Clock::time_point processStartTime();

// Waits until process `pid` has ended (an unreaped child that has exited counts as ended), at most
// `timeoutSeconds`. Whether it ended in time.
bool waitForProcessToEnd(pid_t pid, double timeoutSeconds);

// Empty when an X display can be reached; otherwise the reason, as one line.
std::string xDisplayProblem();

// Qt's own messages as Qt writes them, less the xcb platform's "Unhandled client message" warnings:
// window managers and pagers send our windows the messages of other desktops (KDE's minimise
// request, say), which are none of ours and would fill the log on every run. Installed once, before
// the application object.
void filterQtMessages();

// Ends the event loop, whatever the windows say. QCoreApplication::quit() first asks every shown
// window to close and gives up when one refuses, as the preview window refuses the window manager's
// close; every way of quitting goes through here instead.
void endEventLoop();

// SIGINT, SIGTERM and SIGHUP end the Qt event loop through a self-pipe (signal-safe). Made first
// thing, before the application object: a signal that comes during start-up waits in the pipe and
// ends the loop as soon as it runs.
class TerminationSignals {
public:
    TerminationSignals();
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Once the application object exists: the loop reads the pipe (the watch ends with the application
    // or with this object, whichever goes first).
    void quitEventLoopOnSignal();
};

} // namespace orvessa
