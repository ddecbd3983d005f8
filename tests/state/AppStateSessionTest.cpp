// Mirroring runs: the steps of start and stop in order, the refusal while the camera is not ready,
// the rating request, the observers of a run and the capture's failures.
#include "SessionHarness.h"

#include "camera_link/LinkTestClient.h"
#include "camera_link/VirtualCameraFrameWriter.h"
#include "models/Localization.h"
#include "platform/system/ReviewRequest.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace orvessa;
using namespace orvessa::test;
using Status = VirtualCameraManager::Status;

namespace {
// The frame writer reads its port once, on first use: a free one, never the real camera link's.
class CameraLinkPort : public testing::Environment {
public:
    void SetUp() override { setenv("ORVESSA_CAMERA_LINK_PORT", std::to_string(unusedLoopbackPort()).c_str(), 1); }
};
[[maybe_unused]] testing::Environment* const cameraLinkPort = testing::AddGlobalTestEnvironment(new CameraLinkPort);



// Only display 1 (1440 x 900) is left.
DisplaySnapshot mainDisplayOnly() { return {{twoDisplays().displays[0]}, 1, 1.0}; }
} // namespace

// Defined first: the frame writer's listener opens once per process, and only its first opening is
// announced.
TEST(Session, AFailedFrameServerIsTriedAgainBeforeTheCameraStatusIsRead) {
    SessionHarness h;
    AppState& s = h.launch();
    s.virtualCameraEnabled = true;
    auto& manager = h.camera;
    manager.status = Status::frameServerFailed();
    // In place of the camera manager: an open listener makes the camera usable.
    ObserverToken listener = NotificationCenter::defaultCenter().addObserver(
        virtualCameraListenerStatusDidChange, nullptr, [&](const Notification& n) {
            if (const bool* ok = n.value<bool>("ok"); ok && *ok) manager.status = Status::active();
        });
    s.startCapture();
    EXPECT_TRUE(VirtualCameraFrameWriter::shared().isReady());
    EXPECT_TRUE(h.alerts.alerts.empty());
    EXPECT_TRUE(s.isMirroring.get());
}

TEST(Session, StartAndStopTakeTheirStepsInOrder) {
    SessionHarness h;
    AppState& s = h.launch();
    s.selectedAspectRatio = preset("16:9");
    s.blurSpecificApps = true;
    s.blurredApps = {BlurredApp("org.example.Mail", false), BlurredApp("org.example.Notes", true)};
    s.excludeAppsFromMirroring = true;
    s.customExcludeRules = {excludeRule("secret"), excludeRule("off", false)};
    h.take();

    s.startCapture();
    // The state is mirroring before the controller is set up, so everything built sees the run.
    EXPECT_EQ(h.take(), (CallLog{"create", "setAppState", "updateInsets(5)", "updateHideTitleBar(0)", "setDisplayID(1)",
                                 "setupCapture((0,45,1440,810),1,0,0,mirroring 1)", "showPreview",
                                 "createFrameOverlay", "tracker.displayID(1)", "tracker.startTracking",
                                 "observer.startObserving(secret)"}));
    EXPECT_TRUE(s.isMirroring.get());
    EXPECT_EQ(s.captureController.get(), &h.controller());
    EXPECT_EQ(h.toast(), "Mirroring started");
    EXPECT_EQ(NotificationManager::shared().toastBackgroundColor.get(), NotificationManager::successBackgroundColor);

    s.stopCapture();
    // The stopping controller lives on until its stream has stopped: it no longer reaches the state.
    EXPECT_EQ(h.take(), (CallLog{"controller.stopCapture", "setAppState(none)", "tracker.stopTracking",
                                 "observer.stopObserving", "removeFrameOverlay"}));
    EXPECT_FALSE(s.isMirroring.get());
    EXPECT_FALSE(s.captureController);
    EXPECT_EQ(h.toast(), "Mirroring stopped");

    // A frame kept visible is rebuilt (in the idle colour) instead of removed; a stop without a run
    // still does every other step.
    s.showFrame = true;
    s.stopCapture();
    EXPECT_EQ(h.take(), (CallLog{"tracker.stopTracking", "observer.stopObserving", "createFrameOverlay"}));
}

TEST(Session, TheCameraOutputStartsOnlyWithAnActiveCamera) {
    SessionHarness h;
    AppState& s = h.launch();
    // Without the camera output the camera's state plays no part.
    h.camera.status = Status::unknown();
    s.startCapture();
    EXPECT_TRUE(s.isMirroring.get());
    s.stopCapture();

    s.virtualCameraEnabled = true;
    h.camera.status = Status::active();
    s.startCapture();
    EXPECT_TRUE(s.isMirroring.get());
    EXPECT_TRUE(h.alerts.alerts.empty());
}

