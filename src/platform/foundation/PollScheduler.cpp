#include "PollScheduler.h"

#include "ThreadNames.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace orvessa {
namespace {
sigset_t terminationSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}
} // namespace

PollScheduler::PollScheduler(Signals signals) : handlesSignals_(signals == Signals::handled) {
    if (handlesSignals_) {
        sigset_t set = terminationSignals();
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        signalFd_ = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    }
    eventFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    timerFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
}

PollScheduler::~PollScheduler() {
    for (int fd : {signalFd_, eventFd_, timerFd_})
        if (fd >= 0) ::close(fd);
}

void PollScheduler::wake() {
    const std::uint64_t one = 1;
    ssize_t written;
    do {
        written = ::write(eventFd_, &one, sizeof one);
    } while (written < 0 && errno == EINTR);
}

void PollScheduler::post(Task task) {
    {
        std::lock_guard lock(mutex_);
        posted_.push_back(std::move(task));
    }
    wake();
}

Scheduler::TaskId PollScheduler::schedule(Clock::duration delay, Task task) {
    const TaskId id = nextId();
    std::lock_guard lock(mutex_);
    const auto due = std::chrono::steady_clock::now() + std::max(delay, Clock::duration::zero());
    tasks_.add(due, id, std::move(task));
    rearmTimer();
    return id;
}

void PollScheduler::cancel(TaskId id) {
    Task doomed;
    std::lock_guard lock(mutex_);
    doomed = tasks_.remove(id);
    if (doomed) rearmTimer();
}

void PollScheduler::rearmTimer() {
    itimerspec deadline{};
    if (const auto next = tasks_.nextDue()) {
        const auto due = next->time_since_epoch();
        auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(due).count();
        if (ns <= 0) ns = 1; // 0 would disarm the timer
        deadline.it_value.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
        deadline.it_value.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    }
    // steady_clock is CLOCK_MONOTONIC on Linux, so its epoch is the timer's.
    timerfd_settime(timerFd_, TFD_TIMER_ABSTIME, &deadline, nullptr);
}

void PollScheduler::watch(int fd, std::function<void()> callback) { watched_[fd] = std::move(callback); }

void PollScheduler::unwatch(int fd) { watched_.erase(fd); }

void PollScheduler::stop() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    wake();
}

void PollScheduler::runDue() {
    for (;;) {
        Task task;
        {
            std::lock_guard lock(mutex_);
            if (!posted_.empty()) {
                task = std::move(posted_.front());
                posted_.pop_front();
            } else if (auto due = tasks_.takeDue(std::chrono::steady_clock::now())) {
                task = std::move(due->second);
            } else {
                rearmTimer();
                return;
            }
        }
        task();
    }
}

int PollScheduler::run() {
    for (;;) {
        runDue();
        {
            std::lock_guard lock(mutex_);
            if (stopRequested_) {
                stopRequested_ = false;
                return 0;
            }
        }
        std::vector<pollfd> fds{{signalFd_, POLLIN, 0}, {eventFd_, POLLIN, 0}, {timerFd_, POLLIN, 0}};
        for (const auto& entry : watched_) fds.push_back({entry.first, POLLIN, 0});
        const int ready = ::poll(fds.data(), fds.size(), -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return 0;
        }
        if (signalFd_ >= 0 && (fds[0].revents & POLLIN)) {
            signalfd_siginfo info{};
            if (::read(signalFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
                return static_cast<int>(info.ssi_signo);
        }
        std::uint64_t drained;
        if (fds[1].revents & POLLIN) (void)!::read(eventFd_, &drained, sizeof drained);
        if (fds[2].revents & POLLIN) (void)!::read(timerFd_, &drained, sizeof drained);
        for (std::size_t i = 3; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            // The callback may unwatch itself or others: look it up again each time.
            auto it = watched_.find(fds[i].fd);
            if (it != watched_.end()) {
                auto callback = it->second;
                callback();
            }
        }
    }
}

SchedulerThread::SchedulerThread(std::string label) : label_(std::move(label)) {}

SchedulerThread::~SchedulerThread() {
    if (!thread_.joinable()) return;
    loop_.stop();
    thread_.join();
}

void SchedulerThread::start() {
    std::call_once(started_, [this] {
        thread_ = std::thread([this] {
            ThreadNames::nameCurrentThread(label_);
            loop_.run();
        });
    });
}

void SchedulerThread::post(Task task) {
    start();
    loop_.post(std::move(task));
}

Scheduler::TaskId SchedulerThread::schedule(Clock::duration delay, Task task) {
    start();
    return loop_.schedule(delay, std::move(task));
}

void SchedulerThread::cancel(TaskId id) { loop_.cancel(id); }

} // namespace orvessa
