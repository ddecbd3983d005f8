// The window observer on a fake desktop and the manual clock: which windows the rules match, and
// when scans and announcements happen.
#include "platform/foundation/ManualScheduler.h"
#include "state_services/window_tracking/WindowObserver.h"
#include "support/FakeDesktopWindows.h"

#include <gtest/gtest.h>

using namespace orvessa;
using namespace orvessa::test;

namespace {
using Announced = std::vector<std::set<WindowID>>;

CustomExcludeRule rule(std::string app, std::string pattern, bool enabled = true, bool caseSensitive = false) {
    return CustomExcludeRule{Uuid::random(), std::move(app), std::move(pattern), caseSensitive, enabled};
}

WindowInfo window(WindowID id, const std::string& app, pid_t pid, std::optional<std::string> title, int layer = 0) {
    return desktopWindow(id, RectG(0, 0, 100, 100), app, pid, std::move(title), layer);
}

class Observer : public testing::Test {
protected:
    Observer() {
        desktop.applications = {{"bank", 10, "Bank", false}, {"chat", 20, "Chat", false}};
        announcements = center.addObserver(WindowObserver::matchingWindowsDidChangeNotification, nullptr,
                                           [this](const Notification& n) {
                                               const auto* ids = n.value<std::vector<WindowID>>("windowIDs");
                                               announced.push_back(ids ? std::set<WindowID>(ids->begin(), ids->end())
                                                                       : std::set<WindowID>{0});
                                           });
    }
    ~Observer() override { observer.stopObserving(); }

    // Starts with `rules` and lets the first announcement go out.
    void start(const std::vector<CustomExcludeRule>& rules) {
        observer.startObserving(rules);
        scheduler.advance(0.15);
        announced.clear();
    }

    ManualScheduler scheduler;
    FakeDesktopWindows desktop;
    NotificationCenter center;
    WindowObserver observer{desktop, center};
    Announced announced;
    ObserverToken announcements;
};
} // namespace

TEST_F(Observer, MatchesTheWindowsOfApplicationsWithRulesByTitle) {
    WindowInfo own = window(7, "bank", 10, "Bank window of ours");
    own.isOwn = true;
    desktop.windows = std::vector<WindowInfo>{
        window(1, "bank", 10, "My BANK account"),  // matched, not case-sensitive
        window(2, "chat", 20, "Bank"),             // another application
        window(3, "bank", 10, "Savings"),          // only a disabled rule
        window(4, "bank", 10, std::nullopt),       // no title: the empty text
        window(5, "bank", 10, "statement of fees"), // the case-sensitive rule does not match
        window(6, "bank", 10, "Bank menu", 101),   // another layer
        own,
        window(8, "bank", 0, "Bank of a process we cannot name"),
    };
    testing::internal::CaptureStdout();
    observer.startObserving({rule("bank", "Bank"), rule("bank", "account"), rule("bank", "Savings", false),
                             rule("bank", "Statement", true, true)});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "#### start observing windows\n");
    EXPECT_EQ(observer.getMatchingWindowIDs(), (std::set<WindowID>{1, 8})) << "two rules matching one window record it once";
    EXPECT_EQ(observer.matchingWindows().at(1), (WindowObserver::WindowInfo{"bank", "My BANK account"}));
    EXPECT_EQ(observer.customExcludeRules().size(), 3u) << "the disabled rule is dropped";
    EXPECT_EQ(desktop.followed(), std::set<pid_t>{10});
    EXPECT_EQ(desktop.reads, 1) << "one read of the window list per scan";
    scheduler.advance(0.15);
    EXPECT_EQ(announced, (Announced{{1, 8}}));
}

