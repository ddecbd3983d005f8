#pragma once
// The per-user installation the release's installer makes: <root>/versions/<x.y.z>/ holds each
// version, <root>/current is a link to versions/<x.y.z>, and the user starts <root>/current/bin/orvessa.
// Only a program inside it can replace itself with a newer version.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace orvessa {

struct InstallLayout {
    std::filesystem::path root;
    // The name of the folder in versions/ that holds `program`.
    std::string version;

    std::filesystem::path versions() const { return root / "versions"; }
    std::filesystem::path current() const { return root / "current"; }
    // The path that always names the current version's program.
    std::filesystem::path launcher() const { return root / "current" / "bin" / "orvessa"; }
    // The file every installer into this layout locks (flock) while it installs and tidies: the
    // release's install script takes the same lock.
    std::filesystem::path lockFile() const { return root / "install.lock"; }

    // The layout `program` (a real path, as /proc/self/exe resolves) lies in: it is
    // <root>/versions/<version>/bin/orvessa and <root>/current is a symbolic link into versions/.
    // Nothing otherwise, with `reason` saying why.
    static std::optional<InstallLayout> of(const std::filesystem::path& program, std::string* reason = nullptr);

    // The first line of the VERSION file in the version `current` names; nothing without one.
    std::optional<std::string> currentVersion() const;
    // The name of the folder in versions/ that `current` names; empty when it names none.
    std::string currentFolder() const;
    // The folders in versions/ that a running program of this user was started from.
    std::set<std::string> foldersInUse() const;

    // Why this user cannot replace versions here: <root> and versions/ must be folders this user
    // owns and can write, and no one else can, and the lock's place must hold a lock file or
    // nothing (lockProblem). Nothing when they can be.
    std::optional<std::string> writeProblem() const;
    // Why the lock cannot be taken: something other than a regular file stands in its place (a
    // link could lead anywhere, a named pipe would hold the installer for ever). Looked at without
    // opening it. Nothing when a lock file or nothing is there.
    std::optional<std::string> lockProblem() const;
};

// One installation at a time: holds the layout's lock from its making to its end. Another installer
// holding it is waited for, up to `wait`, or until `stop` (when given) turns true: a program that
// quits does not wait for another installer to finish.
class InstallLock {
public:
    static constexpr std::chrono::seconds defaultWait{30};

    explicit InstallLock(const InstallLayout& layout, std::chrono::milliseconds wait = defaultWait,
                         const std::atomic<bool>* stop = nullptr);
    ~InstallLock();
    InstallLock(const InstallLock&) = delete;
    InstallLock& operator=(const InstallLock&) = delete;

    bool held() const { return held_; }
    // Not held because another installer kept it for the whole wait.
    bool busy() const { return busy_; }
    // Why it is not held.
    const std::string& problem() const { return problem_; }

private:
    int fd_ = -1;
    bool held_ = false;
    bool busy_ = false;
    std::string problem_;
};

// The real path of the running program.
std::filesystem::path runningProgramPath();

} // namespace orvessa
