// The displays of the test X server as RandR monitors, and the coalesced change notification when
// a second monitor is made with xrandr.
#include "platform/display/X11DisplayList.h"
#include "platform/foundation/ManualScheduler.h"
#include "support/Process.h"
#include "support/XServer.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstring>
#include <thread>

using namespace orvessa;
using namespace orvessa::test;
using namespace std::chrono_literals;

namespace {
std::uint32_t atom(const char* name) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<std::uint16_t>(strlen(name)), name), nullptr);
    const std::uint32_t value = reply ? reply->atom : 0;
    free(reply);
    xcb_disconnect(c);
    return value;
}
} // namespace

TEST(X11DisplayList, TheScreenIsOneMonitorAndTheMainDisplay) {
    std::string error;
    auto displays = X11DisplayList::open(&error);
    ASSERT_TRUE(displays) << error;
    const auto snapshot = displays->snapshot();
    ASSERT_EQ(snapshot.displays.size(), 1u);
    const Display& screen = snapshot.displays.front();
    EXPECT_NE(screen.id, 0u);
    EXPECT_EQ(screen.name, "screen");
    EXPECT_EQ(screen.rootBounds, RectR(0, 0, 3840, 1080));
    EXPECT_EQ(screen.bounds, RectG(0, 0, 3840, 1080));
    EXPECT_EQ(screen.modeSize, (SizeD{3840, 1080}));
    EXPECT_EQ(snapshot.mainDisplayID, screen.id);
    EXPECT_DOUBLE_EQ(snapshot.scale, 1.0);
}

// Xvfb sends no RandR event for --setmonitor. Switching the output off (xrandr reports a failure
// when it then tries to shrink the screen, but the CRTC is released) sends a burst of them, and
// leaves the monitor with an output but no CRTC.
TEST(X11DisplayList, MonitorChangesArriveInOneCoalescedNotification) {
    ManualScheduler scheduler;
    std::string error;
    auto displays = X11DisplayList::open(&error);
    ASSERT_TRUE(displays) << error;
    const DisplayID output = displays->snapshot().mainDisplayID;
    int changes = 0;
    auto subscription = displays->onChanged([&] { ++changes; });
    // Runs the coalesced refresh once RandR's burst has reached the list's own thread. The manual
    // clock stands still while the events come in, however slowly the thread takes them: all of
    // them count as one burst, and the refresh is due 150 ms of that clock after the last.
    auto settle = [&] {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (scheduler.pendingCount() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        ASSERT_EQ(scheduler.pendingCount(), 1u) << "no refresh scheduled";
        scheduler.advance(0.14);
        EXPECT_EQ(changes, 0) << "told before 150 ms of quiet";
        // An event the thread takes only now moves the refresh out again, by the same 150 ms.
        while (changes == 0 && std::chrono::steady_clock::now() < deadline) {
            scheduler.advance(0.01);
            if (changes == 0) std::this_thread::sleep_for(5ms);
        }
        EXPECT_EQ(changes, 1) << "not told exactly once";
        changes = 0;
    };

    ASSERT_EQ(xrandr({"--setmonitor", "LEFT", "1920/508x1080/286+0+0", "screen"}), 0);
    ASSERT_EQ(xrandr({"--setmonitor", "RIGHT", "1920/508x1080/286+1920+0", "none"}), 0);
    xrandr({"--output", "screen", "--off"});
    settle();
    auto snapshot = displays->snapshot();
    ASSERT_EQ(snapshot.displays.size(), 2u);
    const Display* left = snapshot.find(output);
    const Display* right = snapshot.find(atom("RIGHT"));
    ASSERT_TRUE(left) << "the monitor with an output is named by that output";
    ASSERT_TRUE(right) << "the monitor without outputs is named by its name atom";
    EXPECT_EQ(left->bounds, RectG(0, 0, 1920, 1080));
    EXPECT_EQ(left->modeSize, (SizeD{0, 0})) << "an output without a CRTC has no mode";
    EXPECT_EQ(right->bounds, RectG(1920, 0, 1920, 1080));
    EXPECT_EQ(right->modeSize, (SizeD{1920, 1080}));
    EXPECT_EQ(snapshot.mainDisplayID, snapshot.displays.front().id);

    ASSERT_EQ(xrandr({"--output", "screen", "--auto"}), 0);
    settle();
    EXPECT_EQ(displays->snapshot().find(output)->modeSize, (SizeD{1920, 1080}));
    xrandr({"--delmonitor", "RIGHT"});
    xrandr({"--delmonitor", "LEFT"});
}

// Every client hears of a keyboard layout change (MappingNotify), and RandR speaks up when the
// primary output is set: neither changes the displays, and nobody is told of a change.
TEST(X11DisplayList, ALayoutChangeOrARandREventThatChangesNothingIsNoDisplayChange) {
    ManualScheduler scheduler;
    std::string error;
    auto displays = X11DisplayList::open(&error);
    ASSERT_TRUE(displays) << error;
    const auto before = displays->snapshot();
    int changes = 0;
    auto subscription = displays->onChanged([&] { ++changes; });
    for (const char* layout : {"de", "us"}) {
        Process setxkbmap({"setxkbmap", layout});
        ASSERT_EQ(setxkbmap.wait(10s), 0) << setxkbmap.err();
    }
    // The server's events come in order: once RandR's are on the list's queue, the layout's are too.
    ASSERT_EQ(xrandr({"--output", "screen", "--primary"}), 0);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (scheduler.pendingCount() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    ASSERT_GT(scheduler.pendingCount(), 0u) << "RandR's event did not arrive";
    scheduler.advance(1.0);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(displays->snapshot(), before);
    xrandr({"--noprimary"});
}
