// The settings window offscreen: one window for the run with its tab kept, the tab bar's texts and
// colours, the window's size on three screens, the General tab's controls with what they call and
// store, the camera's status and device checks, export and import through the file dialogs, and
// restoring the defaults.
#include "ui/settings/SettingsHarness.h"

#include "models/ColorQt.h"
#include "services/windows/WindowManager.h"
#include "support/CameraSetupFailures.h"
#include "ui/components/ActivityIndicator.h"
#include "ui/components/PaintedButton.h"
#include "ui/components/SegmentedControl.h"
#include "ui/components/SettingsItem.h"
#include "ui/components/SwitchButton.h"
#include "ui/settings/GeneralSettingsTab.h"
#include "ui/settings/SettingsButton.h"
#include "ui/settings/SettingsView.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/settings/TabButton.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace orvessa::test {
namespace {

using Tab = SettingsView::SettingsTab;
using Status = VirtualCameraManager::Status;

// One settings window over the harness, shown.
struct Shown : SettingsWindowHarness {
    Shown() {
        window = std::make_unique<SettingsWindow>(*state, services());
        window->show();
        settle();
    }
    // Runs what is queued (the views read the state one turn after it changed) and lays out.
    void settle() {
        scheduler.runPending();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    SettingsView& view() const { return *window->view(); }
    GeneralSettingsTab* general() const { return dynamic_cast<GeneralSettingsTab*>(view().currentPage()); }
    template <class T>
    T* find(const char* name) const {
        return dynamic_cast<T*>(window->findChild<QWidget*>(QString::fromLatin1(name)));
    }
    // Clicks the segment with `label` of the picker `name`.
    void choose(const char* name, const QString& label) {
        auto* picker = find<SegmentedControl>(name);
        ASSERT_TRUE(picker) << name;
        for (int i = 0; i < picker->count(); ++i)
            if (picker->label(i) == label) {
                QTest::mouseClick(picker, Qt::LeftButton, {}, picker->segmentRect(i).center().toPoint());
                settle();
                return;
            }
        FAIL() << label.toStdString() << " is not offered by " << name;
    }
    QString chosen(const char* name) const {
        auto* picker = find<SegmentedControl>(name);
        return picker && picker->selectedIndex() ? picker->label(*picker->selectedIndex()) : QString();
    }
    bool shows(const char* name) const {
        QWidget* widget = window->findChild<QWidget*>(QString::fromLatin1(name));
        return widget && widget->isVisibleTo(window.get());
    }

    std::unique_ptr<SettingsWindow> window;
};

QColor pixel(QWidget* widget, QPoint at) { return widget->grab().toImage().pixelColor(at); }

TEST(SettingsWindowTest, OneWindowForTheRunKeepsItsTabAndANewViewStartsOnGeneral) {
    SettingsWindowHarness h;
    WindowManager windows;
    int built = 0;
    auto show = [&] {
        windows.showWindow("settings", [&] {
            ++built;
            return new SettingsWindow(*h.state, h.services());
        });
    };
    show();
    show();
    ASSERT_EQ(built, 1);
    auto* window = dynamic_cast<SettingsWindow*>(windows.window("settings"));
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Settings"));
    SettingsView& view = *window->view();
    EXPECT_EQ(view.selectedTab(), Tab::general);

    QTest::mouseClick(view.tabButton(Tab::hotkeys), Qt::LeftButton);
    EXPECT_EQ(view.selectedTab(), Tab::hotkeys);
    EXPECT_EQ(view.currentPage()->objectName(), QStringLiteral("hotkeys_tab"));
    EXPECT_TRUE(view.isFadingIn());
    ASSERT_TRUE(processEventsUntil([&] { return !view.isFadingIn(); })) << "the fade's effect stays";

    // Clicking the selected tab again rebuilds nothing.
    QWidget* page = view.currentPage();
    QTest::mouseClick(view.tabButton(Tab::hotkeys), Qt::LeftButton);
    EXPECT_EQ(view.currentPage(), page);
    EXPECT_FALSE(view.isFadingIn());

    window->close();
    EXPECT_FALSE(window->isVisible());
    show();
    EXPECT_EQ(built, 1);
    EXPECT_EQ(windows.window("settings"), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(view.selectedTab(), Tab::hotkeys) << "the tab survives closing";
    EXPECT_EQ(view.currentPage(), page);

    // The next run's window starts on General again.
    SettingsWindow next(*h.state, h.services());
    EXPECT_EQ(next.view()->selectedTab(), Tab::general);
    EXPECT_TRUE(dynamic_cast<GeneralSettingsTab*>(next.view()->currentPage()));
    windows.closeAllWindows();
}

TEST(SettingsWindowTest, TheTabsRelabelInTheNewLanguageAndTheTitleStays) {
    Shown s;
    const std::pair<Tab, const char*> english[] = {{Tab::general, "General"},   {Tab::hotkeys, "Hotkeys"},
                                                   {Tab::language, "Language"}, {Tab::appearance, "Appearance"},
                                                   {Tab::about, "About"}};
    for (const auto& [tab, title] : english) EXPECT_EQ(s.view().tabButton(tab)->title(), QString::fromLatin1(title));
    LocalizationManager::shared().setCurrentLanguage(SupportedLanguage::german);
    s.settle();
    EXPECT_EQ(s.view().tabButton(Tab::general)->title(), QStringLiteral("Allgemein"));
    EXPECT_EQ(s.view().tabButton(Tab::hotkeys)->title(), QStringLiteral("Tastenkürzel"));
    EXPECT_EQ(s.window->windowTitle(), QStringLiteral("Settings"));
    auto* heading = s.find<QLabel>("general_heading");
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->text(), QStringLiteral("Allgemeine Einstellungen")) << "the shown tab relabels in place";
}

TEST(SettingsWindowTest, TheTabBarFollowsTheAppearanceAndTheAccentColour) {
    Shown s;
    QWidget* bar = s.view().tabBar();
    TabButton* general = s.view().tabButton(Tab::general);
    TabButton* about = s.view().tabButton(Tab::about);
    const QPoint inBar(3, 3);
    const QPoint inCard = general->cardRect().center().toPoint() + QPoint(-general->cardRect().width() / 3, 0);
    EXPECT_EQ(pixel(bar, inBar), QColor(0xF5, 0xF5, 0xF5));
    EXPECT_EQ(pixel(s.window.get(), QPoint(3, s.window->height() - 3)), QColor(Qt::white));
    EXPECT_EQ(pixel(general, inCard), toQColor(s.accentColors->currentAccentColor()));
    EXPECT_EQ(about->labelColor(), QColor(0x1D, 0x1D, 0x1F));

    s.state->darkModePreference = DarkModePreference::dark;
    s.state->applyDarkModePreference();
    EXPECT_EQ(pixel(bar, inBar), QColor(0x2A, 0x2A, 0x2A)) << "at once";
    EXPECT_EQ(pixel(s.window.get(), QPoint(3, s.window->height() - 3)), QColor(0x2B, 0x2B, 0x2D));
    EXPECT_EQ(about->labelColor(), QColor(255, 255, 255, 204));

    s.accentColors->setAccentColor(AccentColorOption::green);
    s.settle();
    EXPECT_EQ(pixel(general, inCard), toQColor(s.accentColors->currentAccentColor()));
    EXPECT_NE(toQColor(s.accentColors->currentAccentColor()), toQColor(s.accentColors->color(AccentColorOption::blue)));

    // The selected title reads on any accent: black on a near-white custom colour, white on navy.
    s.accentColors->setCustomColor(Color::fromHex("#F4F1FA"));
    s.accentColors->setAccentColor(AccentColorOption::custom);
    s.settle();
    EXPECT_EQ(general->labelColor(), QColor(Qt::black));
    s.accentColors->setAccentColor(AccentColorOption::navy);
    s.settle();
    EXPECT_EQ(general->labelColor(), QColor(Qt::white));
}

// The window's content on a screen's available area, with the window manager's frame of openbox
// (left 1, right 1, top 20, bottom 5) and without one.
TEST(SettingsWindowTest, TheContentIsCappedToTheScreenAndCentred) {
    struct Case {
        QRect available;
        QMargins frame;
        QRect expected;
    };
    const Case cases[] = {
        {{0, 0, 1920, 1080}, {1, 20, 1, 5}, {510, 122, 900, 850}},
        {{0, 0, 1366, 768}, {1, 20, 1, 5}, {233, 20, 900, 743}},
        {{0, 0, 1024, 600}, {1, 20, 1, 5}, {62, 20, 900, 575}},
        {{0, 0, 1024, 600}, {}, {62, 0, 900, 600}},
        {{1920, 30, 1366, 738}, {1, 20, 1, 5}, {1920 + 233, 50, 900, 713}},
    };
    for (const Case& c : cases) EXPECT_EQ(SettingsWindow::fittedGeometry(c.available, c.frame), c.expected) << c.available.height();

    Shown s;
    EXPECT_EQ(s.window->width(), 900);
    EXPECT_EQ(s.window->minimumSize(), s.window->maximumSize()) << "not resizable";
    EXPECT_FALSE(s.view().scrollArea()->horizontalScrollBar()->isVisible());
}

// Each control of the General tab: what it calls, and what is stored 0.5 s later.
TEST(SettingsWindowTest, TheGeneralControlsWriteTheStateAndSave) {
    Shown s;
    AppState& st = *s.state;

    // Launch at login: the autostart entry, readable by the desktop.
    auto* launch = s.find<SwitchButton>("launch_at_login");
    ASSERT_TRUE(launch);
    QTest::mouseClick(launch, Qt::LeftButton);
    const auto entry = s.dir / "autostart" / "orvessa.desktop";
    ASSERT_TRUE(std::filesystem::exists(entry));
    struct stat info {};
    ASSERT_EQ(::stat(entry.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    s.settle();
    EXPECT_TRUE(launch->isOn());
    QTest::mouseClick(launch, Qt::LeftButton);
    EXPECT_FALSE(std::filesystem::exists(entry));

    // The frame rate, the share mode both ways and the camera's quality.
    std::vector<Notification> posted;
    ObserverToken fps = s.center.addObserver("CaptureFPSChanged", nullptr, [&](const Notification& n) { posted.push_back(n); });
    s.choose("capture_frame_rate", QStringLiteral("60"));
    EXPECT_EQ(st.captureFPS.get(), CaptureFPS::fps60);
    EXPECT_EQ(posted.size(), 1u);
    EXPECT_EQ(s.chosen("capture_frame_rate"), QStringLiteral("60"));
    EXPECT_FALSE(s.shows("camera_block"));
    s.choose("share_mode", QStringLiteral("Virtual Camera"));
    EXPECT_TRUE(st.virtualCameraEnabled.get());
    EXPECT_TRUE(s.shows("camera_block"));
    EXPECT_TRUE(s.shows("delete_virtual_camera"));
    s.choose("camera_output_quality", QStringLiteral("Max"));
    EXPECT_EQ(st.cameraOutputQuality.get(), CameraOutputQuality::max);
    s.scheduler.advance(0.5);
    EXPECT_TRUE(s.store->boolForKey("virtualCameraEnabled"));
    EXPECT_EQ(s.store->stringForKey("cameraOutputQuality"), "max");
    EXPECT_EQ(s.store->integerForKey("captureFPS"), 60);
    EXPECT_FALSE(s.store->boolForKey("launchAtLogin"));
    s.choose("share_mode", QStringLiteral("Preview Window"));
    EXPECT_FALSE(st.virtualCameraEnabled.get());
    EXPECT_FALSE(s.shows("camera_block"));

    // A burst of typing in the title: every keystroke written, one store 0.5 s after the last.
    auto* title = s.find<QLineEdit>("preview_window_title");
    ASSERT_TRUE(title);
    s.scheduler.advance(1);
    WriteCounter writes(*s.store);
    title->setFocus();
    title->selectAll();
    QTest::keyClicks(title, QStringLiteral("Talk"));
    EXPECT_EQ(st.previewWindowTitle.get(), "Talk");
    s.scheduler.advance(0.49);
    EXPECT_EQ(writes.writes, 0);
    s.scheduler.advance(0.01);
    EXPECT_EQ(writes.writes, 1);
    EXPECT_EQ(s.store->stringForKey("previewWindowTitle"), "Talk");

    // A title from elsewhere replaces the text when it differs; the caret stays.
    title->setCursorPosition(2);
    st.previewWindowTitle = "Talk";
    s.settle();
    EXPECT_EQ(title->cursorPosition(), 2);
    st.previewWindowTitle = "Talks";
    s.settle();
    EXPECT_EQ(title->text(), QStringLiteral("Talks"));
    EXPECT_EQ(title->cursorPosition(), 2);
}

TEST(SettingsWindowTest, ALaunchEntryThatCannotBeWrittenPutsTheSwitchBackWithAnErrorToast) {
    Shown s;
    // A file where the autostart folder should be: not even the administrator can write there.
    writeText(s.dir / "autostart", "");
    auto* launch = s.find<SwitchButton>("launch_at_login");
    QTest::mouseClick(launch, Qt::LeftButton);
    EXPECT_FALSE(s.state->launchAtLogin.get());
    EXPECT_EQ(s.toast(), "Orvessa could not be added to the programs started at login");
    EXPECT_EQ(toQColor(NotificationManager::shared().toastBackgroundColor.get()), QColor(95, 31, 31));
    s.settle();
    EXPECT_FALSE(launch->isOn());
    s.scheduler.advance(0.5);
    EXPECT_FALSE(s.store->boolForKey("launchAtLogin"));
}

// What each status of the camera shows while the camera output is chosen: plain texts, and the
// setup instructions while the setup waits or after it failed.
TEST(SettingsWindowTest, EachCameraStatusShowsItsLine) {
    Shown s;
    s.state->virtualCameraEnabled = true;
    struct Case {
        Status status;
        bool installing, line, setup;
        QString text;
    };
    const QString approval = QStringLiteral(
        "Please approve the virtual camera setup in the authentication dialog, or follow the setup instructions.");
    const Case cases[] = {
        {Status::unknown(), false, false, false, {}},
        {Status::installing(), true, false, false, {}},
        {Status::waitingForApproval(), false, true, true, approval},
        {Status::frameServerFailed(), false, true, true, QString::fromStdString(VirtualCameraManager::frameServerErrorMessage())},
        {Status::error(CameraProblem::moduleMissing), false, true, true,
         QString::fromUtf8(cameraMessage(CameraProblem::moduleMissing).english)},
        {Status::active(), false, false, false, {}},
    };
    for (const Case& c : cases) {
        s.camera.status = c.status;
        s.settle();
        const int kind = int(c.status.kind());
        EXPECT_EQ(s.shows("camera_installing"), c.installing) << kind;
        EXPECT_EQ(s.shows("camera_status"), c.line) << kind;
        EXPECT_EQ(s.shows("open_system_settings"), c.setup) << kind;
        EXPECT_TRUE(s.shows("delete_virtual_camera")) << kind;
        auto* line = s.find<QLabel>("camera_status");
        if (c.line) {
            EXPECT_EQ(line->text(), c.text) << kind;
            EXPECT_EQ(line->textFormat(), Qt::PlainText) << kind;
        }
    }
    s.camera.status = Status::waitingForApproval();
    s.settle();
    auto* setup = s.find<SettingsButton>("open_system_settings");
    EXPECT_EQ(setup->label(), QStringLiteral("Show Setup Instructions"));
    QTest::mouseClick(setup, Qt::LeftButton);
    EXPECT_EQ(s.alerts.opened, std::vector<std::string>{"virtual-camera"});
    s.state->virtualCameraEnabled = false;
    s.settle();
    EXPECT_FALSE(s.shows("camera_block"));
}

// Each way the camera's setup fails, as the General tab tells it: its sentence in the interface
// language, and the setup instructions beside it.
TEST(SettingsWindowTest, EachCameraSetupFailureSaysItsCauseAndOffersTheInstructions) {
    SettingsWindowHarness h; // English again when it goes
    h.state->virtualCameraEnabled = true;
    LocalizationManager::shared().setCurrentLanguage(SupportedLanguage::russian);
    for (const CameraSetupFailureCase& failure : cameraSetupFailures()) {
        SCOPED_TRACE(failure.name);
        FailingCameraSetup camera(failure);
        SettingsWindow window(*h.state, SettingsServices{h.theme, *h.accentColors, LocalizationManager::shared(), *camera.manager,
                                                         h.updates, *h.settings, h.dialogs, &h.alerts});
        window.show(); // the General tab asks for the camera's setup as it appears
        h.scheduler.advance(10);
        QCoreApplication::processEvents();
        auto* line = window.findChild<QLabel*>(QStringLiteral("camera_status"));
        ASSERT_TRUE(line);
        EXPECT_TRUE(line->isVisibleTo(&window));
        EXPECT_EQ(line->text().toStdString(), localizedString(cameraMessage(failure.problem).key, "")) << "in Russian";
        EXPECT_TRUE(window.findChild<QWidget*>(QStringLiteral("open_system_settings"))->isVisibleTo(&window));
    }
}

// The tab keeps the device checks running while it is on screen with the camera chosen.
TEST(SettingsWindowTest, TheTabHoldsTheDeviceChecksWhileItShowsTheCamera) {
    SettingsWindowHarness h;
    h.state->virtualCameraEnabled = true; // stored, with no run and so no hold of the session
    SettingsWindow window(*h.state, h.services());
    EXPECT_FALSE(h.camera.isPollingEnabled()) << "not before it shows";
    window.show();
    h.scheduler.runPending();
    EXPECT_TRUE(h.camera.isPollingEnabled());
    window.hide();
    EXPECT_FALSE(h.camera.isPollingEnabled());
    window.show();
    EXPECT_TRUE(h.camera.isPollingEnabled());
    window.view()->selectTab(Tab::about);
    EXPECT_FALSE(h.camera.isPollingEnabled()) << "another tab";
    window.view()->selectTab(Tab::general);
    EXPECT_TRUE(h.camera.isPollingEnabled());

    // The output switched in the tab: the state's hold and the tab's go together.
    h.state->setVirtualCameraEnabled(false);
    h.scheduler.runPending();
    EXPECT_FALSE(h.camera.isPollingEnabled());
    h.state->virtualCameraEnabled = true;
    h.scheduler.runPending();
    EXPECT_TRUE(h.camera.isPollingEnabled());

    // Restoring the defaults turns the camera off.
    h.alerts.answer = 0;
    QTest::mouseClick(window.findChild<SettingsButton*>(QStringLiteral("restore_defaults")), Qt::LeftButton);
    h.scheduler.runPending();
    EXPECT_FALSE(h.state->virtualCameraEnabled.get());
    EXPECT_FALSE(h.camera.isPollingEnabled());

    // Delete Virtual Camera, with the session holding too.
    h.state->setVirtualCameraEnabled(true);
    h.scheduler.runPending();
    ASSERT_TRUE(h.camera.isPollingEnabled());
    QTest::mouseClick(window.findChild<SettingsButton*>(QStringLiteral("delete_virtual_camera")), Qt::LeftButton);
    h.scheduler.runPending();
    EXPECT_FALSE(h.camera.isPollingEnabled());
    EXPECT_FALSE(h.state->virtualCameraEnabled.get());
}

// The administrator is asked once while the request is on its way, however often the tab appears;
// with the preview window chosen not at all.
TEST(SettingsWindowTest, OneAuthenticationForTwoOpeningsAndNoneWithThePreview) {
    for (bool cameraChosen : {true, false}) {
        SettingsWindowHarness h;
        // A camera whose helper exists, so that its setup gets as far as asking the administrator,
        // who does not answer.
        FakeCameraSystem system;
        auto* commands = new FakeCommandRunner();
        commands->script = [](const FakeCommandRunner::Call& call) -> std::optional<FakeCommandRunner::Ending> {
            if (call.program == "pkexec") return std::nullopt;
            return FakeCommandRunner::Ending{0.1, CommandResult{CommandResult::Ending::exited, 0, {}}};
        };
        NotificationCenter center;
        VirtualCameraManager camera(std::make_unique<CameraInstaller>(system.paths("/bin/true"), std::unique_ptr<CommandRunner>(commands),
                                                                      [](std::function<void()> probe) { probe(); }),
                                    center, [] {});
        h.state->virtualCameraEnabled = cameraChosen;
        SettingsWindow window(*h.state, SettingsServices{h.theme, *h.accentColors, LocalizationManager::shared(), camera,
                                                         h.updates, *h.settings, h.dialogs, &h.alerts});
        for (int opening = 0; opening < 2; ++opening) {
            window.show();
            h.scheduler.advance(2);
            window.close();
            h.scheduler.advance(2);
        }
        EXPECT_EQ(commands->callsOf("pkexec").size(), cameraChosen ? 1u : 0u) << cameraChosen;
        EXPECT_EQ(camera.status.get(), cameraChosen ? Status::installing() : Status::unknown());
    }
}

TEST(SettingsWindowTest, DeletingTheCameraDuringARunBringsThePreviewBack) {
    Shown s;
    AppState& st = *s.state;
    st.setVirtualCameraEnabled(true);
    s.camera.status = Status::active();
    st.startCapture();
    ASSERT_TRUE(st.isMirroring.get());
    s.settle();
    s.take();
    ASSERT_EQ(s.chosen("share_mode"), QStringLiteral("Virtual Camera"));

    QTest::mouseClick(s.find<SettingsButton>("delete_virtual_camera"), Qt::LeftButton);
    s.settle();
    const CallLog log = s.take();
    EXPECT_NE(std::find(log.begin(), log.end(), "showPreviewWindowForVirtualCamera"), log.end()) << listText(log);
    EXPECT_TRUE(st.isMirroring.get()) << "the run goes on";
    EXPECT_FALSE(st.virtualCameraEnabled.get());
    EXPECT_EQ(s.chosen("share_mode"), QStringLiteral("Preview Window"));
    EXPECT_FALSE(s.shows("camera_block"));
    s.scheduler.advance(0.5);
    EXPECT_FALSE(s.store->boolForKey("virtualCameraEnabled"));
    st.stopCapture();
}

// The places other parts fill: the update panel's, which holds the panel while the update manager
// asks for it, and the two application selectors' rows, which host what their factories make.
TEST(SettingsWindowTest, TheUpdateCheckAndThePlacesOfThePanelAndTheSelectors) {
    Shown s;
    auto* check = s.find<SettingsButton>("check_for_updates");
    ASSERT_TRUE(check);
    EXPECT_TRUE(check->isEnabled());
    EXPECT_FALSE(s.shows("update_panel"));
    s.updates.updateState = UpdateState{UpdateState::Kind::checking, {}, 0};
    s.settle();
    EXPECT_FALSE(check->isEnabled()) << "no second check while one runs";
    EXPECT_TRUE(check->isSpinning());
    s.updates.updateState = UpdateState{UpdateState::Kind::noUpdateAvailable, {}, 0};
    s.updates.showUpdateDialog = true;
    s.settle();
    EXPECT_TRUE(check->isEnabled());
    EXPECT_FALSE(check->isSpinning());
    EXPECT_TRUE(s.shows("update_panel"));
    auto* title = s.find<QLabel>("update_title");
    ASSERT_TRUE(title) << "the panel is in its place";
    EXPECT_EQ(title->text(), QStringLiteral("You're up to date"));
    QTest::mouseClick(s.find<PaintedButton>("update_close"), Qt::LeftButton);
    s.settle();
    EXPECT_FALSE(s.updates.showUpdateDialog.get());
    EXPECT_FALSE(s.shows("update_panel"));
    // This build has no update site: the button still answers, in the panel, in the user's language.
    LocalizationManager::shared().setCurrentLanguage(SupportedLanguage::german);
    QTest::mouseClick(check, Qt::LeftButton);
    s.settle();
    EXPECT_TRUE(s.shows("update_panel"));
    EXPECT_EQ(s.find<QLabel>("update_title")->text(), QStringLiteral("Aktualisierungsfehler"));
    EXPECT_EQ(s.find<QLabel>("update_message")->text(),
              QStringLiteral("Diese Version hat keine Aktualisierungsseite und kann daher nicht nach Aktualisierungen suchen."));
    LocalizationManager::shared().setCurrentLanguage(SupportedLanguage::english);
    EXPECT_EQ(s.find<QWidget>("blurred_apps_selector")->findChildren<QWidget*>().size(), 0u) << "no stand-in list";

    SettingsServices services = s.services();
    services.blurredAppsSelector = [](AppState&, const AvailableApps&) { return new QLabel(QStringLiteral("blurred")); };
    services.excludedAppsSelector = [](AppState&, const AvailableApps&) { return new QLabel(QStringLiteral("excluded")); };
    GeneralSettingsTab tab(*s.state, services);
    auto* blurred = tab.blurredAppsHost()->findChild<QLabel*>();
    auto* excluded = tab.excludedAppsHost()->findChild<QLabel*>();
    ASSERT_TRUE(blurred && excluded);
    EXPECT_EQ(blurred->text(), QStringLiteral("blurred"));
    EXPECT_EQ(excluded->text(), QStringLiteral("excluded"));
}

TEST(SettingsWindowTest, ExportAndImportGoThroughTheDialogsToTheSettingsFile) {
    Shown s;
    QTest::mouseClick(s.find<PaintedButton>("export"), Qt::LeftButton);
    ASSERT_EQ(s.dialogs.asked.size(), 1u);
    const auto saving = s.dialogs.asked[0];
    EXPECT_TRUE(saving.save);
    EXPECT_EQ(saving.request.parent, s.window.get());
    EXPECT_EQ(saving.request.title, QStringLiteral("Export Settings"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^orvessa_settings_\\d{4}(_\\d\\d){5}\\.json$"))
                    .match(saving.request.fileName)
                    .hasMatch())
        << saving.request.fileName.toStdString();
    const auto file = s.dir / "exported.json";
    saving.chosen(QString::fromStdString(file.string()));
    s.scheduler.runPending();
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(s.toast(), "Settings exported successfully");

    QTest::mouseClick(s.find<PaintedButton>("import"), Qt::LeftButton);
    ASSERT_EQ(s.dialogs.asked.size(), 2u);
    EXPECT_FALSE(s.dialogs.asked[1].save);
    EXPECT_EQ(s.dialogs.asked[1].request.title, QStringLiteral("Import Settings"));
    const auto imported = s.dir / "imported.json";
    writeText(imported, R"({"captureFPS": 60, "previewWindowTitle": "<i>Room</i>"})");
    s.dialogs.asked[1].chosen(QString::fromStdString(imported.string()));
    s.settle();
    EXPECT_EQ(s.chosen("capture_frame_rate"), QStringLiteral("60"));
    EXPECT_EQ(s.find<QLineEdit>("preview_window_title")->text(), QStringLiteral("<i>Room</i>"));
    EXPECT_EQ(s.toast(), "Settings imported successfully");

    // A file that is no settings file: the alert, and nothing changes.
    writeText(imported, "[1, ");
    QTest::mouseClick(s.find<PaintedButton>("import"), Qt::LeftButton);
    s.dialogs.asked[2].chosen(QString::fromStdString(imported.string()));
    s.settle();
    ASSERT_EQ(s.alerts.alerts.size(), 1u);
    EXPECT_EQ(s.alerts.alerts[0].messageText, "Import Failed");
    EXPECT_EQ(s.state->captureFPS.get(), CaptureFPS::fps60);
}

TEST(SettingsWindowTest, RestoreDefaultsAsksAndResetsWhatTheTabShows) {
    Shown s;
    AppState& st = *s.state;
    st.launchAtLogin = true;
    st.updateLaunchAtLogin();
    st.updateCaptureFPS(CaptureFPS::fps60);
    st.cameraOutputQuality = CameraOutputQuality::min;
    st.previewWindowTitle = "Board";
    st.hotkeyLetters = std::map<std::string, std::string>{{"mirroring_shortcut", "M"}};
    s.accentColors->setAccentColor(AccentColorOption::green);
    s.localization->setCurrentLanguage(SupportedLanguage::german);
    s.store->setBool("IntroductionCompleted", true);
    s.camera.status = Status::active();
    st.startCapture();
    ASSERT_TRUE(st.isMirroring.get());
    st.saveSettingsImmediately();
    s.settle();
    const auto before = s.snapshot();

    // Cancel changes nothing.
    auto* restore = s.find<SettingsButton>("restore_defaults");
    s.alerts.answer = 1;
    QTest::mouseClick(restore, Qt::LeftButton);
    ASSERT_EQ(s.alerts.alerts.size(), 1u);
    EXPECT_EQ(s.alerts.alerts[0].buttons.size(), 2u);
    s.scheduler.advance(1);
    EXPECT_EQ(s.snapshot(), before);
    EXPECT_EQ(s.chosen("capture_frame_rate"), QStringLiteral("60"));

    // Reset: the defaults at once, the quality kept.
    s.alerts.answer = 0;
    QTest::mouseClick(restore, Qt::LeftButton);
    EXPECT_EQ(s.chosen("capture_frame_rate"), QStringLiteral("30"));
    EXPECT_EQ(s.chosen("share_mode"), QStringLiteral("Preview Window"));
    EXPECT_FALSE(s.find<SwitchButton>("launch_at_login")->isOn());
    EXPECT_EQ(s.find<QLineEdit>("preview_window_title")->text(), QStringLiteral("Orvessa"));
    EXPECT_EQ(st.cameraOutputQuality.get(), CameraOutputQuality::min);
    ASSERT_FALSE(s.postedHotkeys.empty());
    EXPECT_TRUE(s.postedHotkeys.back().empty());
    EXPECT_EQ(s.localization->currentLanguage(), SupportedLanguage::english);
    EXPECT_EQ(s.accentColors->selectedAccentColor.get(), AccentColorOption::blue);
    EXPECT_FALSE(std::filesystem::exists(s.dir / "autostart" / "orvessa.desktop"));
    EXPECT_TRUE(st.isMirroring.get()) << "a run goes on";

    // 0.5 s later the defaults are stored, with the keys a wipe keeps.
    s.scheduler.advance(0.5);
    EXPECT_EQ(s.store->integerForKey("captureFPS"), 30);
    EXPECT_EQ(s.store->stringForKey("previewWindowTitle"), "Orvessa");
    EXPECT_EQ(s.store->stringForKey("cameraOutputQuality"), "min");
    EXPECT_TRUE(s.store->boolForKey("IntroductionCompleted"));
    EXPECT_EQ(s.store->integerForKey("lastRunBuildNumber"), 18);
    EXPECT_EQ(s.store->stringForKey("selectedAccentColor"), "blue");

    // A change after the restore survives the next start.
    s.choose("capture_frame_rate", QStringLiteral("24"));
    st.stopCapture();
    s.scheduler.advance(0.5);
    s.window.reset();
    EXPECT_EQ(s.relaunch().captureFPS.get(), CaptureFPS::fps24);
}

} // namespace
} // namespace orvessa::test
