#include "Application.h"

#include <QCoreApplication>
#include <QString>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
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

namespace {

bool hasEnded(pid_t pid) {
    if (::kill(pid, 0) != 0) return errno == ESRCH;
    // Still listed: it may have exited and wait for its parent to read its status.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

} // namespace

Clock::time_point processStartTime() {
    const Clock::time_point now = Clock::now();
    std::ifstream stat("/proc/self/stat");
    std::string line;
    timespec sinceBoot{};
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (!std::getline(stat, line) || ::clock_gettime(CLOCK_BOOTTIME, &sinceBoot) != 0 || ticksPerSecond <= 0) return now;
    // The 22nd field, start time in clock ticks since boot; the name before it may hold spaces.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) return now;
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    int index = 2;
    while (index < 22 && fields >> field) ++index;
    char* end = nullptr;
    const unsigned long long ticks = std::strtoull(field.c_str(), &end, 10);
    if (index != 22 || field.empty() || *end) return now;
    const double age = double(sinceBoot.tv_sec) + double(sinceBoot.tv_nsec) / 1e9 - double(ticks) / double(ticksPerSecond);
    return age > 0 ? now - seconds(age) : now;
}

bool waitForProcessToEnd(pid_t pid, double timeoutSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (!hasEnded(pid)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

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
