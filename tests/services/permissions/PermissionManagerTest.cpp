// The permission state: polling every second, change notifications, and the two requests.
#include "models/Localization.h"
#include "platform/foundation/DefaultsStore.h"
#include "platform/foundation/ManualScheduler.h"
#include "platform/system/PermissionProbe.h"
#include "services/permissions/HelpPage.h"
#include "services/permissions/PermissionManager.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace orvessa;

namespace {
// Stands in for the session: a Wayland session or a refused grab of the root cannot be produced on
// the X server of this machine, so the answers are set by hand.
struct FakeProbe final : PermissionProbe {
    bool accessibility = true;
    bool screenCapture = true;
    bool accessibilityGranted() override { return accessibility; }
    bool screenCaptureGranted() override { return screenCapture; }
};

struct Alert {
    std::string message, informativeText, firstButton, secondButton;
};

class PermissionManagerTest : public ::testing::Test {
protected:
    std::unique_ptr<PermissionManager> makeManager() {
        auto owned = std::make_unique<FakeProbe>();
        owned->accessibility = initialAccessibility;
        owned->screenCapture = initialScreenCapture;
        probe = owned.get();
        PermissionManager::Presenter presenter{
            [this](const std::string& message, const std::string& text, const std::string& first,
                   const std::string& second) {
                alerts.push_back({message, text, first, second});
                return chooseFirstButton;
            },
            [this](const std::string& section) { opened.push_back(section); }};
        return std::make_unique<PermissionManager>(std::move(owned), store, center, std::move(presenter));
    }

    ManualScheduler scheduler;
    test::TempDir dir;
    DefaultsStore store{dir / "defaults.json"};
    NotificationCenter center;
    bool initialAccessibility = true;
    bool initialScreenCapture = true;
    FakeProbe* probe = nullptr;
    bool chooseFirstButton = false;
    std::vector<Alert> alerts;
    std::vector<std::string> opened;
    int accessibilityPosts = 0;
    int screenCapturePosts = 0;
    ObserverToken accessibilityObserver = center.addObserver(
        "AccessibilityPermissionChanged", nullptr, [this](const Notification&) { ++accessibilityPosts; });
    ObserverToken screenCaptureObserver = center.addObserver(
        "ScreenCapturePermissionChanged", nullptr, [this](const Notification&) { ++screenCapturePosts; });
};
} // namespace

TEST_F(PermissionManagerTest, StartingWithBothGrantedAnnouncesEachOnce) {
    auto manager = makeManager();
    // The checks are queued: nothing is known or posted inside the constructor.
    EXPECT_FALSE(manager->hasAccessibilityPermission.get());
    EXPECT_EQ(accessibilityPosts + screenCapturePosts, 0);
    scheduler.runPending();
    EXPECT_TRUE(manager->hasAccessibilityPermission.get());
    EXPECT_TRUE(manager->hasScreenCapturePermission.get());
    EXPECT_EQ(accessibilityPosts, 1);
    EXPECT_EQ(screenCapturePosts, 1);
    scheduler.advance(3.0);
    EXPECT_EQ(accessibilityPosts, 1);
    EXPECT_EQ(screenCapturePosts, 1);
}

TEST_F(PermissionManagerTest, ChangesArePickedUpWithinASecondAndAnnouncedOnce) {
    initialScreenCapture = false;
    auto manager = makeManager();
    scheduler.runPending();
    EXPECT_FALSE(manager->hasScreenCapturePermission.get());
    EXPECT_EQ(screenCapturePosts, 0);

    // The listener reads the new value from the manager when the notification arrives.
    bool valueSeen = false;
    ObserverToken reader = center.addObserver("ScreenCapturePermissionChanged", nullptr, [&](const Notification&) {
        valueSeen = manager->hasScreenCapturePermission.get();
    });
    probe->screenCapture = true;
    scheduler.advance(0.999);
    EXPECT_FALSE(manager->hasScreenCapturePermission.get());
    scheduler.advance(0.001);
    EXPECT_TRUE(manager->hasScreenCapturePermission.get());
    EXPECT_TRUE(valueSeen);
    EXPECT_EQ(screenCapturePosts, 1);

    probe->screenCapture = false; // revoked while running
    probe->accessibility = false;
    scheduler.advance(1.0);
    EXPECT_FALSE(manager->hasScreenCapturePermission.get());
    EXPECT_FALSE(manager->hasAccessibilityPermission.get());
    EXPECT_EQ(screenCapturePosts, 2);
    EXPECT_EQ(accessibilityPosts, 2);
}

