// Raw button presses from anywhere on the test X server, selected only while someone listens; the
// pointer followed where raw motion stays silent.
#include "platform/foundation/Log.h"
#include "platform/input/InputMonitor.h"
#include "platform/input/PointerTracker.h"
#include "support/QtApplication.h"
#include "support/XClient.h"
#include "support/Process.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <utility>
#include <vector>

using namespace orvessa;
using namespace orvessa::test;
using namespace std::chrono_literals;

TEST(InputMonitor, LeftAndRightPressesAnywhereWithWhereAndOverWhichWindow) {
    qtApplication();
    XClient window({400, 300, 200, 100, 0x808080, "target", "OrvessaTestTarget"});
    InputMonitor monitor;
    ASSERT_TRUE(monitor.isAvailable());
    std::vector<RawButtonPress> presses;
    Cancellable listening = monitor.onButtonPress([&](const RawButtonPress& press) { presses.push_back(press); });

    ASSERT_EQ(xdotool({"mousemove", "450", "340"}), 0);
    for (const char* button : {"2", "4", "1", "3"}) ASSERT_EQ(xdotool({"click", button}), 0); // middle and wheel are not reported
    ASSERT_TRUE(processEventsUntil([&] { return presses.size() >= 2; }));
    processEventsUntil([&] { return window.presses() == 4; });
    ASSERT_EQ(presses.size(), 2u);
    EXPECT_EQ(presses[0].button, 1);
    EXPECT_EQ(presses[1].button, 3);
    EXPECT_EQ(presses[0].rootX, 450);
    EXPECT_EQ(presses[0].rootY, 340);
    EXPECT_NE(presses[0].rootChild, 0u) << "the window manager's frame around the target";

    // Nobody listens: nothing is selected and nothing arrives; a new listener gets the presses again.
    listening.cancel();
    ASSERT_EQ(xdotool({"click", "1"}), 0);
    ASSERT_TRUE(processEventsUntil([&] { return window.presses() == 5; }));
    Cancellable again = monitor.onButtonPress([&](const RawButtonPress& press) { presses.push_back(press); });
    ASSERT_EQ(xdotool({"click", "1"}), 0);
    ASSERT_TRUE(processEventsUntil([&] { return presses.size() == 3; }));
    EXPECT_TRUE(processEventsUntil([&] { return window.presses() == 6; }));
    EXPECT_EQ(presses.size(), 3u) << "the press while nobody listened stays unseen";
}

// xdotool's absolute moves go through XTEST and bring no raw motion, as a remote session's input.
TEST(PointerTracker, APointerThatSendsNoRawMotionIsFollowedAllTheSame) {
    qtApplication();
    ASSERT_EQ(xdotool({"mousemove", "100", "100"}), 0);
    InputMonitor monitor;
    PointerTracker tracker(monitor);
    std::vector<std::string> lines;
    Log::Capture capture([&](LogLevel, const std::string&, const std::string& message) { lines.push_back(message); });
    std::vector<std::pair<int, int>> seen;
    Cancellable tracking = tracker.track([&](int x, int y) { seen.emplace_back(x, y); });
    EXPECT_TRUE(processEventsUntil([&] { return !seen.empty(); }));
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{100, 100}})) << "where it rests, once";

    for (const auto& [x, y] : {std::pair{300, 200}, std::pair{640, 480}}) {
        ASSERT_EQ(xdotool({"mousemove", std::to_string(x), std::to_string(y)}), 0);
        EXPECT_TRUE(processEventsUntil([&, x = x, y = y] { return !seen.empty() && seen.back() == std::pair{x, y}; }))
            << x << "," << y;
    }
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("60 times a second") != std::string::npos; }),
              1)
        << "the log says once how the pointer is followed";

    // Nobody tracks: nothing more is read or handed on.
    tracking.cancel();
    const auto before = seen.size();
    ASSERT_EQ(xdotool({"mousemove", "700", "500"}), 0);
    processEventsUntil([] { return false; }, 100ms);
    EXPECT_EQ(seen.size(), before);
}