TEST(Session, TheRefusalAlertFollowsTheCameraStatus) {
    const auto text = [](const char* key) { return localizedString(key, ""); };
    const std::string settings = "Show Setup Instructions", setUp = "Set Up Virtual Camera", cancel = "Cancel";
    const std::string notInstalled = text("virtual_camera_unavailable_message");
    const std::string approval = text("virtual_camera_approval_required");
    const std::string moduleMissing = text("virtual_camera_module_missing");
    struct Case {
        Status status;
        int answer;
        std::string informativeText;
        std::vector<std::string> buttons;
        std::vector<std::string> opened;
    };
    const Case cases[] = {
        {Status::unknown(), 0, notInstalled, {settings, setUp, cancel}, {"virtual-camera"}},
        {Status::unknown(), 1, notInstalled, {settings, setUp, cancel}, {}}, // the setup starts instead
        {Status::installing(), 0, approval, {settings, cancel}, {"virtual-camera"}},
        {Status::waitingForApproval(), 1, approval, {settings, cancel}, {}},
        {Status::frameServerFailed(), 0, VirtualCameraManager::frameServerErrorMessage(), {cancel}, {}},
        {Status::error(CameraProblem::moduleMissing), -1, moduleMissing, {settings, cancel}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.informativeText + " / answer " + std::to_string(c.answer));
        SessionHarness h;
        AppState& s = h.launch();
        s.virtualCameraEnabled = true;
        h.camera.status = c.status;
        h.alerts.answer = c.answer;
        h.take();
        s.startCapture();
        ASSERT_EQ(h.alerts.alerts.size(), 1u);
        EXPECT_EQ(h.alerts.alerts[0], (AlertContent{"Virtual Camera Not Available", c.informativeText, c.buttons}));
        EXPECT_EQ(h.alerts.opened, c.opened);
        // Nothing else happens: no run, no controller, no overlay, no toast.
        EXPECT_TRUE(h.take().empty());
        EXPECT_FALSE(s.isMirroring.get());
        EXPECT_FALSE(s.captureController);
        EXPECT_EQ(h.toast(), "");
    }
}

TEST(Session, TheThirdCountedStopAsksForARatingOnceASecondLater) {
    SessionHarness h;
    AppState& s = h.launch();
    const int before = ReviewRequest::requestCount();
    for (int stop = 1; stop <= 4; ++stop) {
        SCOPED_TRACE("stop " + std::to_string(stop));
        s.startCapture();
        s.stopCapture();
        EXPECT_EQ(h.store->integerValue("mirroringStopCount"), std::min(stop, 3));
        EXPECT_EQ(h.store->boolForKey("storeReviewDialogShown"), stop >= 3);
        const int asked = stop > 3 ? 1 : 0;
        h.scheduler.advance(0.99);
        EXPECT_EQ(ReviewRequest::requestCount(), before + asked);
        h.scheduler.advance(0.01);
        EXPECT_EQ(ReviewRequest::requestCount(), before + (stop >= 3 ? 1 : 0));
    }
}

TEST(Session, TheRunsObserversActDuringARunOnly) {
    SessionHarness h;
    AppState& s = h.launch();
    h.take();
    h.parts.frameViewRect = RectL(144, 90, 720, 450);
    h.parts.matchingWindows = {7, 9};
    auto postAll = [&] {
        h.center.post("CaptureFPSChanged");
        h.center.post("WindowObserverMatchingWindowsDidChange");
        h.center.post("FramePositionChanged");
    };
    postAll();
    EXPECT_TRUE(h.take().empty()) << "idle";

    // Two runs leave one registration of each.
    s.startCapture();
    s.stopCapture();
    s.startCapture();
    s.captureFPS = CaptureFPS::fps60;
    h.take();
    postAll();
    EXPECT_EQ(h.take(), (CallLog{"updateFrameRate(60)", "updateExcludedWindows(7,9)", "tracker.frameRect(144,90,720,450)",
                                 "tracker.displayID(1)", "tracker.blurSpecificApps(0)", "tracker.blurredAppBundleIdentifiers()",
                                 "updateCaptureRect(144,90,720,450)"}));

    s.stopCapture();
    h.take();
    postAll();
    EXPECT_TRUE(h.take().empty()) << "after the run";
}

TEST(Session, ACaptureFailureEndsTheRunWithAnErrorUnlessItIsOld) {
    SessionHarness h;
    AppState& s = h.launch();
    s.startCapture();
    RecordingController& first = h.controller();
    h.take();
    first.fail();
    EXPECT_EQ(h.take(), (CallLog{"controller.stopCapture", "setAppState(none)", "tracker.stopTracking",
                                 "observer.stopObserving", "removeFrameOverlay"}));
    EXPECT_FALSE(s.isMirroring.get());
    EXPECT_EQ(h.toast(), localizedString("mirroring_failed", ""));
    EXPECT_EQ(NotificationManager::shared().toastBackgroundColor.get(), NotificationManager::errorBackgroundColor);
    EXPECT_EQ(h.store->integerValue("mirroringStopCount"), 1) << "it ended as a stop does";

    // A late report of that controller, during the next run, changes nothing.
    s.startCapture();
    h.take();
    first.fail();
    EXPECT_TRUE(h.take().empty());
    EXPECT_TRUE(s.isMirroring.get());
    EXPECT_EQ(h.toast(), "Mirroring started");
}

TEST(Session, ACaptureFailureOnADisplayThatWentAwayMovesTheRun) {
    SessionHarness h;
    AppState& s = h.launch();
    s.selectedAspectRatio = preset("16:9");
    s.selectedDisplay = 3;
    s.startCapture();
    h.take();
    // The display is gone before its change is announced.
    h.displays.set(mainDisplayOnly(), false);
    h.controller().fail();
    EXPECT_EQ(h.take(), (CallLog{"removeFrameOverlay", "createFrameOverlay", "updateDisplay(1,(0,45,1440,810))"}));
    EXPECT_TRUE(s.isMirroring.get());
    EXPECT_EQ(s.selectedDisplay.get(), 1u);
    EXPECT_FALSE(s.frameRect.get());
    EXPECT_EQ(h.toast(), "Mirroring started");

    // When even the main display cannot be captured, the run ends with the error.
    h.displays.set({}, false);
    h.controller().fail();
    EXPECT_FALSE(s.isMirroring.get());
    EXPECT_EQ(h.toast(), localizedString("mirroring_failed", ""));
}
