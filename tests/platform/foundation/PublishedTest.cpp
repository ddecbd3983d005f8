#include "platform/foundation/ManualScheduler.h"
#include "platform/foundation/Published.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace orvessa;

namespace {
struct Model : ObservableObject {
    Published<int> count{0, this};
};
} // namespace

TEST(Published, WillChangeThenSubscribersThenStore) {
    Model model;
    std::vector<std::string> events;
    auto willChange = model.objectWillChange.sink([&] { events.push_back("will:" + std::to_string(model.count.get())); });
    auto sub = model.count.subscribe([&](const int& v) {
        events.push_back("value:" + std::to_string(v) + " stored:" + std::to_string(model.count.get()));
    });
    model.count = 5;
    EXPECT_EQ(model.count.get(), 5);
    EXPECT_EQ(events, (std::vector<std::string>{"value:0 stored:0", "will:0", "value:5 stored:0"}));
}

TEST(Published, OperatorsAndCancellation) {
    Published<int> value{1};
    std::vector<int> distinct, even;
    auto a = value.publisher().removeDuplicates().sink([&](const int& v) { distinct.push_back(v); });
    auto b = value.publisher().filter([](const int& v) { return v % 2 == 0; }).sink([&](const int& v) { even.push_back(v); });
    for (int v : {1, 2, 2, 3, 4, 4}) value = v;
    EXPECT_EQ(distinct, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(even, (std::vector<int>{2, 2, 4, 4}));
    a.cancel();
    b = Cancellable(); // dropping the old handle ends it too
    value = 6;
    EXPECT_EQ(distinct.back(), 4);
    EXPECT_EQ(even.back(), 4);
}

TEST(Published, SubscriberMayCancelItselfDuringDelivery) {
    Published<int> value{0};
    int calls = 0;
    Cancellable sub;
    sub = value.publisher().sink([&](const int&) {
        if (++calls == 2) sub.cancel();
    });
    value = 1;
    value = 2;
    EXPECT_EQ(calls, 2);
}

TEST(Published, DebounceDeliversTheLatestValueAfterQuiet) {
    ManualScheduler scheduler;
    Published<std::string> text{""};
    std::vector<std::string> delivered;
    auto sub = text.publisher().debounce(0.5, scheduler).sink([&](const std::string& v) { delivered.push_back(v); });
    scheduler.advance(0.5);
    EXPECT_EQ(delivered, (std::vector<std::string>{""})); // the current value, after quiet
    for (const char* v : {"a", "ab", "abc"}) {
        text = v;
        scheduler.advance(0.3);
    }
    EXPECT_EQ(delivered.size(), 1u);
    scheduler.advance(0.2);
    EXPECT_EQ(delivered.back(), "abc");
    text = "x";
    sub.cancel();
    scheduler.advance(1);
    EXPECT_EQ(delivered.back(), "abc");
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}
