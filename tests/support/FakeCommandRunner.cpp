#include "FakeCommandRunner.h"

#include "platform/foundation/Scheduler.h"

#include <filesystem>

namespace orvessa::test {

std::string FakeCommandRunner::Call::line() const {
    std::string text = program;
    for (const auto& argument : arguments) text += " " + argument;
    return text;
}

FakeCommandRunner::~FakeCommandRunner() = default;

CommandRunner::CommandId FakeCommandRunner::run(const std::string& program, const std::vector<std::string>& arguments,
                                                CommandOptions options, Finished finished) {
    const CommandId id = ++lastId_;
    Call call{id, std::filesystem::path(program).filename().string(), arguments, options};
    calls_.push_back(call);
    running_[id] = std::move(finished);
    std::optional<Ending> ending = script ? script(call) : std::optional<Ending>(Ending{});
    if (ending)
        MainQueue::after(ending->delaySeconds, [alive = std::weak_ptr<bool>(alive_), this, id, result = ending->result] {
            if (alive.lock()) finish(id, result);
        });
    return id;
}

void FakeCommandRunner::finish(CommandId id, CommandResult result) {
    auto it = running_.find(id);
    if (it == running_.end()) return;
    auto finished = std::move(it->second);
    running_.erase(it);
    result.lastErrorLine = lastErrorLine(result.lastErrorLine); // as the real runner cleans standard error
    MainQueue::async([alive = std::weak_ptr<bool>(alive_), finished = std::move(finished), result] {
        if (alive.lock() && finished) finished(result);
    });
}

void FakeCommandRunner::terminate(CommandId id) {
    terminated.push_back(id);
    for (const auto& call : calls_)
        if (call.id == id && call.options.helper && !helperIgnoresTerminate) finish(id, {});
}

void FakeCommandRunner::kill(CommandId id) {
    killed.push_back(id);
    running_.erase(id);
}

void FakeCommandRunner::letGo(CommandId id) {
    letGone.push_back(id);
    running_.erase(id);
}

void FakeCommandRunner::stopAndWait(CommandId id, std::chrono::milliseconds) {
    stopped.push_back(id);
    running_.erase(id);
}

std::vector<std::string> FakeCommandRunner::lines() const {
    std::vector<std::string> lines;
    for (const auto& call : calls_) lines.push_back(call.line());
    return lines;
}

std::vector<FakeCommandRunner::Call> FakeCommandRunner::callsOf(const std::string& program) const {
    std::vector<Call> matching;
    for (const auto& call : calls_)
        if (call.program == program) matching.push_back(call);
    return matching;
}

} // namespace orvessa::test
