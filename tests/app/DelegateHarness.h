#pragma once
// The application delegate over a session harness: recording doubles for the shell's parts, a
// window registry of its own, the tray's presence as the test says, and termination recorded.
#include "state/SessionHarness.h"

#include "app/AppDelegate.h"
#include "app/ShellParts.h"
#include "platform/camera_system/QtCommandRunner.h"
#include "platform/ui/X11Windows.h"
#include "services/notifications/NotificationManager.h"
#include "services/windows/WindowManager.h"
#include "support/Process.h"
#include "support/QtApplication.h"
#include "ui/windows/PopupWindow.h"
#include "ui/windows/ToastWindow.h"

#include <QApplication>

namespace orvessa::test {

class RecordingShellParts final : public ShellParts {
public:
    explicit RecordingShellParts(CallLog& log) : log_(log) {}
    void createHotkeyManager(AppState&) override { log_.push_back("hotkeyManager"); }
    void showReleaseNotesIfNeeded(AppState&) override { log_.push_back("releaseNotes.showIfNeeded"); }
    void startPeriodicChecks() override { log_.push_back("updates.start"); }
    void stopPeriodicChecks() override { log_.push_back("updates.stop"); }
    void toggleAutoFollowActiveWindow(AppState& state) override {
        log_.push_back("toggleAutoFollowActiveWindow");
        state.autoFollowActiveWindow = false;
        state.saveSettings();
    }

private:
    CallLog& log_;
};

// The delegate over a session harness, with a window registry of its own.
class DelegateHarness : public SessionHarness {
public:
    // Offscreen, fades are on as a compositor would show them; on the test X server, as it is.
    explicit DelegateHarness(bool offscreen = true) {
        qtApplication();
        if (offscreen) x11::setCompositorActiveForTesting(true);
        NotificationManager::shared().showToast = false; // shared: a toast of an earlier test may be up
    }
    ~DelegateHarness() {
        delegate.reset();
        // The camera goes before the clock, after the state that uses it.
        state.reset();
        installedCamera.reset();
        windows.closeAllWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        x11::setCompositorActiveForTesting(std::nullopt);
    }

    // Builds the delegate over the fixture's store, with "IntroductionCompleted" as given, and runs
    // what it queued (the launch).
    AppDelegate& start(std::optional<bool> introductionCompleted, const std::string& fixture = {}) {
        prepare(fixture);
        if (introductionCompleted) store->setBool("IntroductionCompleted", *introductionCompleted);
        store->setInteger("lastRunBuildNumber", 18);
        AppDelegateEnvironment env;
        env.store = store.get();
        env.center = &center;
        DisplayList* shown = realDisplays ? realDisplays : static_cast<DisplayList*>(&displays);
        env.displays = shown;
        env.services = startupServices();
        env.services.cameraManager = launchCamera;
        env.services.parts = &parts;
        env.makeAppState = [this, shown] { return make(*store, *shown, center); };
        env.shellParts = shellParts ? shellParts : &shell;
        env.windowManager = &windows;
        env.isSystemTrayAvailable = [this] { return trayAvailable; };
        env.startedAt = Clock::now() - seconds(startedSecondsAgo);
        env.terminate = [this] { log.push_back("terminate"); };
        if (menuBarView) env.makeMenuBarView = menuBarView;
        delegate = std::make_unique<AppDelegate>(std::move(env));
        scheduler.runPending();
        log.clear(); // the state's own start-up is tested with the state
        return *delegate;
    }

    // The state and the delegate ask a camera manager over `system` that runs the fake programs,
    // with the helper installed (the fake systemctl starts nothing). With `overlay` the state is the
    // application's own over those parts; else it records its frame calls over the recording parts.
    void useCameraSystem(FakeCameraSystem& system, SessionParts* overlay = nullptr) {
        auto paths = system.paths(toolPath("orvessa-virtual-camera"));
        paths.unitFile = system.path() / "orvessa-virtual-camera.service";
        installedCamera = std::make_unique<VirtualCameraManager>(
            std::make_unique<CameraInstaller>(paths, std::make_unique<QtCommandRunner>(), [](std::function<void()> probe) { probe(); }),
            cameraCenter, [] {});
        make = [this, overlay](DefaultsStore& store, DisplayList& list, NotificationCenter& center) -> std::unique_ptr<AppState> {
            AppStateServices services = startupServices();
            services.alerts = &alerts;
            services.parts = overlay ? overlay : &parts;
            services.cameraManager = installedCamera.get();
            services.makeCaptureController = [this](DisplayList& displays) {
                return std::make_shared<RecordingController>(displays, log);
            };
            // With the application's overlay the frame is built for real.
            if (overlay) return std::make_unique<AppState>(store, list, center, std::move(services));
            return std::make_unique<RecordingAppState>(store, list, center, std::move(services), log);
        };
        launchCamera = installedCamera.get();
    }

    bool popupShown() const { return delegate->menuWindow() && delegate->menuWindow()->isVisible(); }

    // The toast windows that exist now, oldest first.
    static std::vector<ToastWindow*> toasts() {
        std::vector<ToastWindow*> found;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* toast = dynamic_cast<ToastWindow*>(widget)) found.push_back(toast);
        return found;
    }

    std::unique_ptr<VirtualCameraManager> installedCamera; // over a fake camera system, when used
    RecordingShellParts shell{log};
    ShellParts* shellParts = nullptr; // the application's own, in place of the recording ones
    WindowManager windows;
    VirtualCameraManager* launchCamera = &camera; // the one the delegate asks at launch
    DisplayList* realDisplays = nullptr;          // the X server's, in place of the fake ones
    std::function<QWidget*(AppState&)> menuBarView; // the popup's content, when not the stand-in
    bool trayAvailable = true;
    double startedSecondsAgo = 0; // how long the program took to start before the delegate was made
    std::unique_ptr<AppDelegate> delegate;
};

} // namespace orvessa::test
