#include "platform/foundation/HostClock.h"
#include "platform/foundation/ManualScheduler.h"
#include "platform/foundation/PollScheduler.h"
#include "platform/foundation/SerialQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <future>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

using namespace orvessa;

TEST(ManualScheduler, RunsDueWorkInTimeOrderAndMovesTheClock) {
    ManualScheduler scheduler;
    const auto start = Clock::now();
    std::vector<std::string> order;
    std::vector<double> at;
    auto record = [&](const char* name) {
        return [&, name] {
            order.push_back(name);
            at.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        };
    };
    MainQueue::after(0.3, record("c"));
    MainQueue::after(0.1, record("a"));
    MainQueue::async(record("now"));
    MainQueue::after(0.1, [&] {
        record("b")();
        // Work scheduled from inside a task that falls due within the advance runs too.
        MainQueue::after(0.05, record("nested"));
    });
    scheduler.advance(0.2);
    EXPECT_EQ(order, (std::vector<std::string>{"now", "a", "b", "nested"}));
    EXPECT_DOUBLE_EQ(at.back(), 0.15);
    EXPECT_DOUBLE_EQ(std::chrono::duration<double>(Clock::now() - start).count(), 0.2);
    scheduler.advance(0.1);
    EXPECT_EQ(order.back(), "c");
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST(ManualScheduler, CancelledWorkNeverRuns) {
    ManualScheduler scheduler;
    int runs = 0;
    auto id = MainQueue::after(0.5, [&] { ++runs; });
    MainQueue::after(0.2, [&] { MainQueue::cancel(id); });
    scheduler.advance(1.0);
    EXPECT_EQ(runs, 0);
    MainQueue::cancel(id); // unknown by now: ignored
}

// Background work that outlives its test's manual clock: the clock waits for it, and what it posts
// meanwhile is dropped with the clock rather than run by a later test's clock.
TEST(ManualScheduler, OutlivesTheBackgroundWorkStartedUnderIt) {
    std::atomic<bool> posted{false}, ran{false};
    {
        ManualScheduler scheduler;
        GlobalQueue::shared().async([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            MainQueue::async([&] { ran = true; });
            (void)Clock::now();
            posted = true;
        });
    }
    EXPECT_TRUE(posted);
    ManualScheduler next;
    next.runPending();
    EXPECT_FALSE(ran);
}

// Once the main loop has ended (its scheduler set and then cleared), main-queue work from late
// background completions is dropped; the program does not abort on its way out.
TEST(MainQueue, WorkPostedAfterTheMainLoopEndedIsDropped) {
    {
        ManualScheduler scheduler;
    }
    EXPECT_FALSE(Scheduler::hasMain());
    bool ran = false;
    MainQueue::async([&] { ran = true; });
    MainQueue::cancel(MainQueue::after(1.0, [&] { ran = true; }));
    EXPECT_FALSE(ran);
}

// Background work still running while the process exits hands its last main-queue work over after
// the statics made later than the background queue are destroyed, and before the queue's own
// destructor joins its threads: that work is dropped, not a call into a destroyed object.
namespace {
std::atomic<bool> exitStarted{false}, lateWorkHandedOver{false};
}
TEST(MainQueue, WorkPostedWhileTheProcessExitsIsDropped) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process: its statics are made below
    EXPECT_EXIT(
        {
            GlobalQueue::shared();
            // Runs after the statics made from here on are destroyed, before the queue is.
            std::atexit([] {
                exitStarted = true;
                while (!lateWorkHandedOver) std::this_thread::yield();
            });
            { ManualScheduler scheduler; }
            MainQueue::async([] {}); // work dropped once the main loop ended, as at quit
            GlobalQueue::shared().async([] {
                while (!exitStarted) std::this_thread::yield();
                MainQueue::async([] {});
                MainQueue::cancel(MainQueue::after(1.0, [] {}));
                lateWorkHandedOver = true;
            });
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Timer, OneShotFiresOnceAfterItsInterval) {
    ManualScheduler scheduler;
    int fired = 0;
    auto timer = Timer::scheduled(0.5, false, [&](Timer&) { ++fired; });
    scheduler.advance(0.49);
    EXPECT_EQ(fired, 0);
    scheduler.advance(0.01);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer->isValid());
    scheduler.advance(5);
    EXPECT_EQ(fired, 1);
}

TEST(Timer, RepeatingStaysOnItsGridUntilInvalidatedFromItsOwnBlock) {
    ManualScheduler scheduler;
    const auto start = Clock::now();
    std::vector<double> fires;
    auto timer = Timer::scheduled(1.0, true, [&](Timer& t) {
        fires.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        if (fires.size() == 3) t.invalidate();
    });
    scheduler.advance(10);
    EXPECT_EQ(fires, (std::vector<double>{1, 2, 3}));
    EXPECT_FALSE(timer->isValid());
}

TEST(Timer, ScheduledTimerLivesWithoutAnOwnerUntilInvalidated) {
    ManualScheduler scheduler;
    int fired = 0;
    std::weak_ptr<Timer> weak = Timer::scheduled(1.0, true, [&](Timer& t) {
        if (++fired == 2) t.invalidate();
    });
    EXPECT_FALSE(weak.expired());
    scheduler.advance(5);
    EXPECT_EQ(fired, 2);
    EXPECT_TRUE(weak.expired());
}

TEST(PollScheduler, RunsPostedAndDelayedWorkAndStops) {
    PollScheduler loop;
    ASSERT_TRUE(loop.valid());
    std::vector<int> order;
    loop.schedule(seconds(0.05), [&] {
        order.push_back(3);
        loop.stop();
    });
    auto cancelled = loop.schedule(seconds(0.01), [&] { order.push_back(99); });
    loop.cancel(cancelled);
    loop.schedule(seconds(0.02), [&] { order.push_back(2); });
    std::thread other([&] { loop.post([&] { order.push_back(1); }); });
    other.join();
    EXPECT_EQ(loop.run(), 0);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(PollScheduler, TerminationSignalEndsTheLoop) {
    PollScheduler loop;
    // Directed at this thread, where the loop's construction blocked it: it waits in the signalfd.
    loop.post([] { pthread_kill(pthread_self(), SIGTERM); });
    EXPECT_EQ(loop.run(), SIGTERM);
}

TEST(PollScheduler, WatchedDescriptorCallsBack) {
    PollScheduler loop;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string received;
    loop.watch(fds[0], [&] {
        char buffer[8];
        const auto n = read(fds[0], buffer, sizeof buffer);
        received.append(buffer, static_cast<std::size_t>(n));
        loop.unwatch(fds[0]);
        loop.stop();
    });
    ASSERT_EQ(write(fds[1], "hi", 2), 2);
    loop.run();
    EXPECT_EQ(received, "hi");
    close(fds[0]);
    close(fds[1]);
}

TEST(SchedulerThread, StartsWithItsFirstTaskOnANamedThreadAndKeepsDeadlines) {
    std::promise<std::string> name;
    std::promise<std::chrono::steady_clock::time_point> fired;
    {
        SchedulerThread queue("com.tevandel.Orvessa.VirtualCamera.timer");
        const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
        queue.schedule(std::chrono::milliseconds(20), [&] { fired.set_value(std::chrono::steady_clock::now()); });
        queue.post([&] {
            char buffer[16] = {};
            pthread_getname_np(pthread_self(), buffer, sizeof buffer);
            name.set_value(buffer);
        });
        EXPECT_EQ(name.get_future().get(), "orvessa.vctimer");
        EXPECT_GE(fired.get_future().get(), due);
        queue.schedule(seconds(60), [] { ADD_FAILURE() << "dropped at destruction"; });
    }
    SchedulerThread unused("never started"); // no thread to join
}

TEST(HostClock, IsMonotonicNanosecondsWithUnitTimebase) {
    const auto a = HostClock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const auto b = HostClock::now();
    EXPECT_GE(b - a, 2'000'000u);
    EXPECT_LT(b - a, 2'000'000'000u);
    EXPECT_EQ(HostClock::timebase().numer, 1u);
    EXPECT_EQ(HostClock::timebase().denom, 1u);
}
