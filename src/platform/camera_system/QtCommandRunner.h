#pragma once
// The command runner of the application: QProcess in the Qt event loop. Reports reach the main
// queue, never from inside run().
#include "CommandRunner.h"

#include <map>
#include <memory>

class QObject;
class QProcess;

namespace orvessa {

class QtCommandRunner final : public CommandRunner {
public:
    // On the GUI thread, after the application object and the main scheduler exist.
    QtCommandRunner();
    // Kills what still runs and reaps it (tests; the application's runner lives until the process ends).
    ~QtCommandRunner() override;

    CommandId run(const std::string& program, const std::vector<std::string>& arguments, CommandOptions options,
                  Finished finished) override;
    void terminate(CommandId id) override;
    void kill(CommandId id) override;
    void letGo(CommandId id) override;
    void stopAndWait(CommandId id, std::chrono::milliseconds timeout) override;

private:
    struct Command {
        QProcess* process = nullptr; // a child of context_
        Finished finished;
        std::string errorTail;
    };
    void ended(CommandId id, CommandResult result);

    std::unique_ptr<QObject> context_;
    std::map<CommandId, Command> commands_;
    CommandId lastId_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace orvessa
