#pragma once
// A child process for tests: started with arguments and extra environment, its standard output
// and error captured, waited for with a deadline, killed with its process group when dropped.
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvessa::test {

// How long a started program may take for one step (to its first lines, its menu, the first camera
// picture after a hotkey): a hang still shows. The sanitizer build on two processors shared with a
// compiler takes about 10 s from start to its menu and from the mirroring hotkey to the first
// full-screen camera picture; with the machine's other processors just as busy, over 30 s.
inline constexpr std::chrono::seconds kProgramStepWait{90};

class Process {
public:
    Process(std::vector<std::string> argv, std::map<std::string, std::string> env = {}, bool captureOutput = true);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    int pid() const { return pid_; }
    bool running();
    void signal(int signalNumber);
    // True once every thread of the child is stopped (after SIGSTOP, say).
    bool stopped() const;
    // True while every thread of the child and of the processes it started sleeps until something
    // happens (as on a named pipe no one opens): none runs, waits to run or waits for the disk.
    bool asleep() const;
    // The exit status (or 128 + signal) once it ends within `timeout`; nothing on timeout.
    std::optional<int> wait(std::chrono::milliseconds timeout);
    // What each thread of the child and of the processes it started is doing (state, kernel wait,
    // processor time): said when the child misses a deadline, and by tests that need it then.
    std::string threads() const;
    // Reads what the child wrote so far (non-blocking) and returns everything collected.
    const std::string& out();
    const std::string& err();
    // Waits until standard output holds `text`, or the timeout passes.
    bool waitForOutput(const std::string& text, std::chrono::milliseconds timeout);
    // Writes to the child's standard input.
    void write(const std::string& text);
    void closeInput();

private:
    void drain();
    int pid_ = -1;
    int outFd_ = -1, errFd_ = -1, inFd_ = -1;
    std::string out_, err_;
    std::optional<int> status_;
};

// The whole text of a /proc file; empty when it cannot be read, as when its process or thread
// ended meanwhile (reading then fails with ESRCH, which an ifstream's buffer throws).
std::string readProcFile(const std::filesystem::path& file);

// Runs xdotool with `args` on the current display; its exit status (-1 when it hangs).
int xdotool(std::vector<std::string> args);

// The path of a program built in this tree (a test tool, or one of the programs in bin/).
std::string toolPath(const std::string& name);

} // namespace orvessa::test
