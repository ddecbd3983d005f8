// The capture controller's rules that need no X server: the source rectangle, the frame interval,
// the content filter built from a given desktop, and the preview-aspect debounce.
#include "FakeCaptureAppState.h"

#include "platform/capture/ShareableContent.h"
#include "platform/display/CoordinateSpaces.h"
#include "platform/foundation/ManualScheduler.h"
#include "platform/windows/AppIdentity.h"
#include "services/capture/PartialScreenCaptureController.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace orvessa;
using namespace orvessa::test;

namespace {
class RecordingController : public PartialScreenCaptureController {
public:
    explicit RecordingController(DisplayList& displays) : PartialScreenCaptureController(displays) {}
    std::vector<RectL> previewResizes;
    void updatePreviewWindowAspectRatio(RectL rect) override { previewResizes.push_back(rect); }
};
} // namespace

TEST(CaptureController, SourceRectangleAndOutputSizeFollowTheInsetRule) {
    FakeDisplayList displays(FakeDisplayList::single(7, 1920, 1080, 2.0));
    auto controller = PartialScreenCaptureController::create(displays);
    controller->setDisplayID(7);
    ASSERT_DOUBLE_EQ(controller->getCaptureScreen(), 2.0);
    struct Case {
        RectL frame;
        double inset;
        RectT source;
        int width, height;
    };
    const Case cases[] = {
        {{100, 200, 800, 450}, 5, {105, 435, 790, 440}, 1580, 880},
        // The inset shrinks to 0.45 of the smaller side: 3.6 here; 1.6 pixels truncate to 1.
        {{0, 0, 10, 8}, 5, {3.6, 1080 - 3.6 - 0.8, 2.8, 0.8}, 5, 1},
        {{100, 200, 800, 450}, 0, {100, 430, 800, 450}, 1600, 900},
        // A negative inset would widen the capture beyond the frame; it counts as 0.
        {{100, 200, 800, 450}, -20, {100, 430, 800, 450}, 1600, 900},
    };
    for (const auto& c : cases) {
        controller->updateInsets(c.inset);
        const RectT source = controller->convertToScreenCaptureKitCoordinates(c.frame);
        EXPECT_NEAR(source.x, c.source.x, 1e-9) << c.frame.width << " inset " << c.inset;
        EXPECT_NEAR(source.y, c.source.y, 1e-9);
        EXPECT_NEAR(source.width, c.source.width, 1e-9);
        EXPECT_NEAR(source.height, c.source.height, 1e-9);
        EXPECT_EQ(CoordinateSpaces::outputPixels(source.width, 2.0), c.width);
        EXPECT_EQ(CoordinateSpaces::outputPixels(source.height, 2.0), c.height);
    }
}

TEST(CaptureController, FrameIntervalComesFromTheAppStateElseIs30PerSecond) {
    FakeDisplayList displays(FakeDisplayList::single(1, 800, 600, 1.0));
    auto controller = PartialScreenCaptureController::create(displays);
    EXPECT_EQ(controller->getFrameInterval(), (FrameInterval{1, 30}));
    FakeCaptureAppState state;
    state.fps = 120;
    controller->setAppState(&state);
    EXPECT_EQ(controller->getFrameInterval(), (FrameInterval{1, 120}));
}

TEST(CaptureController, BurstOfRectangleChangesResizesThePreviewOnceAfterTheLast) {
    ManualScheduler scheduler;
    FakeDisplayList displays(FakeDisplayList::single(1, 1920, 1080, 1.0));
    auto controller = std::make_shared<RecordingController>(displays);
    for (int i = 0; i < 10; ++i) {
        controller->updateCaptureRect(RectL(10.0 * i, 0, 400, 300));
        scheduler.advance(0.1);
    }
    EXPECT_TRUE(controller->previewResizes.empty());
    EXPECT_FALSE(controller->hasPendingContentFilterUpdate()) << "no stream yet: no filter refresh";
    scheduler.advance(0.15);
    ASSERT_EQ(controller->previewResizes.size(), 1u);
    EXPECT_EQ(controller->previewResizes.front(), RectL(90, 0, 400, 300));
    scheduler.advance(1.0);
    EXPECT_EQ(controller->previewResizes.size(), 1u);
}

