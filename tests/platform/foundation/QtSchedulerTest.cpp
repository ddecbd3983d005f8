// The application's scheduler on a real Qt event loop.
#include "platform/foundation/QtScheduler.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace orvessa;

TEST(QtScheduler, RunsPostedDelayedAndTimerWorkAndHonoursCancels) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name};
    QCoreApplication app(argc, argv);
    QtScheduler scheduler;
    std::vector<std::string> order;
    MainQueue::after(0.05, [&] { order.push_back("after"); });
    auto cancelled = MainQueue::after(0.01, [&] { order.push_back("cancelled"); });
    MainQueue::cancel(cancelled);
    MainQueue::async([&] { order.push_back("async"); });
    int ticks = 0;
    auto timer = Timer::scheduled(0.02, true, [&](Timer& t) {
        if (++ticks == 3) {
            t.invalidate();
            order.push_back("timer done");
        }
    });
    // From another thread: one scheduled and cancelled before it starts, one that runs.
    std::thread other([&] {
        auto id = scheduler.schedule(seconds(0.01), [&] { order.push_back("other cancelled"); });
        scheduler.cancel(id);
        scheduler.schedule(seconds(0.03), [&] { order.push_back("other"); });
    });
    other.join();
    MainQueue::after(0.2, [] { QCoreApplication::quit(); });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); }); // a hang fails, not blocks
    ASSERT_EQ(QCoreApplication::exec(), 0);
    // Timer order across threads depends on when the loop starts; what must hold is which ran.
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[0], "async");
    std::sort(order.begin() + 1, order.end());
    EXPECT_EQ(order, (std::vector<std::string>{"async", "after", "other", "timer done"}));
    EXPECT_EQ(ticks, 3);
}

// What a program's objects do when the loop has ended with their work still queued: the last holder
// of an object is a waiting task, and the object cancels its own timer as it goes.
TEST(QtScheduler, WorkStillWaitingWhenItGoesIsDroppedAndMayCancelItsTimers) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name};
    QCoreApplication app(argc, argv);
    auto scheduler = std::make_unique<QtScheduler>();
    struct Owner {
        std::shared_ptr<Timer> timer = Timer::scheduled(60, false, [](Timer&) {});
        ~Owner() { timer->invalidate(); }
    };
    auto posted = std::make_shared<Owner>();
    auto delayed = std::make_shared<Owner>();
    const std::weak_ptr<Owner> postedAlive = posted, delayedAlive = delayed;
    MainQueue::async([posted = std::move(posted)] {});
    MainQueue::after(60, [delayed = std::move(delayed)] {});
    scheduler.reset();
    EXPECT_TRUE(postedAlive.expired());
    EXPECT_TRUE(delayedAlive.expired());
}
