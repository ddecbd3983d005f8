// The window-event hub on Qt's connection to the test X server (with openbox): the selections it
// makes and gives back, and the events of other clients' applications and windows.
#include "platform/display/X11DisplayList.h"
#include "platform/foundation/QtScheduler.h"
#include "platform/windows/AppIdentity.h"
#include "platform/windows/XEventHub.h"
#include "support/Process.h"
#include "support/QtApplication.h"
#include "support/XClient.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

using namespace orvessa;
using namespace orvessa::test;

namespace {
constexpr std::uint32_t rootSelection = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
constexpr std::uint32_t clientSelection = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;

struct Heard final : DesktopWindows::Listener {
    void applicationLaunched(const RunningApplication& app) override { log.push_back("launched " + text(app)); }
    void applicationTerminated(const RunningApplication& app) override { log.push_back("terminated " + text(app)); }
    void applicationActivated(const RunningApplication& app) override { log.push_back("activated " + text(app)); }
    void windowEvent(pid_t pid, DesktopWindows::WindowEvent event) override {
        log.push_back("window " + std::to_string(pid) + " " + std::to_string(static_cast<int>(event)));
    }
    void windowsRearranged(std::uint32_t, std::uint32_t) override { ++rearranged; }

    static std::string text(const RunningApplication& app) { return app.bundleIdentifier + " " + std::to_string(app.processID); }
    bool heard(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
    std::vector<std::string> log;
    int rearranged = 0;
};

class XEventHubX11 : public testing::Test {
protected:
    void SetUp() override {
        qtApplication();
        scheduler = std::make_unique<QtScheduler>();
        std::string error;
        displays = X11DisplayList::open(&error);
        ASSERT_TRUE(displays) << error;
        hub = XEventHub::create(*displays, AppIdentity::shared(), &error);
        ASSERT_TRUE(hub) << error;
        qt = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
        root = xcb_setup_roots_iterator(xcb_get_setup(qt)).data->root;
    }
    void TearDown() override {
        hub.reset();
        displays.reset();
        scheduler.reset();
    }

    // What Qt's connection has selected on `window`.
    std::uint32_t selection(std::uint32_t window) {
        auto* attributes = xcb_get_window_attributes_reply(qt, xcb_get_window_attributes(qt, window), nullptr);
        const std::uint32_t mask = attributes ? attributes->your_event_mask : 0;
        std::free(attributes);
        return mask;
    }

    std::unique_ptr<QtScheduler> scheduler;
    std::unique_ptr<X11DisplayList> displays;
    std::unique_ptr<XEventHub> hub;
    xcb_connection_t* qt = nullptr;
    std::uint32_t root = 0;
};
} // namespace

TEST_F(XEventHubX11, TheRootSelectionIsAddedWhileAnyoneListensAndPutBackAfter) {
    const std::uint32_t before = selection(root);
    Heard first, second;
    auto one = hub->subscribe(first);
    EXPECT_EQ(selection(root), before | rootSelection);
    auto two = hub->subscribe(second);
    one.cancel();
    EXPECT_EQ(selection(root), before | rootSelection) << "one listener is left";
    two.cancel();
    EXPECT_EQ(selection(root), before);
}

TEST_F(XEventHubX11, LaunchesQuitsAndTheWindowsOfFollowedProcesses) {
    Heard heard, other;
    auto subscription = hub->subscribe(heard);
    auto otherSubscription = hub->subscribe(other);
    auto client = std::make_unique<XClient>(XClientWindow{300, 300, 200, 150, 0x336699, "Hub window", "OrvessaHubTest"});
    const pid_t pid = client->pid();
    const std::string app = "orvessahubtest " + std::to_string(pid);
    ASSERT_TRUE(processEventsUntil([&] { return heard.heard("launched " + app); })) << "no launch heard";
    const auto running = hub->runningApplications();
    EXPECT_TRUE(std::any_of(running.begin(), running.end(), [&](const RunningApplication& a) {
        return a.bundleIdentifier == "orvessahubtest" && a.processID == pid;
    }));

    // Following: the client's window is selected while anyone follows its process.
    EXPECT_EQ(selection(client->window()) & clientSelection, 0u);
    ASSERT_TRUE(hub->followProcess(heard, pid));
    ASSERT_TRUE(hub->followProcess(other, pid));
    EXPECT_EQ(selection(client->window()), clientSelection);
    hub->unfollowProcess(other, pid);
    EXPECT_EQ(selection(client->window()), clientSelection);

    const std::string retitled = "window " + std::to_string(pid) + " " +
                                 std::to_string(static_cast<int>(DesktopWindows::WindowEvent::titleChanged));
    client->setTitle("Renamed");
    EXPECT_TRUE(processEventsUntil([&] { return heard.heard(retitled); })) << "no title change heard";
    EXPECT_FALSE(other.heard(retitled)) << "only followers hear a process's windows";
    const std::string configured = "window " + std::to_string(pid) + " " +
                                   std::to_string(static_cast<int>(DesktopWindows::WindowEvent::configured));
    client->move(500, 400);
    EXPECT_TRUE(processEventsUntil([&] { return heard.heard(configured); })) << "no move heard";
    EXPECT_TRUE(processEventsUntil([&] { return other.rearranged > 0; })) << "others hear a window was rearranged";

    Process activate({"xdotool", "windowactivate", std::to_string(client->window())});
    activate.wait(std::chrono::seconds(5));
    EXPECT_TRUE(processEventsUntil([&] { return heard.heard("activated " + app); })) << "no activation heard";

    client.reset();
    EXPECT_TRUE(processEventsUntil([&] { return heard.heard("terminated " + app); })) << "no quit heard";
    hub->unfollowProcess(heard, pid);
    subscription.cancel();
    otherSubscription.cancel();
}
