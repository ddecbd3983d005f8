#include "support/Process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace orvessa::test {

namespace {

// The child's environment: ours with `changes` applied (an empty value removes the variable).
std::vector<std::string> childEnvironment(const std::map<std::string, std::string>& changes) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view text(*entry);
        const auto equals = text.find('=');
        if (equals != std::string_view::npos && changes.count(std::string(text.substr(0, equals)))) continue;
        entries.emplace_back(text);
    }
    for (const auto& [key, value] : changes)
        if (!value.empty()) entries.push_back(key + "=" + value);
    return entries;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> list;
    for (auto& text : strings) list.push_back(text.data());
    list.push_back(nullptr);
    return list;
}

} // namespace

// posix_spawn, not fork and exec: the tests run threads, and a forked child that allocates or sets
// its environment before exec can wait forever on a lock another thread held at the fork.
Process::Process(std::vector<std::string> argv, std::map<std::string, std::string> env, bool captureOutput) {
    int out[2] = {-1, -1}, err[2] = {-1, -1}, in[2] = {-1, -1};
    if (::pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    if (captureOutput && (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)) throw std::runtime_error("pipe");
    std::vector<std::string> environment = childEnvironment(env);
    std::vector<char*> args = pointers(argv), envp = pointers(environment);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
    ::posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    if (captureOutput) {
        ::posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        ::posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    }
    sigset_t none;
    sigemptyset(&none);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setpgroup(&attributes, 0);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    // A name without a slash is looked up in our PATH, not in a PATH that `env` gives the child.
    const int error = ::posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    for (int fd : {in[0], out[1], err[1]})
        if (fd >= 0) ::close(fd);
    inFd_ = in[1];
    outFd_ = out[0];
    errFd_ = err[0];
    if (captureOutput) {
        ::fcntl(outFd_, F_SETFL, O_NONBLOCK);
        ::fcntl(errFd_, F_SETFL, O_NONBLOCK);
    }
    if (error != 0) {
        // As a shell says it: the program did not start, status 127.
        err_ = "exec " + argv[0] + ": " + std::strerror(error) + "\n";
        status_ = 127;
        return;
    }
    pid_ = pid;
}

Process::~Process() {
    if (running()) {
        ::kill(-pid_, SIGKILL);
        wait(std::chrono::seconds(5));
    }
    for (int fd : {outFd_, errFd_, inFd_})
        if (fd >= 0) ::close(fd);
}

bool Process::running() {
    if (status_) return false;
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    return true;
}

void Process::signal(int signalNumber) {
    if (running()) ::kill(pid_, signalNumber);
}

std::string readProcFile(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) text.clear();
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

namespace {
std::string firstLine(const std::filesystem::path& file) {
    const std::string text = readProcFile(file);
    return text.substr(0, text.find('\n'));
}

// The fields of a /proc stat file after "pid (name)": the state first, then the parent, the
// process group and so on; nothing when the file cannot be read.
std::vector<std::string> statFields(const std::filesystem::path& file) {
    const std::string line = firstLine(file);
    const auto close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) return {};
    std::istringstream fields(line.substr(close + 2));
    return {std::istream_iterator<std::string>(fields), {}};
}

// Calls `each` with the /proc folder of every process in the process group.
template <typename Each>
void forEachInGroup(int group, Each each) {
    std::error_code ec;
    for (const auto& process : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = process.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const auto fields = statFields(process.path() / "stat");
        if (fields.size() < 3 || fields[2] != std::to_string(group)) continue; // the process group
        each(process.path());
    }
}

// What each thread of each process in the group is doing: its name, its state, where in the
// kernel it waits and the processor time it has used, so that a child that did not end in time
// shows whether it was still working or stuck.
std::string describeGroup(int group) {
    std::string text;
    forEachInGroup(group, [&text](const std::filesystem::path& process) {
        text += "process " + process.filename().string() + " (" + firstLine(process / "comm") + "):\n";
        std::error_code ec;
        for (const auto& task : std::filesystem::directory_iterator(process / "task", ec)) {
            const auto values = statFields(task.path() / "stat");
            if (values.size() < 13) continue;
            const long ticks = std::stol(values[11]) + std::stol(values[12]); // user and system time
            text += "  " + firstLine(task.path() / "comm") + " " + values[0] + " wchan=" + firstLine(task.path() / "wchan") +
                    " cpu=" + std::to_string(ticks * 1000 / ::sysconf(_SC_CLK_TCK)) + "ms\n";
        }
    });
    return text;
}
} // namespace

bool Process::asleep() const {
    bool any = false, awake = false;
    forEachInGroup(pid_, [&](const std::filesystem::path& process) {
        std::error_code ec;
        for (const auto& task : std::filesystem::directory_iterator(process / "task", ec)) {
            const auto fields = statFields(task.path() / "stat");
            if (fields.empty()) continue; // ended meanwhile
            any = true;
            awake = awake || fields[0] != "S";
        }
    });
    return any && !awake;
}

bool Process::stopped() const {
    std::error_code error;
    const auto tasks = std::filesystem::path("/proc") / std::to_string(pid_) / "task";
    bool any = false;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        const auto fields = statFields(task.path() / "stat");
        if (fields.empty() || (fields[0] != "T" && fields[0] != "t")) return false;
        any = true;
    }
    return any && !error;
}

std::string Process::threads() const { return describeGroup(pid_); }

std::optional<int> Process::wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (running()) {
        drain();
        if (std::chrono::steady_clock::now() >= deadline) {
            err_ += "\n[still running after " + std::to_string(timeout.count()) + " ms]\n" + threads();
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    drain();
    return status_;
}

void Process::drain() {
    char buffer[4096];
    for (auto [fd, target] : {std::pair{outFd_, &out_}, std::pair{errFd_, &err_}}) {
        if (fd < 0) continue;
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            target->append(buffer, static_cast<std::size_t>(n));
        }
    }
}

const std::string& Process::out() {
    drain();
    return out_;
}

const std::string& Process::err() {
    drain();
    return err_;
}

bool Process::waitForOutput(const std::string& text, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        drain();
        if (out_.find(text) != std::string::npos) return true;
        if (std::chrono::steady_clock::now() >= deadline || !running()) {
            drain();
            return out_.find(text) != std::string::npos;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void Process::write(const std::string& text) {
    if (inFd_ >= 0) (void)!::write(inFd_, text.data(), text.size());
}

void Process::closeInput() {
    if (inFd_ >= 0) ::close(inFd_);
    inFd_ = -1;
}

int xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    Process run(std::move(args));
    return run.wait(std::chrono::seconds(10)).value_or(-1);
}

std::string toolPath(const std::string& name) {
    const char* build = std::getenv("ORVESSA_BUILD_DIR");
    const std::string root = build ? build : ".";
    if (name.rfind("orvessa", 0) == 0) return root + "/bin/" + name;
    return root + "/tests/tools/" + name;
}

} // namespace orvessa::test