TEST_F(Observer, FiveChangesWithinATenthMakeOneAnnouncementWithTheSetThen) {
    desktop.windows = std::vector<WindowInfo>{};
    start({rule("bank", "bank")});
    for (int i = 1; i <= 5; ++i) {
        desktop.windows = std::vector<WindowInfo>{window(1, "bank", 10, "Bank " + std::to_string(i))};
        if (i == 5) desktop.windows->push_back(window(2, "bank", 10, "Bank too"));
        observer.updateRules({rule("bank", "bank")});
        scheduler.advance(0.02);
    }
    scheduler.advance(0.15 - 0.02 - 0.001);
    EXPECT_TRUE(announced.empty());
    scheduler.advance(0.002);
    EXPECT_EQ(announced, (Announced{{1, 2}}));
}

TEST_F(Observer, TitleEventsRescanOnceAfterTheBurstAndAnnounceWithin035Seconds) {
    desktop.windows = std::vector<WindowInfo>{window(1, "bank", 10, "Bank")};
    start({rule("bank", "bank")});
    const int reads = desktop.reads;
    // Retitled but still matching: the same numbers, announced all the same.
    desktop.windows = std::vector<WindowInfo>{window(1, "bank", 10, "Bank, renamed")};
    desktop.sendWindowEvent(10, DesktopWindows::WindowEvent::titleChanged);
    scheduler.advance(0.05);
    desktop.sendWindowEvent(10, DesktopWindows::WindowEvent::configured);
    scheduler.advance(0.099);
    EXPECT_EQ(desktop.reads, reads) << "0.1 s after the last event";
    scheduler.advance(0.002);
    EXPECT_EQ(desktop.reads, reads + 1);
    scheduler.advance(0.15);
    EXPECT_EQ(announced, (Announced{{1}}));

    // Retitled so that it no longer matches: it leaves the set, announced 0.25 s after the event.
    desktop.windows = std::vector<WindowInfo>{window(1, "bank", 10, "Chat")};
    desktop.sendWindowEvent(10, DesktopWindows::WindowEvent::titleChanged);
    scheduler.advance(0.25);
    EXPECT_EQ(announced, (Announced{{1}, {}}));
    // Events of processes that are not followed do nothing.
    desktop.sendWindowEvent(20, DesktopWindows::WindowEvent::titleChanged);
    scheduler.advance(0.3);
    EXPECT_EQ(announced.size(), 2u);
}

TEST_F(Observer, AQuitRemovesItsWindowsAtOnceAndAnnouncesLater) {
    desktop.windows = std::vector<WindowInfo>{window(1, "bank", 10, "Bank")};
    start({rule("bank", "bank"), rule("chat", "secret")});
    EXPECT_EQ(desktop.followed(), (std::set<pid_t>{10, 20}));
    desktop.send([](DesktopWindows::Listener& l) { l.applicationTerminated({"chat", 20, "Chat", false}); });
    EXPECT_EQ(desktop.followed(), std::set<pid_t>{10});
    scheduler.advance(0.2);
    EXPECT_TRUE(announced.empty()) << "nothing of it was matched";
    desktop.applications = {};
    desktop.windows = std::vector<WindowInfo>{};
    desktop.send([](DesktopWindows::Listener& l) { l.applicationTerminated({"bank", 10, "Bank", false}); });
    EXPECT_TRUE(observer.getMatchingWindowIDs().empty());
    scheduler.advance(0.149);
    EXPECT_TRUE(announced.empty());
    scheduler.advance(0.002);
    EXPECT_EQ(announced, (Announced{{}}));
}

TEST_F(Observer, ALaunchFollowsTheApplicationAndScansAQuarterSecondLater) {
    desktop.applications = {};
    desktop.windows = std::vector<WindowInfo>{};
    start({rule("bank", "bank")});
    EXPECT_TRUE(desktop.followed().empty());
    desktop.applications = {{"bank", 10, "Bank", false}};
    desktop.windows = std::vector<WindowInfo>{window(1, "bank", 10, "Bank")};
    const int reads = desktop.reads;
    desktop.send([](DesktopWindows::Listener& l) { l.applicationLaunched({"bank", 10, "Bank", false}); });
    EXPECT_EQ(desktop.followed(), std::set<pid_t>{10});
    scheduler.advance(0.249);
    EXPECT_EQ(desktop.reads, reads);
    scheduler.advance(0.002);
    EXPECT_EQ(observer.getMatchingWindowIDs(), std::set<WindowID>{1});
    // A launch of an application without rules changes nothing.
    desktop.send([](DesktopWindows::Listener& l) { l.applicationLaunched({"chat", 20, "Chat", false}); });
    EXPECT_EQ(desktop.followed(), std::set<pid_t>{10});
}

