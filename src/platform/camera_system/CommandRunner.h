#pragma once
// The programs the camera setup runs: absolute paths with fixed argument lists, never through a
// shell and never with values from settings. Every call is on the main thread, and so is every report.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvessa {

struct CommandResult {
    enum class Ending { exited, crashed, failedToStart };
    Ending ending = Ending::exited;
    int exitCode = 0;          // the exit status; the signal's number when it crashed
    std::string lastErrorLine; // see lastErrorLine()
    bool succeeded() const { return ending == Ending::exited && exitCode == 0; }
};

struct CommandOptions {
    // A long-running program: its output goes to ours, and it is sent SIGTERM when we end, however
    // we end. Otherwise its standard output is dropped and the end of its standard error kept.
    bool helper = false;
};

class CommandRunner {
public:
    using CommandId = std::uint64_t;
    using Finished = std::function<void(const CommandResult&)>;

    virtual ~CommandRunner() = default;

    // Starts `program`; `finished` runs once when it has ended (or could not start), unless it was
    // killed, let go or stopped first. Never 0.
    virtual CommandId run(const std::string& program, const std::vector<std::string>& arguments, CommandOptions options,
                          Finished finished) = 0;
    // SIGTERM; `finished` still runs.
    virtual void terminate(CommandId id) = 0;
    // SIGKILL; `finished` never runs.
    virtual void kill(CommandId id) = 0;
    // SIGTERM, and nothing waits for it any more: for a program that may run as another user by
    // then (pkexec), which quitting must not wait for. `finished` never runs.
    virtual void letGo(CommandId id) = 0;
    // SIGTERM, then waits at most `timeout` and sends SIGKILL. Blocks: only for quitting.
    virtual void stopAndWait(CommandId id, std::chrono::milliseconds timeout) = 0;
};

// The last non-empty line of a program's standard error, without control characters, cut to at
// most 200 bytes (never inside a UTF-8 character).
std::string lastErrorLine(std::string_view errorOutput);

} // namespace orvessa
