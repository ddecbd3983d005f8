#pragma once
// Stands in for the QProcess runner in tests on the manual clock: records every command, and ends
// each as a script decides (after a delay on the main scheduler) or when the test says so.
#include "platform/camera_system/CommandRunner.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvessa::test {

class FakeCommandRunner final : public CommandRunner {
public:
    struct Call {
        CommandId id = 0;
        std::string program; // its file name only ("systemctl", "pkexec", ...)
        std::vector<std::string> arguments;
        CommandOptions options;
        std::string line() const; // "systemctl --user daemon-reload"
    };
    struct Ending {
        double delaySeconds = 0;
        CommandResult result;
    };
    // How a command ends; nothing leaves it running until finish(). Unset: every command exits 0.
    std::function<std::optional<Ending>(const Call&)> script;
    // A helper (CommandOptions::helper) ends with status 0 when terminated, unless this is set.
    bool helperIgnoresTerminate = false;

    ~FakeCommandRunner() override;

    CommandId run(const std::string& program, const std::vector<std::string>& arguments, CommandOptions options,
                  Finished finished) override;
    void terminate(CommandId id) override;
    void kill(CommandId id) override;
    void letGo(CommandId id) override;
    void stopAndWait(CommandId id, std::chrono::milliseconds timeout) override;

    // Ends a running command; its report comes on the main queue. The result's lastErrorLine is taken
    // as the command's whole standard error.
    void finish(CommandId id, CommandResult result);
    bool isRunning(CommandId id) const { return running_.count(id) != 0; }
    const std::vector<Call>& calls() const { return calls_; }
    std::vector<std::string> lines() const;
    // The calls of one program, by file name.
    std::vector<Call> callsOf(const std::string& program) const;

    std::vector<CommandId> terminated, killed, letGone, stopped;

private:
    std::vector<Call> calls_;
    std::map<CommandId, Finished> running_;
    CommandId lastId_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace orvessa::test
