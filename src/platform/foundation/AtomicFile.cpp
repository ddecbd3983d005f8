#include "AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvessa {
namespace {
std::string failure(const char* step, int error) { return std::string(step) + ": " + std::strerror(error); }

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
    const auto folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    std::string name = path.filename().string();
    name.insert(name.begin(), '.');
    name += ".XXXXXX";
    std::string temp = (folder / name).string();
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

} // namespace orvessa
