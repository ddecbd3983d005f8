// A desktop session's SIGTERM ends the application through its orderly shut-down, in the real event
// loop, also while a window refuses to close: a setting changed within the 0.5 s save delay is in
// the file when the loop has ended. The only test of its executable: it installs the process's signal
// handlers.
#include "AppStateHarness.h"

#include "app/AppDelegate.h"
#include "app/Application.h"
#include "platform/camera_system/CameraInstaller.h"
#include "platform/foundation/QtScheduler.h"
#include "services/WindowManager.h"
#include "support/FakeCameraSystem.h"
#include "support/FakeCommandRunner.h"
#include "support/QtApplication.h"

#include <QCloseEvent>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <csignal>

using namespace orvessa;
using namespace orvessa::test;

namespace {
// Refuses to be closed, as the preview window of a mirroring run does.
class UnclosableWindow final : public QWidget {
protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};
} // namespace

TEST(Signals, ASettingChangedJustBeforeSIGTERMIsWrittenWhenTheLoopEnds) {
    TerminationSignals signals;
    qtApplication();
    QtScheduler scheduler;
    signals.quitEventLoopOnSignal();

    TempDir dir;
    const auto file = dir / "defaults.json";
    DefaultsStore store(file);
    store.setBool("IntroductionCompleted", true);
    NotificationCenter center;
    FakeDisplayList displays(twoDisplays());
    LocalizationManager localization(store, center, &LocalizationManager::bundledTable, {"en"});
    PermissionManager permissions(std::make_unique<FakePermissionProbe>(std::make_shared<std::pair<bool, bool>>(true, true)),
                                  store, center, {});
    Theme theme(std::make_unique<FakeColorScheme>(), false);
    // The camera system is a stand-in: this machine's must not be touched.
    FakeCameraSystem cameraSystem;
    NotificationCenter cameraCenter;
    VirtualCameraManager camera(std::make_unique<CameraInstaller>(cameraSystem.paths(), std::make_unique<FakeCommandRunner>(),
                                                                  [](std::function<void()> probe) { probe(); }),
                                cameraCenter, [] {});
    WindowManager windows;

    AppDelegateEnvironment env;
    env.store = &store;
    env.center = &center;
    env.displays = &displays;
    env.services.localization = &localization;
    env.services.permissions = &permissions;
    env.services.theme = &theme;
    env.services.cameraManager = &camera;
    env.services.loginItem = LoginItem(dir / "autostart" / "orvessa.desktop", "/usr/bin/orvessa");
    env.windowManager = &windows;
    env.isSystemTrayAvailable = [] { return true; };
    AppDelegate delegate(std::move(env));
    // A window that refuses to close does not keep the program running.
    UnclosableWindow preview;
    preview.show();

    MainQueue::after(0.05, [&] {
        ASSERT_TRUE(delegate.appState());
        delegate.appState()->captureFPS = CaptureFPS::fps60;
        delegate.appState()->saveSettings();
        std::raise(SIGTERM);
    });
    bool timedOut = false;
    QTimer::singleShot(20000, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    QCoreApplication::exec();
    ASSERT_FALSE(timedOut) << "SIGTERM did not end the loop";
    EXPECT_TRUE(delegate.hasTerminated());
    DefaultsStore written(file);
    EXPECT_EQ(written.integerForKey("captureFPS"), 60);
}
