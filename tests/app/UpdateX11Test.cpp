// Updating the installed program, as a user does it, on the test X server: the delegate runs in
// this process as if it were versions/1.0.0/bin/orvessa of an installation made by the release's
// own installer (in a home whose path holds a space, a quote and "é"); the update site on
// 127.0.0.1 offers 9.9.9, a release holding the real orvessa. The popup offers it, Update Now is
// clicked, then Restart Now; the real orvessa of versions/9.9.9 starts, waits for the process it
// was told to wait for, then serves its instance socket. SIGTERM ends it.
#include "app/AppDelegate.h"
#include "models/Localization.h"
#include "AppX11Parts.h"
#include "platform/camera_system/CameraInstaller.h"
#include "platform/display/X11DisplayList.h"
#include "platform/foundation/DefaultsStore.h"
#include "platform/foundation/QtScheduler.h"
#include "services/camera/VirtualCameraManager.h"
#include "services/notifications/NotificationManager.h"
#include "services/updates/AutoUpdateManager.h"
#include "services/windows/WindowManager.h"
#include "state/AlertPresenter.h"
#include "state/SessionParts.h"
#include "support/FakeCameraSystem.h"
#include "support/FakeCommandRunner.h"
#include "support/HttpTestServer.h"
#include "support/Process.h"
#include "support/QtApplication.h"
#include "support/ReleaseFixtures.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "ui/components/PaintedButton.h"
#include "ui/views/UpdateDialogView.h"
#include "ui/windows/PopupWindow.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

using namespace orvessa;
using namespace orvessa::test;
using namespace std::chrono_literals;