TEST_F(Observer, RulesWithoutRunningApplicationsOrNoRulesAtAll) {
    desktop.applications = {{"chat", 20, "Chat", false}};
    desktop.windows = std::vector<WindowInfo>{};
    observer.startObserving({rule("bank", "bank")});
    scheduler.advance(0.5);
    EXPECT_TRUE(announced.empty()) << "no application with rules runs, and the set was empty";
    // No enabled rule while observing: the set empties and is always announced.
    observer.updateRules({rule("bank", "bank", false)});
    scheduler.advance(0.15);
    EXPECT_EQ(announced, (Announced{{}}));
}

TEST_F(Observer, AStartWhileObservingTakesTheNewRules) {
    desktop.windows = std::vector<WindowInfo>{window(1, "bank", 10, "Bank"), window(2, "chat", 20, "Secret chat")};
    start({rule("bank", "bank")});
    EXPECT_EQ(desktop.followed(), std::set<pid_t>{10});
    testing::internal::CaptureStdout();
    observer.startObserving({rule("bank", "bank"), rule("chat", "secret")});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "no second start";
    EXPECT_EQ(desktop.followed(), (std::set<pid_t>{10, 20}));
    EXPECT_EQ(observer.getMatchingWindowIDs(), (std::set<WindowID>{1, 2}));
    // Only a pattern changes: the followed applications stay, the scan applies it.
    observer.startObserving({rule("bank", "nothing"), rule("chat", "secret")});
    EXPECT_EQ(desktop.followed(), (std::set<pid_t>{10, 20}));
    EXPECT_EQ(observer.getMatchingWindowIDs(), std::set<WindowID>{2});
    // Polling covers what no event told.
    desktop.windows = std::vector<WindowInfo>{window(2, "chat", 20, "Secret chat"), window(3, "chat", 20, "Secret too")};
    scheduler.advance(0.5);
    EXPECT_EQ(observer.getMatchingWindowIDs(), (std::set<WindowID>{2, 3}));
}

TEST_F(Observer, ARunningObservationTakesTheCurrentRulesAtEveryScan) {
    std::vector<CustomExcludeRule> current{rule("bank", "bank")};
    observer.setCurrentRules([&] { return current; });
    desktop.windows = std::vector<WindowInfo>{window(1, "bank", 10, "Bank"), window(2, "chat", 20, "Secret chat")};
    start(current);
    current.push_back(rule("chat", "secret"));
    scheduler.advance(0.5);
    EXPECT_EQ(observer.getMatchingWindowIDs(), (std::set<WindowID>{1, 2}));
    EXPECT_EQ(desktop.followed(), (std::set<pid_t>{10, 20}));
}

TEST_F(Observer, StoppingForgetsEverythingAndAnnouncesNothingOfItsOwn) {
    desktop.windows = std::vector<WindowInfo>{window(1, "bank", 10, "Bank")};
    start({rule("bank", "bank")});
    testing::internal::CaptureStdout();
    observer.stopObserving();
    observer.stopObserving();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "#### stop observing windows\n");
    EXPECT_TRUE(observer.getMatchingWindowIDs().empty());
    EXPECT_EQ(desktop.subscribers(), 0u);
    EXPECT_TRUE(desktop.followed().empty());
    scheduler.advance(1.0);
    EXPECT_TRUE(announced.empty());
}
