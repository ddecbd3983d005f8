#include "SmallFile.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace orvessa {

SmallFile SmallFile::read(int directoryFd, const char* name, std::size_t limit) {
    SmallFile file;
    // The name is resolved once, into a handle that opens nothing: a device is never opened (a
    // serial line toggles its lines when it is), nor a FIFO. Only a regular file is then opened,
    // through that handle, so it is the very file that was looked at.
    const int handle = ::openat(directoryFd, name, O_PATH | O_CLOEXEC);
    if (handle < 0) {
        file.error = errno;
        return file;
    }
    struct stat info {};
    if (::fstat(handle, &info) != 0) {
        file.error = errno;
        ::close(handle);
        return file;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(handle);
        file.status = Status::notRegular;
        return file;
    }
    if (info.st_size < 0 || std::size_t(info.st_size) > limit) {
        ::close(handle);
        file.status = Status::tooLarge;
        return file;
    }
    // Non-blocking and without a controlling terminal, should it be anything but a file after all.
    const int fd = ::open(("/proc/self/fd/" + std::to_string(handle)).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) file.error = errno;
    ::close(handle);
    if (fd < 0) return file;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != info.st_dev || opened.st_ino != info.st_ino) {
        ::close(fd);
        file.status = Status::notRegular;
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
            file.error = errno;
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
