#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace orvessa;

TEST(NotificationCenter, DeliversByNameAndSenderWithUserInfo) {
    NotificationCenter center;
    int sender = 0, other = 0;
    std::vector<std::string> seen;
    auto any = center.addObserver("VirtualCameraListenerStatusDidChange", nullptr, [&](const Notification& n) {
        const bool* ok = n.value<bool>("ok");
        seen.push_back(std::string("any:") + (ok && *ok ? "ok" : "missing"));
    });
    auto fromSender = center.addObserver("FramePositionChanged", &sender, [&](const Notification&) { seen.push_back("sender"); });
    center.post("VirtualCameraListenerStatusDidChange", nullptr, {{"ok", true}});
    center.post("FramePositionChanged", &other);
    center.post("FramePositionChanged", &sender);
    center.post("Unrelated");
    EXPECT_EQ(seen, (std::vector<std::string>{"any:ok", "sender"}));
}

TEST(NotificationCenter, DroppingOrRemovingTheTokenStopsDelivery) {
    NotificationCenter center;
    int count = 0;
    {
        auto token = center.addObserver("A", nullptr, [&](const Notification&) { ++count; });
        center.post("A");
    }
    center.post("A");
    auto token = center.addObserver("A", nullptr, [&](const Notification&) { ++count; });
    token.remove();
    center.post("A");
    EXPECT_EQ(count, 1);
}

TEST(NotificationCenter, ObserverMayRemoveItselfOrAnotherDuringDelivery) {
    NotificationCenter center;
    std::vector<std::string> seen;
    ObserverToken first, second, third;
    first = center.addObserver("A", nullptr, [&](const Notification&) {
        seen.push_back("first");
        first.remove();  // itself
        third.remove();  // a later one: skipped in this very delivery
    });
    second = center.addObserver("A", nullptr, [&](const Notification&) {
        seen.push_back("second");
        center.post("B"); // nested posts are delivered at once
    });
    third = center.addObserver("A", nullptr, [&](const Notification&) { seen.push_back("third"); });
    auto nested = center.addObserver("B", nullptr, [&](const Notification&) { seen.push_back("nested"); });
    center.post("A");
    center.post("A");
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second", "nested", "second", "nested"}));
}

TEST(NotificationCenter, TokenOutlivingItsCenterIsHarmless) {
    ObserverToken token;
    {
        NotificationCenter center;
        token = center.addObserver("A", nullptr, [](const Notification&) {});
    }
    token.remove();
    SUCCEED();
}
