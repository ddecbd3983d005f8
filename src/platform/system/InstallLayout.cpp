#include "InstallLayout.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>
#include <thread>

namespace orvessa {

namespace {

// The refusal of what stands at `file` with this mode when it is not a regular file. The release's
// install script refuses the same in the same words.
std::optional<std::string> notALockFile(const std::filesystem::path& file, mode_t mode) {
    const char* kind = nullptr;
    switch (mode & S_IFMT) {
    case S_IFREG: return std::nullopt;
    case S_IFLNK: kind = "a symbolic link"; break;
    case S_IFIFO: kind = "a named pipe"; break;
    case S_IFDIR: kind = "a folder"; break;
    case S_IFSOCK: kind = "a socket"; break;
    default: kind = "a device"; break;
    }
    return file.string() + " is " + kind + ", not a lock file; nothing was changed: remove it and try again";
}

} // namespace

std::optional<InstallLayout> InstallLayout::of(const std::filesystem::path& program, std::string* reason) {
    auto fail = [reason](std::string why) -> std::optional<InstallLayout> {
        if (reason) *reason = std::move(why);
        return std::nullopt;
    };
    const std::filesystem::path bin = program.parent_path();
    const std::filesystem::path versionFolder = bin.parent_path();
    const std::filesystem::path versions = versionFolder.parent_path();
    if (!program.is_absolute() || program.filename() != "orvessa" || bin.filename() != "bin" ||
        versions.filename() != "versions" || versionFolder.filename().empty() || versions.parent_path() == versions)
        return fail(program.string() + " is not in a per-user installation (<root>/versions/<version>/bin/orvessa)");
    InstallLayout layout{versions.parent_path(), versionFolder.filename().string()};
    const std::filesystem::path current = layout.current();
    struct stat status {};
    if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
        return fail(current.string() + " is not a symbolic link");
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::read_symlink(current, ec);
    auto part = target.begin();
    if (ec || target.is_absolute() || part == target.end() || *part != "versions" || ++part == target.end() ||
        std::next(part) != target.end() || *part == ".." || *part == ".")
        return fail(current.string() + " does not point into versions/");
    return layout;
}

std::optional<std::string> InstallLayout::currentVersion() const {
    const std::filesystem::path file = current() / "VERSION";
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > 64) return std::nullopt;
    std::ifstream in(file);
    std::string line;
    if (!std::getline(in, line)) return std::nullopt;
    if (line.empty()) return std::nullopt;
    return line;
}

std::string InstallLayout::currentFolder() const {
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::read_symlink(current(), ec);
    if (ec || target.parent_path() != "versions") return {};
    return target.filename().string();
}

std::set<std::string> InstallLayout::foldersInUse() const {
    std::set<std::string> folders;
    const std::string prefix = versions().string() + "/";
    std::error_code ec;
    for (const auto& process : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string pid = process.path().filename().string();
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code unreadable; // another user's program, or one that just ended
        const std::string program = std::filesystem::read_symlink(process.path() / "exe", unreadable).string();
        if (unreadable || !program.starts_with(prefix)) continue;
        const std::string rest = program.substr(prefix.size());
        if (const auto slash = rest.find('/'); slash != std::string::npos && slash > 0) folders.insert(rest.substr(0, slash));
    }
    return folders;
}

std::optional<std::string> InstallLayout::writeProblem() const {
    for (const std::filesystem::path& folder : {root, versions()}) {
        struct stat status {};
        if (::lstat(folder.c_str(), &status) != 0) return folder.string() + ": " + std::strerror(errno);
        if (!S_ISDIR(status.st_mode)) return folder.string() + " is not a folder";
        if (status.st_uid != ::geteuid()) return folder.string() + " belongs to another user";
        if (status.st_mode & (S_IWGRP | S_IWOTH)) return folder.string() + " can be changed by other users";
        // Read-only by its mode also for an administrator, whom access() would let write.
        if (!(status.st_mode & S_IWUSR) || ::access(folder.c_str(), W_OK | X_OK) != 0) return folder.string() + " is not writable";
    }
    return lockProblem();
}

std::optional<std::string> InstallLayout::lockProblem() const {
    const std::filesystem::path file = lockFile();
    struct stat status {};
    if (::lstat(file.c_str(), &status) == 0) return notALockFile(file, status.st_mode);
    if (errno == ENOENT) return std::nullopt; // made by the first installer that takes it
    return file.string() + ": " + std::strerror(errno);
}

InstallLock::InstallLock(const InstallLayout& layout, std::chrono::milliseconds wait, const std::atomic<bool>* stop) {
    const std::filesystem::path file = layout.lockFile();
    if (auto problem = layout.lockProblem()) {
        problem_ = std::move(*problem);
        return;
    }
    // What was looked at may have been replaced since: never through a link, never waiting for a
    // named pipe's other end, and what opened must be a regular file.
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        const int error = errno;
        problem_ = layout.lockProblem().value_or(file.string() + ": " + std::strerror(error));
        return;
    }
    struct stat opened {};
    if (::fstat(fd_, &opened) != 0) problem_ = file.string() + ": " + std::strerror(errno);
    else if (auto refusal = notALockFile(file, opened.st_mode)) problem_ = std::move(*refusal);
    if (!problem_.empty()) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    // flock has no timeout of its own: tried again every tenth of a second until the deadline.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            held_ = true;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            problem_ = file.string() + ": " + std::strerror(errno);
            return;
        }
        if (stop && stop->load()) {
            problem_ = "the installation was stopped while it waited for " + file.string();
            return;
        }
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    busy_ = true;
    problem_ = "another installation of Orvessa is running in " + layout.root.string() + " (it holds " + file.string() + ")";
}

InstallLock::~InstallLock() {
    if (fd_ >= 0) ::close(fd_); // the lock goes with the last descriptor of the file
}

std::filesystem::path runningProgramPath() {
    std::error_code ec;
    std::filesystem::path program = std::filesystem::canonical("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : program;
}

} // namespace orvessa
