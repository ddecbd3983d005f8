#include "SerialQueue.h"

#include "ThreadNames.h"

#include <algorithm>
#include <atomic>
#include <future>

namespace orvessa {

SerialQueue::SerialQueue(std::string label) : label_(std::move(label)) {
    thread_ = std::thread([this] {
        ThreadNames::nameCurrentThread(label_);
        loop();
    });
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void SerialQueue::async(Task task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void SerialQueue::asyncAfter(std::chrono::steady_clock::duration delay, Task task) {
    {
        std::lock_guard lock(mutex_);
        delayed_.emplace(std::chrono::steady_clock::now() + delay, std::move(task));
    }
    wake_.notify_one();
}

void SerialQueue::sync(const Task& task) {
    if (isCurrent()) {
        task();
        return;
    }
    std::promise<void> done;
    async([&] {
        task();
        done.set_value();
    });
    done.get_future().wait();
}

void SerialQueue::loop() {
    for (;;) {
        Task task;
        {
            std::unique_lock lock(mutex_);
            for (;;) {
                if (!tasks_.empty()) {
                    task = std::move(tasks_.front());
                    tasks_.pop_front();
                    break;
                }
                if (stopping_) return; // drained; delayed work is dropped
                if (!delayed_.empty() && delayed_.begin()->first <= std::chrono::steady_clock::now()) {
                    task = std::move(delayed_.begin()->second);
                    delayed_.erase(delayed_.begin());
                    break;
                }
                if (delayed_.empty()) wake_.wait(lock);
                else wake_.wait_until(lock, delayed_.begin()->first);
            }
        }
        task();
    }
}

namespace {
std::atomic<GlobalQueue*> sharedGlobalQueue{nullptr};
}

GlobalQueue& GlobalQueue::shared() {
    static GlobalQueue queue(std::clamp(std::thread::hardware_concurrency(), 2U, 4U));
    sharedGlobalQueue.store(&queue, std::memory_order_release);
    return queue;
}

void GlobalQueue::waitUntilSharedQueueIsIdle() {
    GlobalQueue* queue = sharedGlobalQueue.load(std::memory_order_acquire);
    if (!queue) return;
    std::unique_lock lock(queue->mutex_);
    queue->idle_.wait(lock, [queue] { return queue->tasks_.empty() && queue->running_ == 0; });
}

GlobalQueue::GlobalQueue(unsigned threads) {
    for (unsigned i = 0; i < threads; ++i)
        threads_.emplace_back([this] {
            ThreadNames::nameCurrentThread("com.tevandel.Orvessa.global");
            loop();
        });
}

GlobalQueue::~GlobalQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_) thread.join();
}

void GlobalQueue::async(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void GlobalQueue::loop() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            if (tasks_.empty()) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
            ++running_;
        }
        task();
        task = nullptr; // its captures go before the task counts as done
        std::lock_guard lock(mutex_);
        if (--running_ == 0 && tasks_.empty()) idle_.notify_all();
    }
}

} // namespace orvessa
