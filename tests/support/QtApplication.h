#pragma once
// The one QApplication of a widgets or x11 test executable, made on first use on the calling
// thread (the test's main thread) and kept until the process ends.
#include <QApplication>

namespace orvessa::test {

inline QApplication& qtApplication() {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
    static int argc = 1;
    static char name[] = "orvessa-test";
    static char* argv[] = {name, nullptr};
    return *new QApplication(argc, argv);
}

} // namespace orvessa::test
