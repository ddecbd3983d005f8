// A desktop session's SIGTERM and the popup's Quit end the application through its orderly shut-down,
// in the real event loop: a setting changed within the 0.5 s save delay is in the file when the loop
// has ended, and a shown window that refuses to close (the preview window refuses the window
// manager's close) does not keep the loop running. Qt's messages pass the program's filter. The only
// tests of their executable: they install the process's signal and message handlers.
#include "state/AppStateHarness.h"

#include "app/AppDelegate.h"
#include "app/Application.h"
#include "controllers/SessionActions.h"
#include "platform/camera_system/CameraInstaller.h"
#include "platform/foundation/QtScheduler.h"
#include "services/capture/OffscreenWindow.h"
#include "services/windows/WindowManager.h"
#include "support/FakeCameraSystem.h"
#include "support/FakeCommandRunner.h"
#include "support/QtApplication.h"

#include <QLoggingCategory>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

using namespace orvessa;
using namespace orvessa::test;

namespace {

// The delegate over a private settings file, the signal handlers and the main queue on Qt's loop.
class Shell {
public:
    Shell() {
        qtApplication();
        signals_.quitEventLoopOnSignal();
        store.setBool("IntroductionCompleted", true);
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
        delegate = std::make_unique<AppDelegate>(std::move(env));
    }

    // Runs the loop until it ends; false when it was still running after 20 s.
    bool runUntilTheLoopEnds() {
        bool timedOut = false;
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, [&] {
            timedOut = true;
            QCoreApplication::exit(0);
        });
        timeout.start(20000);
        QCoreApplication::exec();
        return !timedOut;
    }

    TerminationSignals signals_;
    QtScheduler scheduler;
    TempDir dir;
    const std::filesystem::path file = dir / "defaults.json";
    DefaultsStore store{file};
    NotificationCenter center;
    FakeDisplayList displays{twoDisplays()};
    LocalizationManager localization{store, center, &LocalizationManager::bundledTable, {"en"}};
    PermissionManager permissions{
        std::make_unique<FakePermissionProbe>(std::make_shared<std::pair<bool, bool>>(true, true)), store, center, {}};
    Theme theme{std::make_unique<FakeColorScheme>(), false};
    // The camera system is a stand-in: this machine's must not be touched.
    FakeCameraSystem cameraSystem;
    NotificationCenter cameraCenter;
    VirtualCameraManager camera{std::make_unique<CameraInstaller>(cameraSystem.paths(), std::make_unique<FakeCommandRunner>(),
                                                                  [](std::function<void()> probe) { probe(); }),
                                cameraCenter, [] {}};
    WindowManager windows;
    std::unique_ptr<AppDelegate> delegate;
};

} // namespace

TEST(Signals, ASettingChangedJustBeforeSIGTERMIsWrittenWhenTheLoopEnds) {
    Shell shell;
    MainQueue::after(0.05, [&] {
        ASSERT_TRUE(shell.delegate->appState());
        shell.delegate->appState()->captureFPS = CaptureFPS::fps60;
        shell.delegate->appState()->saveSettings();
        std::raise(SIGTERM);
    });
    ASSERT_TRUE(shell.runUntilTheLoopEnds()) << "SIGTERM did not end the loop";
    EXPECT_TRUE(shell.delegate->hasTerminated());
    DefaultsStore written(shell.file);
    EXPECT_EQ(written.integerForKey("captureFPS"), 60);
}

TEST(Signals, AShownWindowThatRefusesToCloseDoesNotKeepTheLoopRunning) {
    const std::vector<std::pair<const char*, std::function<void(AppDelegate&)>>> ways{
        {"SIGTERM", [](AppDelegate&) { std::raise(SIGTERM); }},
        {"the popup's Quit", [](AppDelegate& delegate) { delegate.sessionActions()->terminateSoon(); }},
    };
    for (const auto& [name, quit] : ways) {
        SCOPED_TRACE(name);
        Shell shell;
        OffscreenWindow preview(false, QStringLiteral("Orvessa"));
        preview.resize(320, 180);
        preview.show();
        ASSERT_FALSE(preview.close()) << "the preview window refuses a close";
        MainQueue::after(0.05, [&, quit = quit] {
            ASSERT_TRUE(shell.delegate->sessionActions());
            quit(*shell.delegate);
        });
        EXPECT_TRUE(shell.runUntilTheLoopEnds()) << "the loop went on";
        EXPECT_TRUE(shell.delegate->hasTerminated());
    }
}

// Window managers' client messages that Qt does not handle leave no trace; Qt's other messages,
// of the same category too, go on to Qt's handler.
TEST(QtMessages, TheUnhandledClientMessagesOfXcbAreLeftOut) {
    static std::vector<std::string> written;
    const QtMessageHandler before = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext& context, const QString& message) {
            written.push_back(std::string(context.category ? context.category : "") + ": " + message.toStdString());
        });
    filterQtMessages();
    const QLoggingCategory xcb("qt.qpa.xcb");
    qCWarning(xcb).noquote() << "Unhandled client message: \"_KDE_WM_CHANGE_STATE\"";
    qCWarning(xcb).noquote() << "X server does not support XInput 2";
    qWarning().noquote() << "Unhandled client message: not the platform's";
    qInstallMessageHandler(before);
    EXPECT_EQ(written, (std::vector<std::string>{"qt.qpa.xcb: X server does not support XInput 2",
                                                 "default: Unhandled client message: not the platform's"}));
}
