#pragma once
// The application state with recording doubles around its session: a capture controller that
// records instead of capturing, the parts of a run that other subsystems own, the frame overlay
// calls and the alert's answer. Every call lands in one log, in order.
#include "AppStateHarness.h"

#include "platform/camera_system/CameraInstaller.h"
#include "services/camera/VirtualCameraManager.h"
#include "services/capture/PartialScreenCaptureController.h"
#include "services/notifications/NotificationManager.h"
#include "state/AlertPresenter.h"
#include "state/SessionParts.h"
#include "support/FakeCameraSystem.h"
#include "support/FakeCommandRunner.h"

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace orvessa::test {

using CallLog = std::vector<std::string>;

inline std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

inline std::string rectText(const RectD& r) {
    return "(" + number(r.x) + "," + number(r.y) + "," + number(r.width) + "," + number(r.height) + ")";
}

template <class Range>
std::string listText(const Range& values) {
    std::string text;
    for (const auto& value : values) text += (text.empty() ? "" : ",") + value;
    return text;
}

inline std::vector<std::string> windowTexts(const std::set<WindowID>& windows) {
    std::vector<std::string> texts;
    for (WindowID window : windows) texts.push_back(std::to_string(window));
    return texts;
}

// Records the calls of the session; captures nothing (no X server here).
class RecordingController final : public PartialScreenCaptureController {
public:
    RecordingController(DisplayList& displays, CallLog& log) : PartialScreenCaptureController(displays), log_(log) {}

    void setAppState(CaptureAppState* appState) override {
        link = appState;
        log_.push_back(appState ? "setAppState" : "setAppState(none)");
    }
    void updateInsets(double inset) override { log_.push_back("updateInsets(" + number(inset) + ")"); }
    void updateHideTitleBar(bool hide) override { log_.push_back("updateHideTitleBar(" + number(hide) + ")"); }
    void setDisplayID(DisplayID display) override { log_.push_back("setDisplayID(" + std::to_string(display) + ")"); }
    // With what the state reads at that moment: whether it is mirroring.
    void setupCapture(RectL rect, bool cursor, bool clicks, bool blur) override {
        log_.push_back("setupCapture(" + rectText(rect) + "," + number(cursor) + "," + number(clicks) + "," + number(blur) +
                       ",mirroring " + number(link && link->isMirroring()) + ")");
    }
    void updateCaptureSettings(bool cursor, bool clicks) override {
        log_.push_back("updateCaptureSettings(" + number(cursor) + "," + number(clicks) + ")");
    }
    void updateBlurEffect(bool blur) override { log_.push_back("updateBlurEffect(" + number(blur) + ")"); }
    void updatePreviewWindowPosition() override { log_.push_back("updatePreviewWindowPosition"); }
    void showPreview() override { log_.push_back("showPreview"); }
    void stopCapture() override { log_.push_back("controller.stopCapture"); }
    void updateCaptureRect(RectL rect) override { log_.push_back("updateCaptureRect" + rectText(rect)); }
    void updateFrameRate(int framesPerSecond) override { log_.push_back("updateFrameRate(" + std::to_string(framesPerSecond) + ")"); }
    void updateExcludedWindows(const std::set<WindowID>& windows) override {
        log_.push_back("updateExcludedWindows(" + listText(windowTexts(windows)) + ")");
    }
    void updateDisplay(DisplayID display, RectL rect) override {
        log_.push_back("updateDisplay(" + std::to_string(display) + "," + rectText(rect) + ")");
    }
    void setPipWindowVisible(bool visible) override { log_.push_back("setPipWindowVisible(" + number(visible) + ")"); }
    void hidePreviewWindowForVirtualCamera() override { log_.push_back("hidePreviewWindowForVirtualCamera"); }
    void showPreviewWindowForVirtualCamera() override { log_.push_back("showPreviewWindowForVirtualCamera"); }

    // Reports a failure as the capture would.
    // As the controller reports a failure: to the state it still serves, if any.
    void fail() {
        if (link) link->captureDidFail(*this, "the test broke it");
    }

    CaptureAppState* link = nullptr;

private:
    CallLog& log_;
};

class RecordingParts final : public SessionParts {
public:
    explicit RecordingParts(CallLog& log) : log_(log) {}

    void bindWindowTracker(AppState&) override { log_.push_back("tracker.bind"); }
    void showToolbarWindow(bool front) override { log_.push_back("toolbarWindow(" + number(front) + ")"); }
    void setTrackerFrameRect(const RectL& rect) override { log_.push_back("tracker.frameRect" + rectText(rect)); }
    void setTrackerDisplayID(DisplayID display) override { log_.push_back("tracker.displayID(" + std::to_string(display) + ")"); }
    void setTrackerBlurSpecificApps(bool blur) override { log_.push_back("tracker.blurSpecificApps(" + number(blur) + ")"); }
    void setTrackerBlurredAppBundleIdentifiers(const std::vector<std::string>& ids) override {
        log_.push_back("tracker.blurredAppBundleIdentifiers(" + listText(ids) + ")");
    }
    void startTracking() override { log_.push_back("tracker.startTracking"); }
    void stopTracking() override { log_.push_back("tracker.stopTracking"); }
    void startObserving(const std::vector<CustomExcludeRule>& rules) override {
        std::vector<std::string> patterns;
        for (const auto& rule : rules) patterns.push_back(rule.titlePattern);
        log_.push_back("observer.startObserving(" + listText(patterns) + ")");
    }
    void stopObserving() override { log_.push_back("observer.stopObserving"); }
    std::set<WindowID> getMatchingWindowIDs() override { return matchingWindows; }
    std::optional<RectL> calculateFrameRect() override { return frameViewRect; }
    void clearDrawings() override { log_.push_back("overlay.clearDrawings"); }
    void resetFramePosition() override { log_.push_back("overlay.resetFramePosition"); }
    void handleToolbarAction(const ToolbarAction& action) override {
        log_.push_back("frameView.handleToolbarAction(" + std::to_string(static_cast<int>(action.kind())) + ")");
    }
    void setFrameViewNeedsDisplay() override { log_.push_back("frameView.setNeedsDisplay"); }

    // What the frame view and the observer answer.
    std::optional<RectL> frameViewRect;
    std::set<WindowID> matchingWindows;

private:
    CallLog& log_;
};

class AnsweringPresenter final : public AlertPresenter {
public:
    int runModal(const AlertContent& alert) override {
        alerts.push_back(alert);
        return answer;
    }
    void openHelpPage(const std::string& section) override { opened.push_back(section); }

    int answer = -1;
    std::vector<AlertContent> alerts;
    std::vector<std::string> opened;
};

// The state with the frame overlay's calls recorded.
class RecordingAppState final : public AppState {
public:
    RecordingAppState(DefaultsStore& store, DisplayList& displays, NotificationCenter& center, AppStateServices services,
                      CallLog& log)
        : AppState(store, displays, center, std::move(services)), log_(log) {}
    void createFrameOverlay() override { log_.push_back("createFrameOverlay"); }
    void removeFrameOverlay() override { log_.push_back("removeFrameOverlay"); }
    void disableDrawingAndPointers() override { log_.push_back("disableDrawingAndPointers"); }
    // The follower and the resizer, which are not built yet.
    void snapFrameToActiveWindow() override { log_.push_back("follower.snapFrameToActiveWindow"); }
    void toggleAutoFollowActiveWindow() override { log_.push_back("follower.toggleAutoFollowActiveWindow"); }
    void resizeActiveWindow(SizeD size, PointD position) override {
        log_.push_back("resizer.resizeActiveWindow" + rectText({position.x, position.y, size.width, size.height}));
    }

private:
    CallLog& log_;
};

class SessionHarness : public AppStateHarness {
public:
    explicit SessionHarness(DisplaySnapshot displays = twoDisplays()) : AppStateHarness(std::move(displays)) {
        make = [this](DefaultsStore& store, DisplayList& list, NotificationCenter& notifications) {
            AppStateServices services = startupServices();
            services.makeCaptureController = [this](DisplayList& d) {
                auto controller = std::make_shared<RecordingController>(d, log);
                controllers.push_back(controller);
                log.push_back("create");
                return controller;
            };
            services.alerts = &alerts;
            services.parts = &parts;
            services.loginItem = LoginItem(dir / "autostart" / "orvessa.desktop", "/usr/bin/orvessa");
            services.cameraManager = &camera;
            return std::make_unique<RecordingAppState>(store, list, notifications, std::move(services), log);
        };
        camera.status = VirtualCameraManager::Status::active();
        // Shared services keep their state between tests.
        NotificationManager::shared().toastMessage = "";
    }

    // The state goes first: it lets go of the doubles below.
    ~SessionHarness() {
        state.reset();
        permissions.reset();
    }

    // The log from here on.
    CallLog take() { return std::exchange(log, {}); }
    RecordingController& controller() { return *controllers.back(); }
    std::string toast() const { return NotificationManager::shared().toastMessage.get(); }

    CallLog log;
    RecordingParts parts{log};
    AnsweringPresenter alerts;
    std::vector<std::shared_ptr<RecordingController>> controllers;
    // The camera manager over a stand-in camera system whose commands never end: a systemd user
    // manager, polkit and the camera device cannot be used by tests.
    FakeCameraSystem cameraSystem;
    NotificationCenter cameraCenter;
    FakeCommandRunner* cameraCommands = new FakeCommandRunner(); // owned by the camera's installer
    VirtualCameraManager camera{std::make_unique<CameraInstaller>(cameraSystem.paths(),
                                                                  std::unique_ptr<CommandRunner>(cameraCommands),
                                                                  [](std::function<void()> probe) { probe(); }),
                                cameraCenter, [] {}};
};

} // namespace orvessa::test
