#include "QtCommandRunner.h"

#include "platform/foundation/Scheduler.h"

#include <QObject>
#include <QProcess>
#include <QStringList>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace orvessa {
namespace {
// Enough for the last line of a program's complaint.
constexpr qsizetype errorTailLimit = 4096;
} // namespace

QtCommandRunner::QtCommandRunner() : context_(std::make_unique<QObject>()) {}

QtCommandRunner::~QtCommandRunner() {
    for (auto& [id, command] : commands_) {
        command.finished = nullptr;
        if (command.process->state() != QProcess::NotRunning) {
            command.process->kill();
            command.process->waitForFinished(1000);
        }
    }
    commands_.clear();
    context_.reset();
}

CommandRunner::CommandId QtCommandRunner::run(const std::string& program, const std::vector<std::string>& arguments,
                                              CommandOptions options, Finished finished) {
    const CommandId id = ++lastId_;
    auto* process = new QProcess(context_.get());
    commands_[id] = Command{process, std::move(finished), {}};

    QStringList list;
    for (const auto& argument : arguments) list << QString::fromStdString(argument);
    process->setProgram(QString::fromStdString(program));
    process->setArguments(list);
    process->setStandardInputFile(QProcess::nullDevice());
    if (options.helper) {
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        const pid_t parent = ::getpid();
        // Runs in the child between fork and exec: the helper ends with us even if we are killed.
        process->setChildProcessModifier([parent] {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent) ::_exit(127);
        });
    } else {
        process->setStandardOutputFile(QProcess::nullDevice());
        QObject::connect(process, &QProcess::readyReadStandardError, context_.get(), [this, id, process] {
            auto it = commands_.find(id);
            const QByteArray bytes = process->readAllStandardError();
            if (it == commands_.end()) return;
            auto& tail = it->second.errorTail;
            tail.append(bytes.constData(), std::size_t(bytes.size()));
            if (tail.size() > std::size_t(errorTailLimit)) tail.erase(0, tail.size() - std::size_t(errorTailLimit));
        });
    }
    QObject::connect(process, &QProcess::finished, context_.get(), [this, id](int exitCode, QProcess::ExitStatus status) {
        const bool crashed = status == QProcess::CrashExit;
        ended(id, {crashed ? CommandResult::Ending::crashed : CommandResult::Ending::exited, exitCode, {}});
    });
    QObject::connect(process, &QProcess::errorOccurred, context_.get(), [this, id](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) ended(id, {CommandResult::Ending::failedToStart, -1, {}});
    });
    process->start();
    return id;
}

void QtCommandRunner::ended(CommandId id, CommandResult result) {
    auto it = commands_.find(id);
    if (it == commands_.end()) return;
    auto command = std::move(it->second);
    commands_.erase(it);
    if (command.process->state() == QProcess::NotRunning) {
        const QByteArray rest = command.process->readAllStandardError();
        command.errorTail.append(rest.constData(), std::size_t(rest.size()));
    }
    command.process->deleteLater();
    if (!command.finished) return;
    result.lastErrorLine = lastErrorLine(command.errorTail);
    MainQueue::async([alive = std::weak_ptr<bool>(alive_), finished = std::move(command.finished), result] {
        if (alive.lock()) finished(result);
    });
}

void QtCommandRunner::terminate(CommandId id) {
    if (auto it = commands_.find(id); it != commands_.end()) it->second.process->terminate();
}

void QtCommandRunner::kill(CommandId id) {
    if (auto it = commands_.find(id); it != commands_.end()) {
        it->second.finished = nullptr;
        it->second.process->kill();
    }
}

void QtCommandRunner::letGo(CommandId id) {
    if (auto it = commands_.find(id); it != commands_.end()) {
        it->second.finished = nullptr;
        it->second.process->terminate();
    }
}

void QtCommandRunner::stopAndWait(CommandId id, std::chrono::milliseconds timeout) {
    auto it = commands_.find(id);
    if (it == commands_.end()) return;
    it->second.finished = nullptr;
    QProcess* process = it->second.process;
    if (process->state() == QProcess::NotRunning) return;
    process->terminate();
    if (!process->waitForFinished(int(timeout.count()))) {
        process->kill();
        process->waitForFinished(1000);
    }
}

} // namespace orvessa
