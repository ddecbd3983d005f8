#pragma once
// The application delegate over a session harness: recording doubles for the shell's parts, a
// window registry of its own, the tray's presence as the test says, and termination recorded.
#include "state/SessionHarness.h"

#include "app/AppDelegate.h"
#include "app/ShellParts.h"
#include "platform/ui/X11Windows.h"
#include "services/notifications/NotificationManager.h"
#include "services/windows/WindowManager.h"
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
        env.shellParts = &shell;
        env.windowManager = &windows;
        env.isSystemTrayAvailable = [this] { return trayAvailable; };
        env.terminate = [this] { log.push_back("terminate"); };
        if (menuBarView) env.makeMenuBarView = menuBarView;
        delegate = std::make_unique<AppDelegate>(std::move(env));
        scheduler.runPending();
        log.clear(); // the state's own start-up is tested with the state
        return *delegate;
    }

    bool popupShown() const { return delegate->menuWindow() && delegate->menuWindow()->isVisible(); }

    // The toast windows that exist now, oldest first.
    static std::vector<ToastWindow*> toasts() {
        std::vector<ToastWindow*> found;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* toast = dynamic_cast<ToastWindow*>(widget)) found.push_back(toast);
        return found;
    }

    RecordingShellParts shell{log};
    WindowManager windows;
    VirtualCameraManager* launchCamera = &camera; // the one the delegate asks at launch
    DisplayList* realDisplays = nullptr;          // the X server's, in place of the fake ones
    std::function<QWidget*(AppState&)> menuBarView; // the popup's content, when not the stand-in
    bool trayAvailable = true;
    std::unique_ptr<AppDelegate> delegate;
};

} // namespace orvessa::test
