#pragma once
// The X server of a benchmark: its own Xvfb of the given screen size on a free display number,
// ended with the benchmark (also when it dies). DISPLAY points at it.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

namespace orvessa::bench {

// Starts Xvfb with `screen` ("1920x1080x24"); returns its pid. Sets DISPLAY.
inline pid_t startXvfb(const char* screen) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        dup2(fds[1], 3);
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char number[16] = {};
    if (read(fds[0], number, sizeof number - 1) <= 0) throw std::runtime_error("Xvfb did not start");
    close(fds[0]);
    number[std::strcspn(number, "\n")] = '\0';
    setenv("DISPLAY", (std::string(":") + number).c_str(), 1);
    return pid;
}

} // namespace orvessa::bench
