#include "SmallFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvessa {

SmallFile SmallFile::read(int directoryFd, const char* name, std::size_t limit) {
    SmallFile file;
    // Non-blocking: a FIFO opens at once instead of waiting for a writer; no controlling terminal.
    const int fd = ::openat(directoryFd, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return file;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        file.status = Status::notRegular;
        return file;
    }
    if (info.st_size < 0 || std::size_t(info.st_size) > limit) {
        ::close(fd);
        file.status = Status::tooLarge;
        return file;
    }
    // Room for the size fstat told and one byte more; a file that grew since gets room up to one
    // byte past the limit, which tells it is too large.
    file.bytes.resize(std::size_t(info.st_size) + 1);
    std::size_t filled = 0;
    while (true) {
        if (filled == file.bytes.size()) {
            if (filled > limit) break;
            file.bytes.resize(limit + 1);
        }
        const ssize_t got = ::read(fd, file.bytes.data() + filled, file.bytes.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ::close(fd);
            file.bytes.clear();
            file.status = Status::readFailed;
            return file;
        }
        if (got == 0) break;
        filled += std::size_t(got);
    }
    ::close(fd);
    if (filled > limit) {
        file.bytes.clear();
        file.status = Status::tooLarge;
        return file;
    }
    file.bytes.resize(filled);
    file.status = Status::read;
    return file;
}

SmallFile SmallFile::read(const std::string& path, std::size_t limit) { return read(AT_FDCWD, path.c_str(), limit); }

} // namespace orvessa
