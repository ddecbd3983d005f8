// The application's scheduler on a real Qt event loop.
#include "platform/foundation/QtScheduler.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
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
