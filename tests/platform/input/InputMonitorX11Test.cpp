// Raw button presses from anywhere on the test X server, selected only while someone listens.
#include "platform/input/InputMonitor.h"
#include "support/QtApplication.h"
#include "support/XClient.h"
#include "support/Process.h"

#include <gtest/gtest.h>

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
