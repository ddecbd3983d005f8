#include "platform/foundation/SerialQueue.h"
#include "platform/foundation/ThreadNames.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <pthread.h>
#include <vector>

using namespace orvessa;

TEST(SerialQueue, RunsTasksInOrderOnOneNamedThreadAndDrainsOnDestruction) {
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    char name[32] = {};
    {
        SerialQueue queue("com.tevandel.Orvessa.VirtualCamera.publish");
        queue.async([&] { pthread_getname_np(pthread_self(), name, sizeof name); });
        for (int i = 0; i < 100; ++i)
            queue.async([&, i] {
                order.push_back(i);
                threads.push_back(std::this_thread::get_id());
            });
    } // destruction waits for all 100
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
    for (const auto& id : threads) EXPECT_EQ(id, threads.front());
    EXPECT_STREQ(name, "orvessa.publish");
}

TEST(SerialQueue, SyncWaitsAndRunsInlineOnItsOwnThread) {
    SerialQueue queue("test.queue");
    int value = 0;
    queue.sync([&] {
        value = 1;
        queue.sync([&] { value = 2; }); // would deadlock if it queued
    });
    EXPECT_EQ(value, 2);
}

TEST(GlobalQueue, RunsEveryTaskOnWorkerThreads) {
    std::atomic<int> done{0};
    {
        GlobalQueue queue(3);
        for (int i = 0; i < 50; ++i) queue.async([&] { ++done; });
    }
    EXPECT_EQ(done.load(), 50);
}

TEST(ThreadNames, EveryKnownNameFitsTheKernelLimit) {
    for (const auto& [label, name] : ThreadNames::table()) {
        EXPECT_LE(name.size(), 15u) << label;
        EXPECT_EQ(ThreadNames::systemName(label), name);
    }
    EXPECT_EQ(ThreadNames::systemName("com.orvessa.screencapture"), "orvessa.capture");
    EXPECT_EQ(ThreadNames::systemName("a label much longer than fifteen"), "a label much lo");
}

TEST(SerialQueue, DelayedTasksRunInDeadlineOrderAfterQueuedWork) {
    SerialQueue queue("test.delayed");
    std::vector<int> order;
    const auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration ranAt{};
    std::promise<void> done;
    queue.asyncAfter(std::chrono::milliseconds(40), [&] {
        order.push_back(2);
        ranAt = std::chrono::steady_clock::now() - start;
        done.set_value();
    });
    queue.asyncAfter(std::chrono::milliseconds(20), [&] { order.push_back(1); });
    queue.async([&] { order.push_back(0); });
    done.get_future().wait();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_GE(ranAt, std::chrono::milliseconds(40));
}

TEST(SerialQueue, DropsDelayedWorkAtDestruction) {
    bool ran = false;
    {
        SerialQueue queue("test.dropped");
        queue.asyncAfter(std::chrono::hours(1), [&] { ran = true; });
    }
    EXPECT_FALSE(ran);
}