TEST_F(PermissionManagerTest, ScreenCaptureRequestsProbeAgainAndOpenTheHelpPage) {
    initialScreenCapture = false;
    auto manager = makeManager();
    scheduler.runPending();

    manager->requestScreenCapturePermission();
    EXPECT_TRUE(store.boolForKey("ScreenCaptureAccessRequested"));
    EXPECT_EQ(opened, (std::vector<std::string>{"screen-capture"}));
    manager->requestScreenCapturePermission(); // still refused
    EXPECT_EQ(opened, (std::vector<std::string>{"screen-capture", "screen-capture"}));

    // Granted (an X11 session now): the check 0.5 s after the first request sees it.
    probe->screenCapture = true;
    scheduler.advance(0.5);
    EXPECT_TRUE(manager->hasScreenCapturePermission.get());
    manager->requestScreenCapturePermission();
    EXPECT_EQ(opened.size(), 2u);
}

TEST_F(PermissionManagerTest, AFirstScreenCaptureRequestThatIsGrantedOpensNothing) {
    auto manager = makeManager();
    manager->requestScreenCapturePermission();
    EXPECT_TRUE(store.boolForKey("ScreenCaptureAccessRequested"));
    EXPECT_TRUE(opened.empty());
}

TEST_F(PermissionManagerTest, AccessibilityRequestsExplainAndLeadToTheHelpPage) {
    initialAccessibility = false;
    auto manager = makeManager();
    scheduler.runPending();

    manager->requestAccessibilityPermission();
    EXPECT_TRUE(alerts.empty()); // returns at once; the alert runs from the main queue
    scheduler.runPending();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, localizedString("accessibility_permission_required", ""));
    EXPECT_EQ(alerts[0].informativeText, localizedString("accessibility_permission_track_windows", ""));
    EXPECT_EQ(alerts[0].firstButton, localizedString("open_system_settings", ""));
    EXPECT_EQ(alerts[0].secondButton, localizedString("cancel", ""));
    EXPECT_TRUE(opened.empty()); // the second button opens nothing

    chooseFirstButton = true;
    manager->requestAccessibilityPermission("To display pressed keys.");
    scheduler.runPending();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1].informativeText, "To display pressed keys.");
    EXPECT_EQ(opened, (std::vector<std::string>{"accessibility"}));

    // Granted meanwhile: the request's own probe sees it, announces it and asks nothing.
    probe->accessibility = true;
    manager->requestAccessibilityPermission();
    scheduler.runPending();
    EXPECT_EQ(alerts.size(), 2u);
    EXPECT_TRUE(manager->hasAccessibilityPermission.get());
    EXPECT_EQ(accessibilityPosts, 1);
}

TEST_F(PermissionManagerTest, QueuedChecksAndTheTimerEndWithTheManager) {
    auto manager = makeManager();
    manager->requestScreenCapturePermission();
    manager.reset();
    scheduler.advance(5.0);
    EXPECT_EQ(accessibilityPosts + screenCapturePosts, 0);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

// A release reads its own page, never the build machine's: the source tree's page is only for
// programs inside this build's tree (as this test is).
TEST(HelpPage, AReleaseReadsItsOwnPageOnly) {
    test::TempDir dir;
    const auto release = dir / "Orvessa" / "bin" / "orvessa";
    std::filesystem::create_directories(release.parent_path());
    EXPECT_EQ(helpPagePath(release), std::nullopt);
    const auto page = dir / "Orvessa" / "share" / "orvessa" / "help" / "index.html";
    std::filesystem::create_directories(page.parent_path());
    std::ofstream(page) << "<html></html>\n";
    EXPECT_EQ(helpPagePath(release), page);
    const auto inBuildTree = std::filesystem::canonical("/proc/self/exe");
    ASSERT_TRUE(helpPagePath(inBuildTree));
    EXPECT_EQ(helpPagePath(inBuildTree)->filename(), "index.html");
    EXPECT_EQ(helpPagePath(inBuildTree)->parent_path().filename(), "help");
}

TEST(HelpPage, HasTheSectionsTheRequestsOpen) {
    const auto path = helpPagePath();
    ASSERT_TRUE(path);
    std::ifstream in(*path);
    std::stringstream page;
    page << in.rdbuf();
    for (const char* section : {PermissionManager::screenCaptureHelpSection, PermissionManager::accessibilityHelpSection})
        EXPECT_NE(page.str().find(std::string("id=\"") + section + "\""), std::string::npos) << section;
}
