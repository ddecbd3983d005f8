#pragma once
// Whether camera programs are using the camera: a client count that starts the stream when it has
// been 1 or more for 300 ms (programs that open, query and close do not count) and stops it when it
// drops to 0.
#include "platform/foundation/Scheduler.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <sys/types.h>
#include <unistd.h>

namespace orvessa {

class FrameSink;
class Y4mSink;

class ConsumerMonitor {
public:
    using Callback = std::function<void(bool streaming)>;
    static constexpr double startDelay = 0.3;

    explicit ConsumerMonitor(Scheduler& scheduler) : scheduler_(scheduler) {}
    virtual ~ConsumerMonitor();
    ConsumerMonitor(const ConsumerMonitor&) = delete;
    ConsumerMonitor& operator=(const ConsumerMonitor&) = delete;

    void setCallback(Callback callback) { callback_ = std::move(callback); }
    int clientCount() const { return count_; }
    bool isStreaming() const { return streaming_; }
    // A descriptor to watch for readability, with handleEvents() to call then; -1 when none.
    virtual int fd() const { return -1; }
    virtual void handleEvents() {}

protected:
    Scheduler& scheduler() { return scheduler_; }
    // A new count: a start is announced once it has held for startDelay, a stop at once.
    void setClientCount(int count);

private:
    Scheduler& scheduler_;
    Callback callback_;
    int count_ = 0;
    bool streaming_ = false;
    Scheduler::TaskId pendingStart_ = 0;
};

// Counts the opens and closes of a device node by other programs (inotify), after our own open,
// never below the openers /proc shows. Call handleEvents() when fd() is readable.
class InotifyConsumerMonitor final : public ConsumerMonitor {
public:
    InotifyConsumerMonitor(Scheduler& scheduler, std::filesystem::path node, std::filesystem::path procRoot = "/proc",
                           pid_t ownPid = ::getpid());
    ~InotifyConsumerMonitor() override;

    int fd() const override { return fd_; }
    bool valid() const { return fd_ >= 0 && watch_ >= 0; }
    void handleEvents() override;

    // The processes other than `ownPid` holding `node` open, by their /proc/*/fd links.
    static int countOpeners(const std::filesystem::path& node, const std::filesystem::path& procRoot, pid_t ownPid);

private:
    std::filesystem::path node_;
    std::filesystem::path procRoot_;
    pid_t ownPid_;
    int fd_ = -1;
    int watch_ = -1;
    int count_ = 0;
};

// One client for as long as the monitor exists (a regular output file).
class AlwaysConsumerMonitor final : public ConsumerMonitor {
public:
    using ConsumerMonitor::ConsumerMonitor;
    void begin() { setClientCount(1); }
};

// One client while a reader holds the sink's FIFO open, looked for every checkInterval: a FIFO
// reports no opens of a reader that waits for its writer.
class FifoConsumerMonitor final : public ConsumerMonitor {
public:
    static constexpr double checkInterval = 0.1;
    FifoConsumerMonitor(Scheduler& scheduler, Y4mSink& sink);
    ~FifoConsumerMonitor() override;

private:
    void check();
    Y4mSink& sink_;
    Scheduler::TaskId pendingCheck_ = 0;
};

// Whatever a test says.
class FakeConsumerMonitor final : public ConsumerMonitor {
public:
    using ConsumerMonitor::ConsumerMonitor;
    void setCount(int count) { setClientCount(count); }
};

// The monitor for a sink: open and close counting on a V4L2 node, the reader of a FIFO, always one
// client for a regular file (begun); nothing for other sinks.
std::unique_ptr<ConsumerMonitor> consumerMonitorFor(FrameSink& sink, Scheduler& scheduler);

} // namespace orvessa
