#include "Workspace.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Scheduler.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace orvessa::Workspace {
namespace {

void report(std::function<void()> failed) {
    if (failed) MainQueue::async(std::move(failed));
}

} // namespace

// Not QDesktopServices: it counts xdg-open as having opened the address as soon as it starts, so a
// desktop without a mail program looks like success, and its warnings print the whole address.
void open(const std::string& url, std::function<void()> failed) {
    const QUrl address = QUrl::fromEncoded(QByteArray::fromStdString(url), QUrl::StrictMode);
    const QString scheme = address.scheme();
    if (!address.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("mailto") && scheme != QLatin1String("file"))) {
        defaultLog().error("not an address to open");
        return report(std::move(failed));
    }
    const std::string schemeName = scheme.toStdString();
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        defaultLog().notice("cannot open a %s address: xdg-open is not installed (Debian: xdg-utils)", schemeName);
        return report(std::move(failed));
    }
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(opener);
    process->setArguments({QString::fromUtf8(address.toEncoded())});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice()); // it repeats the address
    auto done = std::make_shared<bool>(false);
    const auto end = [process, done, failed, schemeName](bool opened, int status) {
        if (*done) return;
        *done = true;
        if (!opened) {
            defaultLog().notice("xdg-open could not open a %s address (status %d)", schemeName, status);
            report(failed);
        }
        process->deleteLater();
    };
    QObject::connect(process, &QProcess::finished, process, [end](int code, QProcess::ExitStatus status) {
        end(status == QProcess::NormalExit && code == 0, status == QProcess::NormalExit ? code : -1);
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [end](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) end(false, -1);
    });
    // Some desktops' xdg-open waits for the program it started; quitting does not wait for it.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, process, [process, done] {
        *done = true;
        process->kill();
        process->waitForFinished(1000);
    });
    process->start();
}

} // namespace orvessa::Workspace