namespace {

bool hasEnded(pid_t pid) {
    if (::kill(pid, 0) != 0) return errno == ESRCH;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// `orvessa --export-settings` asks the running instance; 2 when none runs.
int exportSettings(const std::filesystem::path& program, const std::filesystem::path& to) {
    Process ask({program.string(), "--export-settings", to.string()});
    return ask.wait(20s).value_or(-1);
}

// What the X server shows of `windows`, kept for a look in update_grabs/ of the test's build folder.
void keepScreenshot(const QString& name, std::initializer_list<const QWidget*> windows) {
    QRect area;
    for (const QWidget* window : windows) area |= window->frameGeometry();
    QDir().mkpath(QStringLiteral("update_grabs"));
    const QImage shown = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(area);
    EXPECT_TRUE(shown.save(QStringLiteral("update_grabs/%1.png").arg(name))) << name.toStdString();
}

// Takes the popup (and `alert`, when there is one) in German and Russian, light and dark.
void keepScreenshots(AppState& state, const QString& step, std::initializer_list<const QWidget*> windows) {
    for (SupportedLanguage language : {SupportedLanguage::german, SupportedLanguage::russian})
        for (bool dark : {false, true}) {
            LocalizationManager::shared().setCurrentLanguage(language);
            state.darkModePreference = dark ? DarkModePreference::dark : DarkModePreference::light;
            state.applyDarkModePreference();
            processEventsUntil([] { return false; }, 400ms); // refreshed, laid out and painted
            keepScreenshot(QStringLiteral("%1-%2-%3")
                               .arg(step, QString::fromLatin1(rawValue(language).data()),
                                    dark ? QStringLiteral("dark") : QStringLiteral("light")),
                           windows);
        }
    LocalizationManager::shared().setCurrentLanguage(SupportedLanguage::english);
    state.darkModePreference = DarkModePreference::light;
    state.applyDarkModePreference();
    processEventsUntil([] { return false; }, 300ms);
}

} // namespace

// Also keeps screenshots of the offer and of the restart alert over the popup.
TEST(UpdateX11, ThePopupUpdatesTheInstalledProgramAndRestartsIntoTheNewVersion) {
    QApplication& application = qtApplication();
    (void)application;
    QtScheduler scheduler;
    TempDir dir;
    const auto home = dir / "home é 'q\"";
    std::filesystem::create_directories(home);
    ScopedEnv homeVariable("HOME", home.string());
    ScopedEnv dataHome("XDG_DATA_HOME", (home / ".local" / "share").string());
    SigningKey key(dir.path());

    // Version 1.0.0 installed as a user installs it; 9.9.9 on the update site. Both hold the real
    // programs of this build.
    std::string output;
    ASSERT_EQ(runCommand({(makeInstallerTree(dir / "tree-1.0.0", "1.0.0", toolPath("orvessa")) / "install").string()}, &output), 0)
        << output;
    const auto root = home / ".local/opt/orvessa";
    const auto installed = root / "versions/1.0.0/bin/orvessa";
    ASSERT_TRUE(std::filesystem::exists(installed)) << output;
    makeReleaseTree(dir / "tree-9.9.9", "9.9.9", toolPath("orvessa"));
    ASSERT_EQ(packageRelease(dir / "tree-9.9.9", "9.9.9", key.pem(), dir / "site", &output), 0) << output;
    HttpTestServer site;
    site.route("/currentVersion", HttpTestServer::ok(readFile(dir / "site/currentVersion")));
    site.route("/download/Orvessa-9.9.9-linux-x86_64.tar.gz",
               HttpTestServer::ok(readFile(dir / "site/download/Orvessa-9.9.9-linux-x86_64.tar.gz")));

    // Stands in for the old process, which the new one waits for.
    Process oldInstance({"sleep", "600"});
    std::optional<qint64> relaunched;
    bool terminated = false;
    UpdateConfig config;
    config.baseURL = site.baseURL();
    config.publicKey = key.publicKey();
    config.ownPath = installed;
    config.runningVersion = "1.0.0";
    config.downloadFolder = dir / "cache";
    config.pidToWaitFor = oldInstance.pid();
    config.launcher = [&](const std::filesystem::path& program, const std::vector<std::string>& arguments,
                          std::string* error) -> std::optional<std::int64_t> {
        QStringList list;
        for (const auto& argument : arguments) list << QString::fromStdString(argument);
        qint64 pid = 0;
        if (!QProcess::startDetached(QString::fromStdString(program.string()), list, QString(), &pid)) {
            *error = "cannot start";
            return std::nullopt;
        }
        relaunched = pid;
        return pid;
    };
    config.terminate = [&] { terminated = true; };
    AutoUpdateManager updates(std::move(config));

    NotificationManager::shared().showToast = false;
    DefaultsStore store(dir / "defaults.json");
    store.setBool(AppDelegate::kIntroductionCompleted, true);
    store.setInteger("lastRunBuildNumber", 18);
    NotificationCenter center;
    std::string error;
    auto displays = X11DisplayList::open(&error);
    ASSERT_TRUE(displays) << error;
    NoAlerts alerts;
    WindowManager windows;
    FakeCameraSystem cameraSystem;
    NotificationCenter cameraCenter;
    VirtualCameraManager camera{std::make_unique<CameraInstaller>(cameraSystem.paths(), std::make_unique<FakeCommandRunner>(),
                                                                  [](std::function<void()> probe) { probe(); }),
                                cameraCenter, [] {}};
    camera.status = VirtualCameraManager::Status::active();
    AppDelegateEnvironment env;
    env.store = &store;
    env.center = &center;
    env.displays = displays.get();
    env.services.alerts = &alerts;
    env.services.cameraManager = &camera;
    env.windowManager = &windows;
    env.updateManager = &updates;
    env.isSystemTrayAvailable = [] { return false; };
    env.terminate = [] {};
    auto delegate = std::make_unique<AppDelegate>(std::move(env));
    ASSERT_TRUE(processEventsUntil([&] { return delegate->menuWindow(); }));

    // Opening the popup checks; the offer shows at the end of its column.
    delegate->appState()->isDisplaysSectionExpanded = false;
    delegate->appState()->isRatiosSectionExpanded = false;
    delegate->appState()->isDimensionsSectionExpanded = false;
    delegate->appState()->isOptionsSectionExpanded = false;
    delegate->showMenuWindow();
    PopupWindow& popup = *delegate->menuWindow();
    auto* panel = dynamic_cast<UpdateDialogView*>(popup.findChild<QWidget*>(QStringLiteral("update_dialog")));
    ASSERT_TRUE(panel);
    auto* title = panel->findChild<QLabel*>(QStringLiteral("update_title"));
    ASSERT_TRUE(processEventsUntil([&] { return panel->isVisible() && title->text().endsWith("9.9.9"); }, 20s))
        << title->text().toStdString();
    EXPECT_EQ(title->text(), QStringLiteral("A new version is available: 9.9.9"));
    // The popup grew to show it whole.
    ASSERT_TRUE(processEventsUntil([&] {
        return panel->mapTo(&popup, QPoint(0, panel->height())).y() <= popup.QWidget::height();
    }));
    processEventsUntil([] { return false; }, 300ms);
    keepScreenshots(*delegate->appState(), QStringLiteral("offer"), {&popup});

    click(panel->findChild<PaintedButton*>(QStringLiteral("update_action")));
    QMessageBox* alert = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->objectName() == QLatin1String("restart_alert") && window->isVisible()) alert = static_cast<QMessageBox*>(window);
        return alert != nullptr;
    }, 120s)) << "state " << int(updates.updateState.get().kind) << " " << updates.updateState.get().detail;
    EXPECT_EQ(updates.updateState.get(), UpdateState::readyToInstall());
    EXPECT_EQ(std::filesystem::read_symlink(root / "current"), "versions/9.9.9");
    EXPECT_EQ(alert->text(), QStringLiteral("Update Complete"));
    for (auto* label : alert->findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    // The popup followed the panel through each state: it is there whole, waiting for the restart.
    EXPECT_TRUE(processEventsUntil([&] {
        return panel->isVisible() && panel->height() > 40 &&
               panel->mapTo(&popup, QPoint(0, panel->height())).y() <= popup.QWidget::height();
    })) << panel->height() << " " << popup.QWidget::height();
    processEventsUntil([] { return false; }, 300ms); // mapped and placed
    keepScreenshots(*delegate->appState(), QStringLiteral("restart"), {&popup, alert});

    const auto restartChosen = std::chrono::steady_clock::now();
    click(alert->findChild<QPushButton*>(QStringLiteral("restart_now")));
    ASSERT_TRUE(processEventsUntil([&] { return terminated; }, 20s));
    ASSERT_TRUE(relaunched);
    const pid_t pid = pid_t(*relaunched);
    const auto program = std::filesystem::canonical("/proc/" + std::to_string(pid) + "/exe");
    EXPECT_EQ(program, std::filesystem::canonical(root / "versions/9.9.9/bin/orvessa"));

    // It waits while the old one lives: no instance answers. The wait gives up after 10 s from the
    // relaunch, so the answer tells only when it came within 10 s of choosing to restart.
    const int early = exportSettings(installed, dir / "early.json");
    if (std::chrono::steady_clock::now() - restartChosen < 10s) {
        EXPECT_EQ(early, 2);
    }
    oldInstance.signal(SIGKILL);
    oldInstance.wait(5s);
    const auto settings = dir / "settings.json";
    int answer = -1;
    for (int attempt = 0; attempt < 100 && (answer = exportSettings(installed, settings)) != 0; ++attempt)
        std::this_thread::sleep_for(200ms);
    EXPECT_EQ(answer, 0);
    EXPECT_TRUE(std::filesystem::exists(settings));

    ::kill(pid, SIGTERM);
    for (int attempt = 0; attempt < 200 && !hasEnded(pid); ++attempt) std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(hasEnded(pid));
    delegate->applicationWillTerminate();
    delegate.reset();
    windows.closeAllWindows();
}
