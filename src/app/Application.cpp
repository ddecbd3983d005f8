#include "Application.h"

#include <QCoreApplication>
#include <QString>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace orvessa {
namespace {
int signalPipe[2] = {-1, -1};
// The loop's watch on the pipe; it goes with the application or with the handlers, whichever ends first.
QPointer<QSocketNotifier> signalNotifier;

extern "C" void onTerminationSignal(int) {
    const int saved = errno;
    const char byte = 1;
    (void)!::write(signalPipe[1], &byte, 1);
    errno = saved;
}
} // namespace

std::string xDisplayProblem() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return "no X display: DISPLAY is not set (Orvessa needs an X11 session)";
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screen);
    const bool failed = xcb_connection_has_error(connection) != 0;
    xcb_disconnect(connection);
    if (failed) return std::string("cannot open the X display ") + display;
    return {};
}

void filterQtMessages() {
    static QtMessageHandler qtHandler = nullptr;
    qtHandler = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        const bool unhandledClientMessage = context.category && std::strcmp(context.category, "qt.qpa.xcb") == 0 &&
                                            message.startsWith(QLatin1String("Unhandled client message"));
        if (!unhandledClientMessage && qtHandler) qtHandler(type, context, message);
    });
}

void endEventLoop() { QCoreApplication::exit(0); }

TerminationSignals::TerminationSignals() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
    for (int fd : signalPipe) fcntl(fd, F_SETFL, O_NONBLOCK);
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

void TerminationSignals::quitEventLoopOnSignal() {
    if (signalPipe[0] < 0) return;
    delete signalNotifier;
    signalNotifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(signalNotifier, &QSocketNotifier::activated, [] {
        char drained[16];
        (void)!::read(signalPipe[0], drained, sizeof drained);
        endEventLoop();
    });
}

TerminationSignals::~TerminationSignals() {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
    delete signalNotifier;
    for (int& fd : signalPipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

} // namespace orvessa
