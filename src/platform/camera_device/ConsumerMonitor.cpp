#include "ConsumerMonitor.h"

#include "FrameSink.h"

#include <cerrno>
#include <climits>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace orvessa {

ConsumerMonitor::~ConsumerMonitor() {
    if (pendingStart_) scheduler_.cancel(pendingStart_);
}

void ConsumerMonitor::setClientCount(int count) {
    count_ = std::max(count, 0);
    if (count_ == 0) {
        if (pendingStart_) scheduler_.cancel(std::exchange(pendingStart_, 0));
        if (streaming_) {
            streaming_ = false;
            if (callback_) callback_(false);
        }
        return;
    }
    if (streaming_ || pendingStart_) return;
    pendingStart_ = scheduler_.schedule(seconds(startDelay), [this] {
        pendingStart_ = 0;
        if (count_ == 0 || streaming_) return;
        streaming_ = true;
        if (callback_) callback_(true);
    });
}

InotifyConsumerMonitor::InotifyConsumerMonitor(Scheduler& scheduler, std::filesystem::path node,
                                               std::filesystem::path procRoot, pid_t ownPid)
    : ConsumerMonitor(scheduler), node_(std::move(node)), procRoot_(std::move(procRoot)), ownPid_(ownPid) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return;
    watch_ = inotify_add_watch(fd_, node_.c_str(), IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE);
    count_ = countOpeners(node_, procRoot_, ownPid_);
    setClientCount(count_);
}

InotifyConsumerMonitor::~InotifyConsumerMonitor() {
    if (fd_ >= 0) ::close(fd_);
}

void InotifyConsumerMonitor::handleEvents() {
    alignas(inotify_event) char buffer[4096];
    bool overflow = false;
    for (;;) {
        const ssize_t length = ::read(fd_, buffer, sizeof buffer);
        if (length <= 0) break;
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            if (event->mask & IN_Q_OVERFLOW) overflow = true;
            else if (event->mask & IN_OPEN) ++count_;
            else if (event->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) count_ = std::max(0, count_ - 1);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    // The kernel merges identical events that follow each other unread, and drops them when its
    // queue overflows: the openers visible in /proc are a floor (other users' stay invisible).
    const int visible = countOpeners(node_, procRoot_, ownPid_);
    if (overflow) count_ = visible;
    setClientCount(std::max(count_, visible));
}

int InotifyConsumerMonitor::countOpeners(const std::filesystem::path& node, const std::filesystem::path& procRoot,
                                         pid_t ownPid) {
    std::error_code ec;
    const auto target = std::filesystem::weakly_canonical(node, ec);
    int openers = 0;
    for (const auto& process : std::filesystem::directory_iterator(procRoot, ec)) {
        const auto name = process.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (std::stol(name) == ownPid) continue;
        std::error_code fdError;
        for (const auto& link : std::filesystem::directory_iterator(process.path() / "fd", fdError)) {
            std::error_code linkError;
            if (std::filesystem::read_symlink(link.path(), linkError) == target) ++openers;
        }
    }
    return openers;
}

FifoConsumerMonitor::FifoConsumerMonitor(Scheduler& scheduler, Y4mSink& sink) : ConsumerMonitor(scheduler), sink_(sink) {
    check();
}

FifoConsumerMonitor::~FifoConsumerMonitor() {
    if (pendingCheck_) scheduler().cancel(pendingCheck_);
}

void FifoConsumerMonitor::check() {
    // Opening the FIFO without blocking succeeds only while a reader is there; a reader that left
    // is noticed by the next write, which closes it.
    setClientCount(sink_.pollForReader() ? 1 : 0);
    pendingCheck_ = scheduler().schedule(seconds(checkInterval), [this] { check(); });
}

std::unique_ptr<ConsumerMonitor> consumerMonitorFor(FrameSink& sink, Scheduler& scheduler) {
    if (auto* device = dynamic_cast<V4l2Sink*>(&sink)) return std::make_unique<InotifyConsumerMonitor>(scheduler, device->node());
    auto* file = dynamic_cast<Y4mSink*>(&sink);
    if (!file) return nullptr;
    if (file->isFifo()) return std::make_unique<FifoConsumerMonitor>(scheduler, *file);
    auto always = std::make_unique<AlwaysConsumerMonitor>(scheduler);
    always->begin();
    return always;
}

} // namespace orvessa