namespace {
constexpr WindowID overlay = 0x10, ownToolbar = 0x11, mail1 = 0x20, mail2 = 0x21, bankMain = 0x30, bankNews = 0x31;

ShareableContent desktop() {
    ShareableContent content;
    content.displays.push_back(FakeDisplayList::single(5, 1920, 1080, 1.0).displays.front());
    content.applications = {{AppIdentity::ownApplicationID, ::getpid(), "Orvessa", true},
                            {"org.example.Mail", 100, "Mail", false},
                            {"org.example.Mail", 101, "Mail", false},
                            {"org.example.Bank", 200, "Bank", false}};
    auto window = [](WindowID id, std::string app, pid_t pid, std::string title, bool own = false) {
        WindowInfo info;
        info.windowID = id, info.ownerApplicationID = std::move(app), info.ownerPID = pid;
        info.title = std::move(title), info.isOwn = own, info.isOnScreen = true;
        return info;
    };
    content.windows = {window(overlay, AppIdentity::ownApplicationID, ::getpid(), "", true),
                       window(ownToolbar, AppIdentity::ownApplicationID, ::getpid(), "", true),
                       window(mail1, "org.example.Mail", 100, "Inbox"),
                       window(mail2, "org.example.Mail", 101, "Drafts"),
                       window(bankMain, "org.example.Bank", 200, "My BANK account"),
                       window(bankNews, "org.example.Bank", 200, "News")};
    return content;
}

std::set<WindowID> leftOut(const ContentFilter& filter, const ShareableContent& content) {
    std::set<WindowID> out;
    for (const auto& w : content.windows)
        if (filter.leavesOut({w.windowID, w.ownerApplicationID, w.isOwn, w.title})) out.insert(w.windowID);
    return out;
}
} // namespace

TEST(CaptureController, ContentFilterLeavesOutWhatTheSettingsSay) {
    const auto content = desktop();
    struct Case {
        const char* what;
        ContentFilterInputs inputs;
        std::set<WindowID> expected;
    };
    ContentFilterInputs base;
    base.displayID = 5;
    base.hasAppState = true;
    base.frameOverlayWindowID = overlay;
    auto with = [&](auto change) {
        ContentFilterInputs inputs = base;
        change(inputs);
        return inputs;
    };
    const Case cases[] = {
        {"no app state: our application whole, no overlay exception",
         with([](auto& i) { i.hasAppState = false, i.frameOverlayWindowID.reset(); }), {overlay, ownToolbar}},
        {"exclusion off: only our windows but the overlay, whatever the observer matched",
         with([](auto& i) { i.excludedApps = {ExcludedApp("org.example.Mail", true)}, i.excludedWindowIDs = {bankMain}; }),
         {ownToolbar}},
        {"every running instance of an excluded application",
         with([](auto& i) { i.excludeAppsFromMirroring = true, i.excludedApps = {ExcludedApp("org.example.Mail", true)}; }),
         {ownToolbar, mail1, mail2}},
        {"a disabled excluded application stays",
         with([](auto& i) { i.excludeAppsFromMirroring = true, i.excludedApps = {ExcludedApp("org.example.Mail", false)}; }),
         {ownToolbar}},
        {"an application with a disabled title rule is left out whole",
         with([](auto& i) {
             i.excludeAppsFromMirroring = true, i.excludedApps = {ExcludedApp("org.example.Bank", true)};
             i.customExcludeRules = {excludeRule("org.example.Bank", "bank", false)};
         }),
         {ownToolbar, bankMain, bankNews}},
        {"with an enabled title rule only the matched windows go",
         with([](auto& i) {
             i.excludeAppsFromMirroring = true, i.excludedApps = {ExcludedApp("org.example.Bank", true)};
             i.customExcludeRules = {excludeRule("org.example.Bank", "bank")};
             i.excludedWindowIDs = {bankMain, 0x999};
         }),
         {ownToolbar, bankMain}},
        {"an excluded application that is not running adds nothing",
         with([](auto& i) { i.excludeAppsFromMirroring = true, i.excludedApps = {ExcludedApp("org.example.Gone", true)}; }),
         {ownToolbar}},
    };
    for (const auto& c : cases) {
        auto filter = PartialScreenCaptureController::makeContentFilter(content, c.inputs);
        ASSERT_TRUE(filter) << c.what;
        EXPECT_EQ(filter->displayID(), 5u);
        EXPECT_EQ(leftOut(*filter, content), c.expected) << c.what;
    }
}

TEST(CaptureController, TitleRulesApplyToLiveTitlesAndUnknownWindowsAreNotExcepted) {
    ContentFilterInputs inputs;
    inputs.displayID = 5;
    inputs.hasAppState = true;
    inputs.excludeAppsFromMirroring = true;
    inputs.excludedApps = {ExcludedApp("org.example.Bank", true)};
    inputs.customExcludeRules = {excludeRule("org.example.Bank", "bank")};
    inputs.excludedWindowIDs = {bankMain, 0x999};
    auto filter = PartialScreenCaptureController::makeContentFilter(desktop(), inputs);
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->exceptedWindows(), std::vector<WindowID>{bankMain});
    // A window whose title starts to match is left out before the observer reports it.
    EXPECT_FALSE(filter->leavesOut({bankNews, "org.example.Bank", false, "News"}));
    EXPECT_TRUE(filter->leavesOut({bankNews, "org.example.Bank", false, "Bank statement"}));
    EXPECT_FALSE(filter->leavesOut({mail1, "org.example.Mail", false, "Bank statement"}));
}

TEST(CaptureController, NoFilterWithoutTheDisplayOrOurOwnApplication) {
    ContentFilterInputs inputs;
    inputs.displayID = 99;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(PartialScreenCaptureController::makeContentFilter(desktop(), inputs));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    auto content = desktop();
    content.applications.erase(content.applications.begin());
    inputs.displayID = 5;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(PartialScreenCaptureController::makeContentFilter(content, inputs));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to find current application\n");
}
