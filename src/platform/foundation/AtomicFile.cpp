#include "AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvessa {
namespace {
std::string failure(const char* step, int error) { return std::string(step) + ": " + std::strerror(error); }

// A temporary file is named ".<name>." and mkostemp's six letters or digits.
constexpr std::size_t kUniqueLength = 6;

std::string temporaryPrefix(const std::filesystem::path& path) { return "." + path.filename().string() + "."; }

bool isTemporaryName(std::string_view name, std::string_view prefix) {
    if (name.size() != prefix.size() + kUniqueLength || !name.starts_with(prefix)) return false;
    name.remove_prefix(prefix.size());
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

std::filesystem::path folderOf(const std::filesystem::path& path) {
    return path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}
} // namespace

std::string AtomicFile::write(const std::filesystem::path& path, std::string_view bytes, unsigned mode,
                              const std::function<bool()>& failBeforeRename) {
    const auto folder = folderOf(path);
    std::string temp = (folder / (temporaryPrefix(path) + std::string(kUniqueLength, 'X'))).string();
    const int fd = mkostemp(temp.data(), O_CLOEXEC); // O_EXCL, mode 0600
    if (fd < 0) return failure("create temporary file", errno);

    std::string error;
    if (fchmod(fd, static_cast<mode_t>(mode)) != 0) error = failure("chmod", errno);
    else if (!writeAll(fd, bytes)) error = failure("write", errno);
    else if (fsync(fd) != 0) error = failure("fsync", errno);
    if (::close(fd) != 0 && error.empty()) error = failure("close", errno);
    if (error.empty() && failBeforeRename && failBeforeRename()) error = "rename: injected failure";
    if (error.empty() && ::rename(temp.c_str(), path.c_str()) != 0) error = failure("rename", errno);
    if (!error.empty()) {
        ::unlink(temp.c_str());
        return error;
    }
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        ::close(dirFd);
    }
    return {};
}

AtomicFile::Removal AtomicFile::removeLeftovers(const std::filesystem::path& path) {
    Removal removal;
    const auto folder = folderOf(path);
    const std::string prefix = temporaryPrefix(path);
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec), end;
    if (ec) {
        if (ec != std::errc::no_such_file_or_directory) removal.failures.push_back(folder.string() + ": " + ec.message());
        return removal;
    }
    for (; it != end; it.increment(ec)) {
        if (!isTemporaryName(it->path().filename().string(), prefix)) continue;
        std::error_code statError;
        if (!std::filesystem::is_regular_file(it->symlink_status(statError))) continue;
        if (::unlink(it->path().c_str()) == 0) removal.removed.push_back(it->path());
        else if (errno != ENOENT) removal.failures.push_back(it->path().string() + ": " + std::strerror(errno));
    }
    if (ec) removal.failures.push_back(folder.string() + ": " + ec.message());
    return removal;
}

} // namespace orvessa
