#pragma once
// The one QCoreApplication of a test executable without windows, made on first use on the calling
// thread (the test's main thread) and kept until the process ends.
#include <QCoreApplication>

namespace orvessa::test {

inline QCoreApplication& qtCoreApplication() {
    if (auto* existing = QCoreApplication::instance()) return *existing;
    static int argc = 1;
    static char name[] = "orvessa-test";
    static char* argv[] = {name, nullptr};
    return *new QCoreApplication(argc, argv);
}

} // namespace orvessa::test
