#include "CameraDeviceList.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace orvessa {
namespace {
// A device name is at most 32 bytes in the kernel; anything longer is not ours.
constexpr std::size_t nameLimit = 64;

std::optional<std::string> readName(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    char buffer[nameLimit + 2];
    std::size_t length = 0;
    while (length < sizeof buffer) {
        const ssize_t got = ::read(fd, buffer + length, sizeof buffer - length);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        length += static_cast<std::size_t>(got);
    }
    ::close(fd);
    if (length > nameLimit + 1) return std::nullopt;
    std::string name(buffer, length);
    if (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
}
} // namespace

std::optional<std::string> listedVideoDevice(const std::filesystem::path& video4linux, const std::string& label) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(video4linux, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (entry.rfind("video", 0) != 0) continue;
        if (readName(it->path() / "name") == label) return entry;
    }
    return std::nullopt;
}

} // namespace orvessa
