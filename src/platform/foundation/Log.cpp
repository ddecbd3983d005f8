#include "Log.h"

#include <cstdlib>
#include <iostream>
#include <mutex>
#include <sys/stat.h>
#include <syslog.h>

namespace orvessa {
namespace {
std::mutex outputMutex;
const char* syslogIdent = "orvessa";
bool syslogOpen = false;
Log::Capture::Sink* captureSink = nullptr;

const char* levelName(LogLevel level) {
    switch (level) {
    case LogLevel::debug: return "debug";
    case LogLevel::info: return "info";
    case LogLevel::defaultLevel: return "default";
    case LogLevel::error: return "error";
    case LogLevel::fault: return "fault";
    }
    return "default";
}

int syslogPriority(LogLevel level) {
    switch (level) {
    case LogLevel::debug: return LOG_DEBUG;
    case LogLevel::info: return LOG_INFO;
    case LogLevel::defaultLevel: return LOG_NOTICE;
    case LogLevel::error: return LOG_ERR;
    case LogLevel::fault: return LOG_CRIT;
    }
    return LOG_NOTICE;
}

// Under a systemd unit standard error already is the journal: log there once, not twice.
bool stderrIsJournal() {
    static const bool journal = [] {
        const char* stream = std::getenv("JOURNAL_STREAM");
        if (!stream) return false;
        struct stat st {};
        if (fstat(2, &st) != 0) return false;
        unsigned long long device = 0, inode = 0;
        if (std::sscanf(stream, "%llu:%llu", &device, &inode) != 2) return false;
        return device == static_cast<unsigned long long>(st.st_dev) && inode == static_cast<unsigned long long>(st.st_ino);
    }();
    return journal;
}
} // namespace

Log::Log(std::string subsystem, std::string category)
    : subsystem_(std::move(subsystem)), category_(std::move(category)),
      prefix_("[" + subsystem_ + ":" + category_ + "]") {}

void Log::setIdent(const char* ident) {
    std::lock_guard lock(outputMutex);
    syslogIdent = ident;
    if (syslogOpen) closelog();
    syslogOpen = false;
}

Log::Capture::Capture(Sink sink) {
    std::lock_guard lock(outputMutex);
    captureSink = new Sink(std::move(sink));
}

Log::Capture::~Capture() {
    std::lock_guard lock(outputMutex);
    delete captureSink;
    captureSink = nullptr;
}

void Log::emit(LogLevel level, const char* message) const {
    std::lock_guard lock(outputMutex);
    if (captureSink) (*captureSink)(level, prefix_, message);
    // Debug lines are for whoever asks the journal for them, not for the terminal.
    const bool debug = level == LogLevel::debug;
    if (!debug) {
        std::fprintf(stderr, "%s %s: %s\n", prefix_.c_str(), levelName(level), message);
        std::fflush(stderr);
    }
    if (!debug && stderrIsJournal()) return;
    if (!syslogOpen) {
        openlog(syslogIdent, LOG_PID, LOG_USER);
        syslogOpen = true;
    }
    syslog(syslogPriority(level), "%s %s", prefix_.c_str(), message);
}

const Log& defaultLog() {
    static const Log log("com.tevandel.Orvessa", "default");
    return log;
}

void printLine(std::string_view line) {
    std::lock_guard lock(outputMutex);
    std::cout.write(line.data(), static_cast<std::streamsize>(line.size()));
    std::cout.put('\n');
    std::cout.flush();
}

} // namespace orvessa
