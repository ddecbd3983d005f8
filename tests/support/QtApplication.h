#pragma once
// The one QApplication of a widgets or x11 test executable, made on first use on the calling
// thread (the test's main thread) and kept until the process ends; and its event loop run until a
// condition holds.
#include <QApplication>
#include <QEventLoop>

#include <chrono>
#include <functional>
#include <thread>

namespace orvessa::test {

inline QApplication& qtApplication() {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
    static int argc = 1;
    static char name[] = "orvessa-test";
    static char* argv[] = {name, nullptr};
    return *new QApplication(argc, argv);
}

// Runs Qt's event loop (and with it the main queue) until `done`, or until `timeout` has passed.
inline bool processEventsUntil(const std::function<bool()>& done,
                               std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace orvessa::test
