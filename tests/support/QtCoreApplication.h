#pragma once
// The one QCoreApplication of a test executable without windows, made on first use on the calling
// thread (the test's main thread) and kept until the process ends; and waiting with its event loop.
#include <QCoreApplication>

#include <chrono>
#include <functional>
#include <thread>

namespace orvessa::test {

inline QCoreApplication& qtCoreApplication() {
    if (auto* existing = QCoreApplication::instance()) return *existing;
    static int argc = 1;
    static char name[] = "orvessa-test";
    static char* argv[] = {name, nullptr};
    return *new QCoreApplication(argc, argv);
}

// Runs the event loop until `done` holds (true) or `timeout` has passed (false).
inline bool spinEventsUntil(const std::function<bool()>& done, std::chrono::seconds timeout = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

} // namespace orvessa::test
