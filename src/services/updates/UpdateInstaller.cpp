#include "UpdateInstaller.h"

#include "platform/foundation/Base64.h"
#include "platform/update/UpdateArchive.h"
#include "platform/update/UpdateCrypto.h"

#include <fcntl.h>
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

} // namespace

UpdateInstallResult installUpdate(const UpdateInstallRequest& request) {
    UpdateInstallResult result;
    auto fail = [&result](std::string why) {
        result.error = std::move(why);
        return result;
    };
    // The download is unusable: a retry fetches it again.
    auto discard = [&result, &request](std::string why) {
        std::error_code ec;
        std::filesystem::remove(request.archive, ec);
        result.archiveRemoved = true;
        result.error = std::move(why);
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
    if (!UpdateCrypto::isSha256Hex(request.sha256)) return discard("the update site gave no valid \"sha256\"");
    const auto signature = base64::decode(request.signature);
    if (!signature || signature->size() != 64) return discard("the update site gave no valid \"signature\"");
    const auto digest = UpdateCrypto::sha256Hex(archive.get());
    if (!digest) return discard(errnoText(request.archive));
    std::string expected = request.sha256;
    for (char& c : expected) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (*digest != expected) return discard("the download's SHA-256 is not the one the update site gave");
    if (!UpdateCrypto::verifyEd25519(request.publicKey, UpdateCrypto::signedMessage(request.version, *digest), *signature))
        return discard("the release's signature is not valid");
    if (::lseek(archive.get(), 0, SEEK_SET) != 0) return fail(errnoText(request.archive));

    std::string stagingPattern = (layout.versions() / ".staging-XXXXXX").string();
    if (!::mkdtemp(stagingPattern.data())) return fail("cannot make a staging folder: " + errnoText(layout.versions()));
    const StagingFolder staging(stagingPattern);
    if (const std::string problem = UpdateArchive::extract(archive.get(), staging.path()); !problem.empty())
        return discard(problem);
    const std::filesystem::path tree = staging.path() / UpdateArchive::topFolder;
    struct stat program {};
    const std::filesystem::path programPath = tree / "bin" / "orvessa";
    if (::lstat(programPath.c_str(), &program) != 0 || !S_ISREG(program.st_mode) || !(program.st_mode & S_IXUSR))
        return discard("Could not find app: the release has no program bin/orvessa");
    const auto shipped = readVersionFile(tree / "VERSION");
    if (!shipped || *shipped != request.version)
        return discard("the release's VERSION is \"" + shipped.value_or("") + "\", not " + request.version);
    {
        Fd folder(::open(tree.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.get() < 0 || ::syncfs(folder.get()) != 0) return fail(errnoText(tree));
    }

    // versions/<version>, with a folder of that name moved aside first.
    const std::filesystem::path target = layout.versions() / request.version;
    std::optional<std::filesystem::path> aside;
    struct stat existing {};
    if (::lstat(target.c_str(), &existing) == 0) {
        aside = staging.path() / "replaced";
        if (::rename(target.c_str(), aside->c_str()) != 0) return fail(errnoText(target));
    }
    auto restoreAside = [&] {
        if (aside) ::rename(aside->c_str(), target.c_str());
    };
    if (::rename(tree.c_str(), target.c_str()) != 0) {
        const std::string error = errnoText(target);
        restoreAside();
        return fail(error);
    }
    syncFolder(layout.versions());

    std::error_code ec;
    const std::filesystem::path before = std::filesystem::read_symlink(layout.current(), ec);
    const std::string previous = ec ? std::string() : before.filename().string();
    if (std::string error = switchCurrent(layout, request.version); !error.empty()) {
        // `current` is as it was: the new folder goes back to staging, which goes.
        ::rename(target.c_str(), (staging.path() / "unused").c_str());
        restoreAside();
        return fail(error);
    }
    // The switch must lead to the new program; else back to where it was.
    if (::access(layout.launcher().c_str(), X_OK) != 0 || std::filesystem::read_symlink(layout.current(), ec).filename() != request.version) {
        const std::string error = errnoText(layout.launcher());
        if (!previous.empty() && previous != request.version) switchCurrent(layout, previous);
        return fail(error);
    }

    // The previous version stays for going back, the running one because it runs.
    const std::set<std::string> keep{request.version, previous, layout.version};
    for (const auto& entry : std::filesystem::directory_iterator(layout.versions(), ec)) {
        const std::string name = entry.path().filename().string();
        // Staging folders that an ended run left behind go too; other hidden entries are not ours.
        if (keep.count(name) || (name.starts_with(".") && (!name.starts_with(".staging-") || entry.path() == staging.path())))
            continue;
        std::error_code ignored;
        std::filesystem::remove_all(entry.path(), ignored);
    }
    std::filesystem::remove(request.archive, ec);
    result.ok = true;
    result.archiveRemoved = true;
    return result;
}

} // namespace orvessa
