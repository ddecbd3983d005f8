#pragma once
// Serial queues on one named worker thread each, and the global queue for background work.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvessa {

class SerialQueue {
public:
    using Task = std::function<void()>;

    explicit SerialQueue(std::string label);
    // Runs every task already queued, then joins the thread. Must not run on the queue itself.
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return label_; }
    void async(Task task);
    // Runs `task` on the queue once `delay` has passed on the steady clock (real time, also in tests
    // with a manual main clock). Delayed tasks still pending at destruction are dropped.
    void asyncAfter(std::chrono::steady_clock::duration delay, Task task);
    // Runs `task` on the queue and waits for it. Runs inline when called on the queue itself.
    void sync(const Task& task);
    bool isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    void loop();

    std::string label_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> tasks_;
    std::multimap<std::chrono::steady_clock::time_point, Task> delayed_;
    bool stopping_ = false;
    std::thread thread_;
};

// Concurrent background work on a few shared threads ("orvessa.global"), drained at exit.
class GlobalQueue {
public:
    static GlobalQueue& shared();
    void async(std::function<void()> task);
    // Returns once no task is queued or running on the shared queue (at once when it was never
    // made). For a test's manual clock, which must outlive the background work its test started.
    static void waitUntilSharedQueueIsIdle();

    explicit GlobalQueue(unsigned threads);
    ~GlobalQueue();
    GlobalQueue(const GlobalQueue&) = delete;
    GlobalQueue& operator=(const GlobalQueue&) = delete;

private:
    void loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> tasks_;
    int running_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace orvessa
