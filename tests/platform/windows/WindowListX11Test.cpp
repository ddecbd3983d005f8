// The window list and the shareable content on the test X server.
#include "../capture/OwnWindow.h"

#include "platform/capture/ShareableContent.h"
#include "platform/display/CoordinateSpaces.h"
#include "platform/display/X11DisplayList.h"
#include "platform/display/XConnection.h"
#include "platform/windows/WindowList.h"
#include "platform/windows/XProperties.h"
#include "support/XClient.h"

#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>

using namespace orvessa;
using namespace orvessa::test;
using namespace std::chrono_literals;

namespace {
std::vector<WindowInfo> windows(bool onScreenOnly = true) {
    auto connection = XConnection::open(nullptr);
    XAtoms atoms(connection->get());
    const auto displays = X11DisplayList::query(connection->get(), connection->root(), nullptr);
    return WindowList::current(connection->get(), connection->root(), atoms, AppIdentity::shared(),
                               CoordinateSpaces(*displays), onScreenOnly);
}

const WindowInfo* find(const std::vector<WindowInfo>& list, std::uint32_t id) {
    for (const auto& w : list)
        if (w.windowID == id) return &w;
    return nullptr;
}

// The window list once `done` holds for it (window managers finish managing a moment after the map).
std::vector<WindowInfo> windowsWhen(const std::function<bool(const std::vector<WindowInfo>&)>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    auto list = windows();
    while (!done(list) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
        list = windows();
    }
    return list;
}
} // namespace

TEST(WindowList, ClientWindowsFrontToBackWithOwnerBoundsAndTitle) {
    XClient back({200, 200, 300, 200, 0x112233, "Back window", "OrvessaTestAlpha"});
    XClient front({260, 260, 200, 100, 0x445566, "Front window", "OrvessaTestBeta"});
    OwnWindow own(900, 100, 50, 50, 0x00FF00);
    const auto list = windowsWhen([&](const auto& l) {
        const auto* f = find(l, front.window());
        return f && f->bounds.width > 200 && find(l, back.window());
    });
    const auto* b = find(list, back.window());
    const auto* f = find(list, front.window());
    ASSERT_TRUE(b && f);
    EXPECT_LT(f - list.data(), b - list.data()) << "the front window comes first";
    EXPECT_EQ(b->ownerPID, back.pid());
    EXPECT_EQ(b->ownerApplicationID, "orvessatestalpha");
    EXPECT_EQ(b->ownerName, "OrvessaTestAlpha");
    EXPECT_EQ(b->title, "Back window");
    EXPECT_TRUE(b->isOnScreen);
    EXPECT_FALSE(b->isOwn);
    EXPECT_EQ(b->layer, 0);
    // Bounds take in the window manager's frame: larger than the client and around it.
    EXPECT_GT(f->bounds.width, 200);
    EXPECT_GT(f->bounds.height, 100);
    EXPECT_LE(f->bounds.x, 260);

    const auto* mine = find(list, own.window());
    ASSERT_TRUE(mine);
    EXPECT_TRUE(mine->isOwn);
    EXPECT_EQ(mine->ownerApplicationID, AppIdentity::ownApplicationID);
    EXPECT_EQ(mine->bounds, RectG(900, 100, 50, 50));
    EXPECT_NE(mine->layer, 0);
}

TEST(WindowList, ForeignTitlesAreCutAt4KiBAndMadeValid) {
    XClient client({600, 500, 100, 100, 0x777777, "start", "OrvessaTestTitles"});
    client.setTitle(std::string(5000, 'a'));
    auto list = windowsWhen([&](const auto& l) { return find(l, client.window()) && find(l, client.window())->title != "start"; });
    ASSERT_TRUE(find(list, client.window()));
    EXPECT_EQ(find(list, client.window())->title, std::string(4096, 'a'));
    client.setTitle("bad \xFF byte");
    list = windowsWhen([&](const auto& l) { return find(l, client.window())->title.size() < 100; });
    EXPECT_EQ(find(list, client.window())->title, "bad \xEF\xBF\xBD byte");
}

TEST(ShareableContent, OurApplicationIsAlwaysThereAndEachOtherOnce) {
    XClient one({100, 700, 80, 80, 0x101010, "one", "OrvessaTestShared"});
    XClient two({300, 700, 80, 80, 0x202020, "two", "OrvessaTestShared"});
    std::string error;
    auto content = ShareableContent::current(&error);
    ASSERT_TRUE(content) << error;
    ASSERT_FALSE(content->applications.empty());
    EXPECT_EQ(content->applications.front(),
              (RunningApplication{AppIdentity::ownApplicationID, ::getpid(), AppIdentity::ownApplicationName, true}));
    int shared = 0;
    for (const auto& app : content->applications) shared += app.bundleIdentifier == "orvessatestshared";
    EXPECT_EQ(shared, 2) << "two processes of one application are two running instances";
    EXPECT_EQ(content->displays.size(), 1u);
}
