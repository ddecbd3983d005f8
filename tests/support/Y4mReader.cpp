#include "Y4mReader.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace orvessa::test {

bool Y4mReader::readExactly(char* bytes, std::size_t count) {
    while (count > 0 && !stopping_) {
        pollfd readable{fd_, POLLIN, 0};
        if (::poll(&readable, 1, 100) < 1) continue;
        const ssize_t got = ::read(fd_, bytes, count);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got < 1) return false;
        bytes += got;
        count -= std::size_t(got);
    }
    return count == 0;
}

bool Y4mReader::readLine(std::string& line) {
    line.clear();
    for (char c = 0; readExactly(&c, 1);) {
        if (c == '\n') return true;
        line.push_back(c);
    }
    return false;
}

bool Y4mReader::readHeader() {
    std::string header;
    if (fd_ < 0 || !readLine(header) || header.rfind("YUV4MPEG2 ", 0) != 0) return false;
    for (std::size_t at = header.find(' '); at != std::string::npos; at = header.find(' ', at + 1)) {
        if (header[at + 1] == 'W') width_ = std::atoi(header.c_str() + at + 2);
        if (header[at + 1] == 'H') height_ = std::atoi(header.c_str() + at + 2);
    }
    return width_ > 0 && height_ > 0;
}

bool Y4mReader::readFrame(std::vector<std::uint8_t>& picture) {
    std::string line;
    if (!readLine(line) || line.rfind("FRAME", 0) != 0) return false;
    picture.resize(std::size_t(width_) * std::size_t(height_) * 3 / 2);
    return readExactly(reinterpret_cast<char*>(picture.data()), picture.size());
}

} // namespace orvessa::test
