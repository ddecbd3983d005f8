#include "FrameTrace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace orvessa::FrameTrace {
namespace {
int traceFile() {
    static const int fd = [] {
        const char* path = std::getenv("ORVESSA_FRAME_TRACE");
        if (!path || !*path) return -1;
        return ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    }();
    return fd;
}
} // namespace

bool enabled() { return traceFile() >= 0; }

void mark(const char* stage, std::uint64_t frame, std::uint64_t hostNanoseconds) {
    const int fd = traceFile();
    if (fd < 0) return;
    char line[96];
    const int length = std::snprintf(line, sizeof line, "%s %llu %llu\n", stage, static_cast<unsigned long long>(frame),
                                     static_cast<unsigned long long>(hostNanoseconds));
    // One short write per line: appends from both programs never interleave within a line.
    if (length > 0) (void)!::write(fd, line, static_cast<std::size_t>(length));
}

} // namespace orvessa::FrameTrace
