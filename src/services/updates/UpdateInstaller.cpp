#include "UpdateInstaller.h"

#include "AutoUpdateManager.h"

#include "platform/foundation/Base64.h"
#include "platform/update/UpdateArchive.h"
#include "platform/update/UpdateCrypto.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <set>
#include <system_error>

namespace orvessa {
namespace {

std::string errnoText(const std::filesystem::path& path) { return path.string() + ": " + std::strerror(errno); }

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Removes the staging folder with whatever is left in it, however the installation ends.
class StagingFolder {
public:
    explicit StagingFolder(std::filesystem::path path) : path_(std::move(path)) {}
    ~StagingFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

bool syncFolder(const std::filesystem::path& folder) {
    Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.get() >= 0 && ::fsync(fd.get()) == 0;
}

// The first line of a small text file, without its line break.
std::optional<std::string> readVersionFile(const std::filesystem::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > 64) return std::nullopt;
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line)) return std::nullopt;
    return line;
}

// Points `current` at versions/<name> in one rename.
std::string switchCurrent(const InstallLayout& layout, const std::string& name) {
    const std::filesystem::path temporary = layout.root / ("current.tmp-" + std::to_string(::getpid()));
    ::unlink(temporary.c_str());
    if (::symlink(("versions/" + name).c_str(), temporary.c_str()) != 0) return errnoText(temporary);
    if (::rename(temporary.c_str(), layout.current().c_str()) != 0) {
        const std::string error = errnoText(layout.current());
        ::unlink(temporary.c_str());
        return error;
    }
    syncFolder(layout.root);
    return {};
}

// A folder of its own in versions/ for `version`: its plain name when that is free, or once what
// lies there (left by an installation that ended early) is neither current nor in use and could
// be removed; else the plain name with "-2", "-3", ...
std::optional<std::string> freeFolderFor(const InstallLayout& layout, const std::string& version,
                                         const std::set<std::string>& keep) {
    auto taken = [&layout](const std::string& name) {
        struct stat status {};
        return ::lstat((layout.versions() / name).c_str(), &status) == 0;
    };
    if (!taken(version)) return version;
    if (!keep.count(version)) {
        std::error_code ec;
        std::filesystem::remove_all(layout.versions() / version, ec);
        if (!taken(version)) return version;
    }
    for (int n = 2; n < 100; ++n)
        if (const std::string name = version + "-" + std::to_string(n); !taken(name)) return name;
    return std::nullopt;
}

// Removes what installations left behind: versions other than `keep`, staging folders (but for
// `staging`, which its owner removes) and half-made links to the next current version.
void tidy(const InstallLayout& layout, const std::set<std::string>& keep, const std::filesystem::path& staging) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(layout.versions(), ec)) {
        const std::string name = entry.path().filename().string();
        if (keep.count(name) || entry.path() == staging) continue;
        // Other hidden entries are not ours.
        if (name.starts_with(".") && !name.starts_with(".staging-") && !name.starts_with(".install-")) continue;
        std::error_code ignored;
        std::filesystem::remove_all(entry.path(), ignored);
    }
    for (const auto& entry : std::filesystem::directory_iterator(layout.root, ec)) {
        std::error_code ignored;
        if (entry.path().filename().string().starts_with("current.tmp-") && entry.is_symlink(ignored))
            ::unlink(entry.path().c_str());
    }
}

} // namespace

UpdateInstallResult installUpdate(const UpdateInstallRequest& request) {
    using Reason = UpdateState::Reason;
    const auto reached = [&request](UpdateInstallStep step) {
        if (request.reached) request.reached(step);
    };
    reached(UpdateInstallStep::downloaded);
    UpdateInstallResult result;
    auto fail = [&result](std::string why) {
        result.error = std::move(why);
        return result;
    };
    // The download is unusable: a retry fetches it again.
    auto discard = [&result, &request](std::string why, Reason refusal) {
        std::error_code ec;
        std::filesystem::remove(request.archive, ec);
        result.archiveRemoved = true;
        result.error = std::move(why);
        result.refusal = refusal;
        return result;
    };
    const InstallLayout& layout = request.layout;
    if (auto problem = layout.writeProblem()) return fail(*problem);

    Fd archive(::open(request.archive.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (archive.get() < 0) {
        result.archiveRemoved = errno == ENOENT;
        return fail(errnoText(request.archive));
    }
    // Checked on the very bytes that are unpacked next.
    if (!UpdateCrypto::isSha256Hex(request.sha256)) return discard("the update site gave no valid \"sha256\"", Reason::notSigned);
    const auto signature = base64::decode(request.signature);
    if (!signature || signature->size() != 64) return discard("the update site gave no valid \"signature\"", Reason::notSigned);
    const auto digest = UpdateCrypto::sha256Hex(archive.get());
    if (!digest) return discard(errnoText(request.archive), Reason::none);
    std::string expected = request.sha256;
    for (char& c : expected) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (*digest != expected) return discard("the download's SHA-256 is not the one the update site gave", Reason::damagedDownload);
    if (!UpdateCrypto::verifyEd25519(request.publicKey, UpdateCrypto::signedMessage(request.version, *digest), *signature))
        return discard("the release's signature is not valid", Reason::notSigned);
    if (::lseek(archive.get(), 0, SEEK_SET) != 0) return fail(errnoText(request.archive));
    reached(UpdateInstallStep::verified);
    const InstallLock lock(layout, request.lockWait, request.stop.get());
    if (!lock.held()) {
        result.busy = lock.busy();
        return fail(lock.problem());
    }
    // Another installer may have moved `current` on since the check: never back.
    if (const auto installed = AutoUpdateManager::installedVersion(layout);
        installed && !AutoUpdateManager::isRemoteVersionNewer(*installed, request.version))
        return discard("the installation already has version " + *installed, Reason::none);

    // A full disk says nothing against the release: it stays for a retry once there is room.
    auto noRoom = [&](std::string why) {
        result.error = std::move(why);
        result.diskFull = true;
        result.roomNeeded = UpdateArchive::roomNeeded(archive.get(), layout.versions()).value_or(0);
        return result;
    };
    std::string stagingPattern = (layout.versions() / ".staging-XXXXXX").string();
    if (!::mkdtemp(stagingPattern.data())) {
        if (errno == ENOSPC || errno == EDQUOT) return noRoom("cannot make a staging folder: " + errnoText(layout.versions()));
        return fail("cannot make a staging folder: " + errnoText(layout.versions()));
    }
    const StagingFolder staging(stagingPattern);
    const UpdateArchive::Extraction unpacked = UpdateArchive::extract(archive.get(), staging.path(), request.room);
    if (unpacked.diskFull) return noRoom(unpacked.problem);
    if (!unpacked.problem.empty()) return discard(unpacked.problem, Reason::unusableRelease);
    const std::filesystem::path tree = staging.path() / UpdateArchive::topFolder;
    struct stat program {};
    const std::filesystem::path programPath = tree / "bin" / "orvessa";
    if (::lstat(programPath.c_str(), &program) != 0 || !S_ISREG(program.st_mode) || !(program.st_mode & S_IXUSR))
        return discard("Could not find app: the release has no program bin/orvessa", Reason::unusableRelease);
    const auto shipped = readVersionFile(tree / "VERSION");
    if (!shipped || *shipped != request.version)
        return discard("the release's VERSION is \"" + shipped.value_or("") + "\", not " + request.version, Reason::unusableRelease);
    {
        Fd folder(::open(tree.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.get() < 0 || ::syncfs(folder.get()) != 0) return fail(errnoText(tree));
    }
    reached(UpdateInstallStep::unpacked);

    // What must stay: the version `current` names (also the way back once it is switched) and
    // every version a program runs from, this one included.
    const std::string previous = layout.currentFolder();
    std::set<std::string> keep = layout.foldersInUse();
    keep.insert(layout.version);
    if (!previous.empty()) keep.insert(previous);
    const auto name = freeFolderFor(layout, request.version, keep);
    if (!name) return fail("no free folder for version " + request.version + " in " + layout.versions().string());
    const std::filesystem::path target = layout.versions() / *name;
    if (::renameat2(AT_FDCWD, tree.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) return fail(errnoText(target));
    syncFolder(layout.versions());
    reached(UpdateInstallStep::renamed);

    if (std::string error = switchCurrent(layout, *name); !error.empty()) {
        // `current` is as it was: the new folder goes back to staging, which goes.
        ::rename(target.c_str(), (staging.path() / "unused").c_str());
        return fail(error);
    }
    reached(UpdateInstallStep::switched);
    // The switch must lead to the new program; else back to where it was.
    if (::access(layout.launcher().c_str(), X_OK) != 0 || layout.currentFolder() != *name) {
        const std::string error = errnoText(layout.launcher());
        if (!previous.empty()) switchCurrent(layout, previous);
        return fail(error);
    }

    keep.insert(*name);
    tidy(layout, keep, staging.path());
    std::error_code ec;
    std::filesystem::remove(request.archive, ec);
    reached(UpdateInstallStep::tidied);
    result.ok = true;
    result.archiveRemoved = true;
    return result;
}

} // namespace orvessa
