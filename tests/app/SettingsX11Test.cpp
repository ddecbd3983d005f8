// The settings window in the running application on the test X server: opened with the popup's
// gear; the share mode switched in the General tab while a pattern shows in the frame (the camera
// link serves frames of the chosen quality, the preview takes over with cleared headers on the
// link); a camera whose setup fails shows why and refuses to start; the settings file exported and
// imported through Qt's own file dialog with typed paths. Also the General tab's screenshots.
#include "AppX11Parts.h"

#include "app/AppDelegate.h"
#include "camera_link/LinkTestClient.h"
#include "camera_link/VirtualCameraFrameWriter.h"
#include "controllers/SessionActions.h"
#include "models/Localization.h"
#include "models/SupportMail.h"
#include "platform/camera_system/CameraInstaller.h"
#include "platform/display/X11DisplayList.h"
#include "platform/display/XConnection.h"
#include "platform/foundation/DefaultsStore.h"
#include "platform/foundation/QtScheduler.h"
#include "platform/system/SystemInfo.h"
#include "services/camera/VirtualCameraManager.h"
#include "services/capture/OffscreenWindow.h"
#include "services/capture/PartialScreenCaptureController.h"
#include "services/notifications/NotificationManager.h"
#include "services/windows/WindowManager.h"
#include "state/AlertPresenter.h"
#include "state/SessionParts.h"
#include "state_services/settings/SettingsFileValidator.h"
#include "support/FakeCameraSystem.h"
#include "support/FakeCommandRunner.h"
#include "support/Process.h"
#include "support/QtApplication.h"
#include "support/TempDir.h"
#include "support/XClient.h"
#include "support/XReadBack.h"
#include "ui/components/PaintedButton.h"
#include "ui/components/SegmentedControl.h"
#include "ui/settings/AboutSettingsTab.h"
#include "ui/settings/AppearanceSettingsTab.h"
#include "ui/settings/CustomColorPicker.h"
#include "ui/settings/HotkeyItem.h"
#include "ui/settings/HotkeysSettingsTab.h"
#include "ui/settings/LanguageSettingsTab.h"
#include "ui/settings/ModifierKeySelector.h"
#include "ui/settings/SettingsView.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/settings/TabButton.h"
#include "ui/windows/PopupWindow.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace orvessa;
using namespace orvessa::test;
using namespace std::chrono_literals;

namespace {

class CountingAlerts final : public AlertPresenter {
public:
    int runModal(const AlertContent& alert) override {
        shown.push_back(alert);
        return -1;
    }
    void openHelpPage(const std::string&) override {}
    std::vector<AlertContent> shown;
};

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class SettingsX11 : public testing::Test {
protected:
    void SetUp() override {
        // Qt's own file dialog, whatever the machine's desktop would offer.
        unsetenv("QT_QPA_PLATFORMTHEME");
        // The frame writer reads its port once, when it is first used.
        if (!std::getenv("ORVESSA_CAMERA_LINK_PORT"))
            setenv("ORVESSA_CAMERA_LINK_PORT", std::to_string(unusedLoopbackPort()).c_str(), 1);
        qtApplication();
        scheduler = std::make_unique<QtScheduler>();
        NotificationManager::shared().showToast = false;
        store = std::make_unique<DefaultsStore>(dir / "defaults.json");
        store->setBool(AppDelegate::kIntroductionCompleted, true);
        store->setInteger("lastRunBuildNumber", 18);
    }
    void TearDown() override {
        if (delegate) stopAndAwaitCapture(delegate->appState(), [&] { delegate->applicationWillTerminate(); });
        delegate.reset();
        windows.closeAllWindows();
        camera.reset();
        displays.reset();
        scheduler.reset();
    }

    // The camera manager over a stand-in camera system whose commands end as `commands` says (by
    // default each at once, successfully).
    void makeCamera(std::function<std::optional<FakeCommandRunner::Ending>(const FakeCommandRunner::Call&)> commands) {
        auto runner = std::make_unique<FakeCommandRunner>();
        runner->script = std::move(commands);
        camera = std::make_unique<VirtualCameraManager>(
            std::make_unique<CameraInstaller>(cameraSystem.paths("/bin/true"), std::move(runner), [](std::function<void()> probe) { probe(); }),
            cameraCenter, [] {});
    }

    AppDelegate& start() {
        if (!camera) makeCamera({});
        std::string error;
        displays = X11DisplayList::open(&error);
        EXPECT_TRUE(displays) << error;
        AppDelegateEnvironment env;
        env.store = store.get();
        env.center = &center;
        env.displays = displays.get();
        env.services.alerts = &alerts;
        env.services.parts = &frame;
        env.services.cameraManager = camera.get();
        env.services.loginItem = LoginItem(dir / "autostart" / "orvessa.desktop", "/usr/bin/orvessa");
        env.windowManager = &windows;
        env.isSystemTrayAvailable = [] { return true; }; // the popup opens only when asked
        env.terminate = [] {};
        delegate = std::make_unique<AppDelegate>(std::move(env));
        processEventsUntil([this] { return delegate->appState() && delegate->menuWindow(); });
        return *delegate;
    }

    // Opens the settings window with the popup's gear, as the user does.
    SettingsWindow* openWithGear() {
        delegate->showMenuWindow();
        PopupWindow& popup = *delegate->menuWindow();
        auto* gear = dynamic_cast<PaintedButton*>(popup.findChild<QWidget*>(QStringLiteral("settings")));
        EXPECT_TRUE(gear && processEventsUntil([&] { return popup.isVisible(); }));
        processEventsUntil([] { return false; }, 200ms); // mapped and placed
        click(gear);
        EXPECT_TRUE(processEventsUntil([&] { return windows.window("settings") && windows.window("settings")->isVisible(); }));
        EXPECT_FALSE(popup.isVisible()) << "the gear hides the popup";
        auto* window = dynamic_cast<SettingsWindow*>(windows.window("settings"));
        processEventsUntil([] { return false; }, 300ms); // mapped, placed and fitted
        return window;
    }

    template <class T>
    T* find(const char* name) {
        return dynamic_cast<T*>(windows.window("settings")->findChild<QWidget*>(QString::fromLatin1(name)));
    }

    void choose(const char* picker, const QString& label) {
        auto* control = find<SegmentedControl>(picker);
        ASSERT_TRUE(control) << picker;
        windows.window("settings")->findChild<QScrollArea*>()->ensureWidgetVisible(control);
        for (int i = 0; i < control->count(); ++i)
            if (control->label(i) == label) return clickAt(settledPoint(control, control->segmentRect(i).center().toPoint()));
        FAIL() << label.toStdString();
    }

    // Where a point of a widget lies on the screen once the window's layout has stopped moving it
    // (a status line that comes or goes moves what lies below).
    static QPoint settledPoint(QWidget* widget, QPoint at) {
        QPoint now = widget->mapToGlobal(at);
        for (int turn = 0; turn < 50; ++turn) {
            processEventsUntil([] { return false; }, 100ms);
            const QPoint next = widget->mapToGlobal(at);
            if (next == now) break;
            now = next;
        }
        return now;
    }

    // Types a path into the open file dialog's name field and confirms it; true once the dialog
    // is gone.
    bool typeIntoFileDialog(const std::filesystem::path& path) {
        QFileDialog* dialog = nullptr;
        if (!processEventsUntil([&] {
                for (QWidget* widget : QApplication::topLevelWidgets())
                    if (auto* found = qobject_cast<QFileDialog*>(widget); found && found->isVisible()) dialog = found;
                return dialog && QApplication::focusWidget() && dialog->isAncestorOf(QApplication::focusWidget());
            }))
            return false;
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        processEventsUntil([] { return false; }, 200ms);
        run({"xdotool", "key", "ctrl+a"});
        run({"xdotool", "type", "--delay", "5", path.string()});
        // The completion list may take the first Return.
        QPointer<QFileDialog> open = dialog;
        for (int attempt = 0; attempt < 3 && open && open->isVisible(); ++attempt) {
            run({"xdotool", "key", "Return"});
            processEventsUntil([&] { return !open || !open->isVisible(); }, 2s);
        }
        return !open || !open->isVisible();
    }

    std::unique_ptr<QtScheduler> scheduler;
    TempDir dir;
    std::unique_ptr<DefaultsStore> store;
    NotificationCenter center;
    std::unique_ptr<X11DisplayList> displays;
    CountingAlerts alerts;
    StateFrame frame;
    WindowManager windows;
    FakeCameraSystem cameraSystem;
    NotificationCenter cameraCenter;
    std::unique_ptr<VirtualCameraManager> camera;
    std::unique_ptr<AppDelegate> delegate;
};

} // namespace

TEST_F(SettingsX11, TheGearOpensTheWindowActiveOnGeneralAndTheShareModeSwitchesTheOutput) {
    cameraSystem.setDeviceListed(true);
    auto x = XConnection::open(nullptr);
    ASSERT_TRUE(x);
    XClient source({2420, 100, 1408, 792, 0x000000, "pattern", "OrvessaTestPattern"});
    source.showPattern();
    source.animate(40); // repainted unchanged: frames keep coming
    const PixelRect area = clientArea(x->get(), x->root(), source.window());
    const auto expected = grab(x->get(), x->root(), area);
    ASSERT_TRUE(expected);

    AppDelegate& d = start();
    AppState& s = *d.appState();
    s.insetInPixels = 0;
    s.frameRect = RectL(area.x, 1080 - area.y - area.height, area.width, area.height);
    SettingsWindow* window = openWithGear();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->view()->selectedTab(), SettingsView::SettingsTab::general);
    EXPECT_TRUE(processEventsUntil([&] { return window->isActiveWindow(); })) << "the window is not active";
    EXPECT_LT(window->frameGeometry().right(), area.x) << "the window covers the frame";

    // The camera, at 720p.
    choose("share_mode", QStringLiteral("Virtual Camera"));
    ASSERT_TRUE(processEventsUntil([&] { return s.virtualCameraEnabled.get(); })) << "the click did not choose the camera";
    ASSERT_TRUE(processEventsUntil([&] { return camera->status.get() == VirtualCameraManager::Status::active(); }));
    choose("camera_output_quality", QStringLiteral("720p"));
    ASSERT_TRUE(processEventsUntil([&] { return s.cameraOutputQuality.get() == CameraOutputQuality::min; }));
    d.sessionActions()->startCapture();
    ASSERT_TRUE(s.isMirroring.get());

    // The link opens with the run's first camera frame.
    std::optional<LinkTestClient> client;
    ASSERT_TRUE(processEventsUntil([&] {
        client.emplace(VirtualCameraFrameWriter::shared().port());
        return client->connected();
    })) << "the link does not open";
    std::optional<LinkReply> reply;
    // As a camera does, the client connects anew when its connection was closed (the link closes
    // one that asked for nothing for 5 s, which a busy machine can make this test do).
    const auto request = [&] {
        reply = client->request();
        if (!reply) client.emplace(VirtualCameraFrameWriter::shared().port());
    };
    EXPECT_TRUE(processEventsUntil([&] {
        request();
        return reply && reply->header.payloadSize > 0;
    })) << "no frame on the link";
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->header.width, 1280u);
    EXPECT_EQ(reply->header.height, 720u);

    // The preview window: the link's clients get the cleared header, the preview the pattern.
    choose("share_mode", QStringLiteral("Preview Window"));
    ASSERT_TRUE(processEventsUntil([&] { return !s.virtualCameraEnabled.get(); }));
    EXPECT_TRUE(processEventsUntil([&] {
        request();
        return reply && reply->header.payloadSize == 0 && reply->header.reserved == 1;
    })) << "no cleared header";
    ASSERT_TRUE(s.captureController && s.captureController->previewWindow());
    const auto preview = static_cast<std::uint32_t>(s.captureController->previewWindow()->winId());
    double quality = 0;
    EXPECT_TRUE(processEventsUntil([&] {
        return (quality = shownPsnr(x->get(), preview, *expected, std::min(area.width, 640), std::min(area.height, 360))) > 30;
    })) << "PSNR " << quality << "; the preview at " << placement(x->get(), x->root(), preview) << ", the settings window at "
        << placement(x->get(), x->root(), std::uint32_t(window->winId()));
    stopAndAwaitCapture(&s, [&] { d.sessionActions()->stopCapture(); });
    source.animate(0);
}

TEST_F(SettingsX11, AFailingCameraSetupShowsItsErrorAndTheRunIsRefused) {
    makeCamera([](const FakeCommandRunner::Call& call) -> std::optional<FakeCommandRunner::Ending> {
        const int code = call.program == "pkexec" ? 127 : 0;
        return FakeCommandRunner::Ending{0.1, CommandResult{CommandResult::Ending::exited, code, {}}};
    });
    AppDelegate& d = start();
    AppState& s = *d.appState();
    SettingsWindow* window = openWithGear();
    ASSERT_TRUE(window);
    choose("share_mode", QStringLiteral("Virtual Camera"));
    ASSERT_TRUE(processEventsUntil([&] { return camera->status.get().kind() == VirtualCameraManager::Status::Kind::error; }))
        << int(camera->status.get().kind());
    auto* line = find<QLabel>("camera_status");
    ASSERT_TRUE(line);
    EXPECT_TRUE(processEventsUntil([&] { return line->isVisible(); }));
    EXPECT_EQ(line->text().toStdString(), cameraMessage(CameraProblem::notAuthorised).localized());
    EXPECT_TRUE(find<QWidget>("open_system_settings")->isVisible()) << "the instructions are offered";

    d.sessionActions()->startCapture();
    EXPECT_FALSE(s.isMirroring.get());
    EXPECT_EQ(alerts.shown.size(), 1u) << "the refusal";
}

TEST_F(SettingsX11, ExportAndImportThroughQtsFileDialog) {
    AppDelegate& d = start();
    AppState& s = *d.appState();
    SettingsWindow* window = openWithGear();
    ASSERT_TRUE(window);
    auto* scroll = window->findChild<QScrollArea*>();
    auto* exportButton = find<PaintedButton>("export");
    ASSERT_TRUE(exportButton);
    scroll->ensureWidgetVisible(exportButton);

    clickAt(settledPoint(exportButton, exportButton->rect().center()));
    const auto exported = dir / "exported.json";
    ASSERT_TRUE(typeIntoFileDialog(exported)) << "the save dialog stays";
    ASSERT_TRUE(processEventsUntil([&] { return std::filesystem::exists(exported); }));
    EXPECT_EQ(validateSettingsFile(readAll(exported)), std::vector<std::string>{});

    const auto imported = dir / "imported.json";
    std::ofstream(imported) << R"({"darkModePreference": "dark", "captureFPS": 60})";
    auto* importButton = find<PaintedButton>("import");
    clickAt(settledPoint(importButton, importButton->rect().center()));
    ASSERT_TRUE(typeIntoFileDialog(imported)) << "the open dialog stays";
    ASSERT_TRUE(processEventsUntil([&] { return s.captureFPS.get() == CaptureFPS::fps60; }));
    EXPECT_EQ(s.darkModePreference.get(), DarkModePreference::dark);
    auto* rates = find<SegmentedControl>("capture_frame_rate");
    EXPECT_TRUE(processEventsUntil([&] { return rates->selectedIndex() && rates->label(*rates->selectedIndex()) == "60"; }));
    QWidget* bar = window->view()->tabBar();
    EXPECT_EQ(bar->grab().toImage().pixelColor(3, 3), QColor(0x2A, 0x2A, 0x2A)) << "the window darkens at once";
    s.darkModePreference = DarkModePreference::light;
    s.applyDarkModePreference();
}

// Qt's own dialogs speak the interface language: the Export dialog's buttons and labels after
// "Deutsch" is chosen in the Language tab, English again after "English"; the About tab's version
// line in Russian; Arabic texts leave the windows' layout left to right.
TEST_F(SettingsX11, QtsOwnDialogsAndTheVersionLineFollowTheLanguage) {
    struct Restore {
        ~Restore() { LocalizationManager::shared().setCurrentLanguage(SupportedLanguage::english); }
    } english;
    start();
    SettingsWindow* window = openWithGear();
    ASSERT_TRUE(window);
    auto withoutMnemonic = [](QString text) { return text.remove(QLatin1Char('&')); };
    auto chooseLanguage = [&](const char* language) {
        click(window->view()->tabButton(SettingsView::SettingsTab::language));
        LanguageOptionView* option = nullptr;
        ASSERT_TRUE(processEventsUntil([&] { return (option = find<LanguageOptionView>(language)); }));
        window->view()->scrollArea()->ensureWidgetVisible(option);
        clickAt(settledPoint(option, option->rect().center()));
        ASSERT_TRUE(processEventsUntil([&] {
            return "language_" + std::string(rawValue(LocalizationManager::shared().currentLanguage())) == language;
        }));
    };
    // The Export dialog's accept and cancel buttons and its "Look in:" label.
    auto exportDialogTexts = [&]() -> std::vector<QString> {
        click(window->view()->tabButton(SettingsView::SettingsTab::general));
        PaintedButton* exportButton = nullptr;
        EXPECT_TRUE(processEventsUntil([&] { return (exportButton = find<PaintedButton>("export")); }));
        if (!exportButton) return {};
        window->view()->scrollArea()->ensureWidgetVisible(exportButton);
        clickAt(settledPoint(exportButton, exportButton->rect().center()));
        QFileDialog* dialog = nullptr;
        EXPECT_TRUE(processEventsUntil([&] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* found = qobject_cast<QFileDialog*>(widget); found && found->isVisible()) dialog = found;
            return dialog;
        }));
        if (!dialog) return {};
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        auto* lookIn = dialog->findChild<QLabel*>(QStringLiteral("lookInLabel"));
        std::vector<QString> texts{withoutMnemonic(buttons->button(QDialogButtonBox::Save)->text()),
                                   withoutMnemonic(buttons->button(QDialogButtonBox::Cancel)->text()), withoutMnemonic(lookIn->text())};
        dialog->reject();
        EXPECT_TRUE(processEventsUntil([&] { return QApplication::activeModalWidget() == nullptr; }));
        return texts;
    };

    chooseLanguage("language_de");
    EXPECT_EQ(exportDialogTexts(), (std::vector<QString>{QStringLiteral("Speichern"), QStringLiteral("Abbrechen"), QStringLiteral("Suchen in:")}));
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(withoutMnemonic(box.button(QMessageBox::Cancel)->text()), QStringLiteral("Abbrechen"));
    chooseLanguage("language_en");
    EXPECT_EQ(exportDialogTexts(), (std::vector<QString>{QStringLiteral("Save"), QStringLiteral("Cancel"), QStringLiteral("Look in:")}));

    LocalizationManager::shared().setCurrentLanguage(SupportedLanguage::russian);
    click(window->view()->tabButton(SettingsView::SettingsTab::about));
    QLabel* version = nullptr;
    ASSERT_TRUE(processEventsUntil([&] { return (version = find<QLabel>("version")); }));
    ASSERT_TRUE(AboutSettingsTab::version() && AboutSettingsTab::buildNumber());
    EXPECT_TRUE(processEventsUntil([&] { return version->text().startsWith(QStringLiteral("Версия ")); })) << version->text().toStdString();
    // Qt's Arabic texts are installed at once; the language change they announce is handled
    // with the events already queued.
    LocalizationManager::shared().setCurrentLanguage(SupportedLanguage::arabic);
    QCoreApplication::processEvents();
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(window->layoutDirection(), Qt::LeftToRight);
}

// Each tab opens at its top: Hotkeys after General was scrolled to its end shows "Modifier Keys"
// at the top, and so does General again.
TEST_F(SettingsX11, EachTabOpensAtItsTop) {
    start();
    SettingsWindow* window = openWithGear();
    ASSERT_TRUE(window);
    QScrollBar* bar = window->view()->scrollArea()->verticalScrollBar();
    ASSERT_TRUE(processEventsUntil([&] { return bar->maximum() > 0; })) << "General does not scroll";
    bar->setValue(bar->maximum());
    click(window->view()->tabButton(SettingsView::SettingsTab::hotkeys));
    ModifierKeySelector* selector = nullptr;
    ASSERT_TRUE(processEventsUntil([&] { return (selector = find<ModifierKeySelector>("modifier_keys")) && selector->isVisible(); }));
    QWidget* viewport = window->view()->scrollArea()->viewport();
    auto selectorTopShown = [&] { return viewport->rect().contains(selector->mapTo(viewport, QPoint(0, 0))); };
    EXPECT_TRUE(processEventsUntil([&] { return bar->value() == 0 && selectorTopShown(); }))
        << bar->value() << " " << selector->mapTo(viewport, QPoint(0, 0)).y();

    ASSERT_TRUE(processEventsUntil([&] { return bar->maximum() > 0; })) << "Hotkeys does not scroll";
    bar->setValue(bar->maximum());
    click(window->view()->tabButton(SettingsView::SettingsTab::general));
    ASSERT_TRUE(processEventsUntil([&] { return find<PaintedButton>("export"); }));
    EXPECT_TRUE(processEventsUntil([&] { return bar->value() == 0; })) << bar->value();
}

// The General tab as the X server shows it, in German and Russian, light and dark: with the
// camera waiting for the administrator, and with the preview window. Kept for a look in
// settings_grabs/ of the test's build folder.
TEST_F(SettingsX11, ScreenshotsOfTheGeneralTab) {
    // The administrator never answers: the status stays where the test puts it.
    makeCamera([](const FakeCommandRunner::Call& call) -> std::optional<FakeCommandRunner::Ending> {
        if (call.program == "pkexec") return std::nullopt;
        return FakeCommandRunner::Ending{0, CommandResult{CommandResult::Ending::exited, 0, {}}};
    });
    AppDelegate& d = start();
    AppState& s = *d.appState();
    auto x = XConnection::open(nullptr);
    ASSERT_TRUE(x);
    s.virtualCameraEnabled = true;
    d.showSettingsWindow();
    auto* window = dynamic_cast<SettingsWindow*>(windows.window("settings"));
    ASSERT_TRUE(window && processEventsUntil([&] { return window->isVisible(); }));
    QDir().mkpath(QStringLiteral("settings_grabs"));
    struct Restore {
        ~Restore() { LocalizationManager::shared().setCurrentLanguage(SupportedLanguage::english); }
    } english;
    for (SupportedLanguage language : {SupportedLanguage::german, SupportedLanguage::russian})
        for (bool dark : {false, true})
            for (bool cameraChosen : {true, false}) {
                LocalizationManager::shared().setCurrentLanguage(language);
                s.darkModePreference = dark ? DarkModePreference::dark : DarkModePreference::light;
                s.applyDarkModePreference();
                s.virtualCameraEnabled = cameraChosen;
                camera->status = VirtualCameraManager::Status::waitingForApproval();
                processEventsUntil([] { return false; }, 400ms); // refreshed, laid out and painted
                const PixelRect area = clientArea(x->get(), x->root(), std::uint32_t(window->winId()));
                const auto shown = grab(x->get(), x->root(), area);
                ASSERT_TRUE(shown);
                const QImage image(shown->baseAddress(), shown->width(), shown->height(), shown->bytesPerRow(),
                                   QImage::Format_RGB32);
                const QString name = QStringLiteral("settings_grabs/general-%1-%2%3.png")
                                         .arg(QString::fromLatin1(rawValue(language).data()))
                                         .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                         .arg(cameraChosen ? QString() : QStringLiteral("-preview"));
                EXPECT_TRUE(image.save(name)) << name.toStdString();
                // The tab bar's fill says which appearance the server shows.
                EXPECT_EQ(image.pixelColor(4, 4), dark ? QColor(0x2A, 0x2A, 0x2A) : QColor(0xF5, 0xF5, 0xF5)) << name.toStdString();
            }
    s.darkModePreference = DarkModePreference::light;
    s.applyDarkModePreference();
}

namespace {

// The row of a storage key in the Hotkeys tab shown now.
HotkeyItem* hotkeyRow(SettingsWindow& window, const std::string& key) {
    auto* tab = dynamic_cast<HotkeysSettingsTab*>(window.view()->currentPage());
    return tab ? tab->row(key) : nullptr;
}

// Clicks the record button of a row, scrolled into view first; true once it records.
bool startRecording(SettingsWindow& window, const std::string& key) {
    HotkeyItem* row = hotkeyRow(window, key);
    if (!row) return false;
    window.view()->scrollArea()->ensureWidgetVisible(row->recordButton(), 0, 80);
    processEventsUntil([] { return false; }, std::chrono::milliseconds(100));
    click(row->recordButton());
    return processEventsUntil([&] { return row->isRecording(); });
}

// Puts the US layout back whatever the test did.
struct UsLayout {
    ~UsLayout() { run({"setxkbmap", "us"}); }
};

} // namespace

// Recording through the gear and the Hotkeys tab with the X server's own key presses, and the
// recorded chords run by the real grabs: mirroring starts and stops, the modifier keys change the
// chord, Escape keeps the key, a German layout records the key's place, and a chord another
// program took first says so.
TEST_F(SettingsX11, HotkeysAreRecordedInTheTabAndRunTheirFunctions) {
    UsLayout us;
    auto x = XConnection::open(nullptr);
    ASSERT_TRUE(x);
    XClient source({2420, 100, 1408, 792, 0x000000, "pattern", "OrvessaTestPattern"});
    source.showPattern();
    source.animate(40);
    const PixelRect area = clientArea(x->get(), x->root(), source.window());
    const auto expected = grab(x->get(), x->root(), area);
    ASSERT_TRUE(expected);

    AppDelegate& d = start();
    AppState& s = *d.appState();
    s.insetInPixels = 0;
    s.frameRect = RectL(area.x, 1080 - area.y - area.height, area.width, area.height);
    SettingsWindow* window = openWithGear();
    ASSERT_TRUE(window);
    click(window->view()->tabButton(SettingsView::SettingsTab::hotkeys));
    ASSERT_TRUE(processEventsUntil([&] { return hotkeyRow(*window, "mirroring_shortcut"); }));
    HotkeyItem* mirroring = hotkeyRow(*window, "mirroring_shortcut");

    ASSERT_TRUE(startRecording(*window, "mirroring_shortcut"));
    run({"xdotool", "key", "k"});
    ASSERT_TRUE(processEventsUntil([&] { return !mirroring->isRecording(); }));
    EXPECT_EQ(mirroring->recordButton()->label(), QStringLiteral("K"));
    auto* shortcutLine = mirroring->findChild<QLabel*>(QStringLiteral("hotkey_shortcut"));
    ASSERT_TRUE(shortcutLine);
    EXPECT_EQ(shortcutLine->text(), QStringLiteral("Ctrl + Shift + K"));
    EXPECT_TRUE(processEventsUntil([&] {
        const auto stored = DefaultsStore(dir / "defaults.json").dictionaryForKey(AppState::kHotkeyLetterKey);
        const auto found = stored ? stored->find("mirroring_shortcut") : DefaultsDictionary::const_iterator{};
        return stored && found != stored->end() && found->second.get<std::string>() && *found->second.get<std::string>() == "K";
    })) << "not saved";

    // The chord runs the function, wherever the focus is.
    run({"xdotool", "key", "ctrl+shift+k"});
    ASSERT_TRUE(processEventsUntil([&] { return s.isMirroring.get(); })) << "the hotkey did not start mirroring";
    ASSERT_TRUE(s.captureController && s.captureController->previewWindow());
    const auto preview = static_cast<std::uint32_t>(s.captureController->previewWindow()->winId());
    double quality = 0;
    EXPECT_TRUE(processEventsUntil([&] {
        return (quality = shownPsnr(x->get(), preview, *expected, std::min(area.width, 640), std::min(area.height, 360))) > 30;
    })) << "PSNR " << quality << "; the preview at " << placement(x->get(), x->root(), preview) << ", the settings window at "
        << placement(x->get(), x->root(), std::uint32_t(window->winId()));
    run({"xdotool", "key", "ctrl+shift+k"});
    ASSERT_TRUE(processEventsUntil([&] { return !s.isMirroring.get(); })) << "the hotkey did not stop mirroring";

    // With Option the chord is Ctrl+Alt+Shift+K, and Ctrl+Shift+K is free again.
    auto* option = find<ModifierKeyToggle>("modifier_option");
    ASSERT_TRUE(option);
    EXPECT_EQ(option->name(), QStringLiteral("Alt"));
    window->view()->scrollArea()->ensureWidgetVisible(option);
    processEventsUntil([] { return false; }, 100ms);
    click(option);
    ASSERT_TRUE(processEventsUntil([&] { return s.useOptionKey.get(); }));
    EXPECT_TRUE(processEventsUntil([&] { return shortcutLine->text() == QStringLiteral("Ctrl + Alt + Shift + K"); }));
    run({"xdotool", "key", "ctrl+shift+k"});
    processEventsUntil([] { return false; }, 300ms);
    EXPECT_FALSE(s.isMirroring.get()) << "the old chord still runs";
    run({"xdotool", "key", "ctrl+alt+shift+k"});
    ASSERT_TRUE(processEventsUntil([&] { return s.isMirroring.get(); }));
    run({"xdotool", "key", "ctrl+alt+shift+k"});
    ASSERT_TRUE(processEventsUntil([&] { return !s.isMirroring.get(); }));
    click(option);
    ASSERT_TRUE(processEventsUntil([&] { return !s.useOptionKey.get(); }));

    // Escape while recording keeps K.
    ASSERT_TRUE(startRecording(*window, "mirroring_shortcut"));
    run({"xdotool", "key", "Escape"});
    ASSERT_TRUE(processEventsUntil([&] { return !mirroring->isRecording(); }));
    EXPECT_EQ(s.getHotkeyLetter("mirroring_shortcut"), "K");

    // On a German keyboard the key labelled Z is the US Y: it records "Y", and its chord runs.
    run({"setxkbmap", "de"});
    processEventsUntil([] { return false; }, 300ms);
    ASSERT_TRUE(startRecording(*window, "mirroring_shortcut"));
    run({"xdotool", "key", "z"});
    ASSERT_TRUE(processEventsUntil([&] { return !mirroring->isRecording(); }));
    EXPECT_EQ(s.getHotkeyLetter("mirroring_shortcut"), "Y");
    run({"xdotool", "key", "ctrl+shift+z"});
    EXPECT_TRUE(processEventsUntil([&] { return s.isMirroring.get(); })) << "the recorded place does not run";
    run({"xdotool", "key", "ctrl+shift+z"});
    EXPECT_TRUE(processEventsUntil([&] { return !s.isMirroring.get(); }));
    run({"setxkbmap", "us"});
    processEventsUntil([] { return false; }, 300ms);

    // Another program holds Ctrl+Shift+J: the row says so.
    XClient other(XClientWindow{});
    ASSERT_TRUE(other.grabKey(44, 0x05)); // J
    ASSERT_TRUE(startRecording(*window, "open_menu"));
    run({"xdotool", "key", "j"});
    HotkeyItem* menu = hotkeyRow(*window, "open_menu");
    ASSERT_TRUE(processEventsUntil([&] { return !menu->isRecording(); }));
    EXPECT_EQ(s.getHotkeyLetter("open_menu"), "J");
    EXPECT_TRUE(processEventsUntil([&] { return menu->warningText() == QStringLiteral("Used by another program"); }))
        << menu->warningText().toStdString();

    // In German the toggles and the recorded chord read as German keyboards print them.
    LocalizationManager::shared().setCurrentLanguage(SupportedLanguage::german);
    auto* ctrl = find<ModifierKeyToggle>("modifier_command");
    EXPECT_TRUE(processEventsUntil([&] { return shortcutLine->text() == QStringLiteral("Strg + Umschalt + Y"); }))
        << shortcutLine->text().toStdString();
    EXPECT_EQ(ctrl->name(), QStringLiteral("Strg"));
    EXPECT_EQ(find<ModifierKeyToggle>("modifier_shift")->name(), QStringLiteral("Umschalt"));
    LocalizationManager::shared().setCurrentLanguage(SupportedLanguage::english);
    source.animate(0);
}

// Dark chosen in the Appearance tab darkens the window and the popup at once; "Deutsch" in the
// Language tab relabels the window at once and is stored at once; "Report Bug" hands the desktop
// our mail address and nothing else.
TEST_F(SettingsX11, ThemeLanguageAndTheBugReportThroughTheWindow) {
    // The desktop's opener: records the one address it is given.
    const auto bin = dir / "bin";
    std::filesystem::create_directories(bin);
    const auto opened = dir / "opened";
    {
        std::ofstream script(bin / "xdg-open");
        script << "#!/bin/sh\nprintf '%s' \"$*\" > '" << opened.string() << ".part' && mv '" << opened.string() << ".part' '"
               << opened.string() << "'\n";
    }
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    const std::string path = bin.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    setenv("PATH", path.c_str(), 1);
    struct Restore {
        ~Restore() { LocalizationManager::shared().setCurrentLanguage(SupportedLanguage::english); }
    } english;

    AppDelegate& d = start();
    AppState& s = *d.appState();
    auto x = XConnection::open(nullptr);
    ASSERT_TRUE(x);
    SettingsWindow* window = openWithGear();
    ASSERT_TRUE(window);
    auto shownAt = [&](QWidget* widget, QPoint at) {
        const PixelRect area = clientArea(x->get(), x->root(), std::uint32_t(widget->window()->winId()));
        const auto shown = grab(x->get(), x->root(), area);
        if (!shown) return QColor();
        const QImage image(shown->baseAddress(), shown->width(), shown->height(), shown->bytesPerRow(), QImage::Format_RGB32);
        return image.pixelColor(at);
    };

    click(window->view()->tabButton(SettingsView::SettingsTab::appearance));
    ASSERT_TRUE(processEventsUntil([&] { return find<SegmentedControl>("theme"); }));
    choose("theme", QStringLiteral("Dark"));
    ASSERT_TRUE(processEventsUntil([&] { return s.darkModePreference.get() == DarkModePreference::dark; }));
    EXPECT_TRUE(processEventsUntil([&] { return shownAt(window, {4, 4}) == QColor(0x2A, 0x2A, 0x2A); })) << "the window";
    d.showMenuWindow();
    PopupWindow& popup = *d.menuWindow();
    ASSERT_TRUE(processEventsUntil([&] { return popup.isVisible(); }));
    EXPECT_TRUE(processEventsUntil([&] { return shownAt(&popup, {popup.width() / 2, 6}).lightness() < 80; }))
        << "the popup " << shownAt(&popup, {popup.width() / 2, 6}).name().toStdString();
    d.hideMenuWindow();
    choose("theme", QStringLiteral("Light"));
    ASSERT_TRUE(processEventsUntil([&] { return s.darkModePreference.get() == DarkModePreference::light; }));

    click(window->view()->tabButton(SettingsView::SettingsTab::language));
    LanguageOptionView* deutsch = nullptr;
    ASSERT_TRUE(processEventsUntil([&] { return (deutsch = find<LanguageOptionView>("language_de")); }));
    click(deutsch);
    ASSERT_TRUE(processEventsUntil([&] { return LocalizationManager::shared().currentLanguage() == SupportedLanguage::german; }));
    EXPECT_EQ(DefaultsStore::shared().stringForKey("selectedLanguage"), "de") << "stored at once";
    EXPECT_TRUE(processEventsUntil([&] {
        return window->view()->tabButton(SettingsView::SettingsTab::general)->title() == QStringLiteral("Allgemein");
    }));
    EXPECT_EQ(s.selectedLanguage.get(), "de");

    click(window->view()->tabButton(SettingsView::SettingsTab::about));
    QAbstractButton* report = nullptr;
    ASSERT_TRUE(processEventsUntil([&] { return (report = find<QAbstractButton>("report_bug")); }));
    click(report);
    ASSERT_TRUE(processEventsUntil([&] { return std::filesystem::exists(opened); })) << "xdg-open was not run";
    const QUrl mail = QUrl::fromEncoded(QByteArray::fromStdString(readAll(opened)), QUrl::StrictMode);
    ASSERT_TRUE(mail.isValid()) << readAll(opened);
    EXPECT_EQ(mail.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(mail.path().toStdString(), AboutSettingsTab::supportAddress());
    const QUrlQuery query(mail);
    ASSERT_EQ(query.queryItems().size(), 2) << readAll(opened);
    const SupportMail::Environment environment{AboutSettingsTab::version(), AboutSettingsTab::buildNumber(),
                                               SystemInfo::operatingSystemVersion(), SystemInfo::hardwareModel()};
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded).toStdString(),
              SupportMail::bugReportSubject(environment));
    QString body = QString::fromStdString(SupportMail::bugReportBody(environment));
    body.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), body);
}

// The other four tabs as the X server shows them, in German and Russian, light and dark: Hotkeys
// with a recording row, a conflict and a refusal; Appearance with the picker open; Language; About.
// Kept for a look in settings_grabs/ of the test's build folder.
TEST_F(SettingsX11, ScreenshotsOfTheOtherTabs) {
    AppDelegate& d = start();
    AppState& s = *d.appState();
    auto x = XConnection::open(nullptr);
    ASSERT_TRUE(x);
    s.updateHotkeyLetter("mirroring_shortcut", "K");
    s.updateHotkeyLetter("open_menu", "K");
    s.updateHotkeyLetter("ratio_16:9", "numpad5");
    d.showSettingsWindow();
    auto* window = dynamic_cast<SettingsWindow*>(windows.window("settings"));
    ASSERT_TRUE(window && processEventsUntil([&] { return window->isVisible(); }));
    QDir().mkpath(QStringLiteral("settings_grabs"));
    struct Restore {
        ~Restore() { LocalizationManager::shared().setCurrentLanguage(SupportedLanguage::english); }
    } english;
    using Tab = SettingsView::SettingsTab;
    for (SupportedLanguage language : {SupportedLanguage::german, SupportedLanguage::russian})
        for (bool dark : {false, true})
            for (Tab tab : {Tab::hotkeys, Tab::appearance, Tab::language, Tab::about}) {
                LocalizationManager::shared().setCurrentLanguage(language);
                s.darkModePreference = dark ? DarkModePreference::dark : DarkModePreference::light;
                s.applyDarkModePreference();
                window->view()->selectTab(tab);
                processEventsUntil([] { return false; }, 100ms);
                if (tab == Tab::hotkeys) {
                    auto* page = dynamic_cast<HotkeysSettingsTab*>(window->view()->currentPage());
                    ASSERT_TRUE(page);
                    click(page->row("always_show_frame")->recordButton());
                    page->modifierKeySelector()->updateModifierKey(ModifierKeySelector::ModifierType::command, false);
                } else if (auto* appearance = dynamic_cast<AppearanceSettingsTab*>(window->view()->currentPage())) {
                    appearance->customColorPicker()->setExpanded(true);
                }
                processEventsUntil([] { return false; }, 400ms); // refreshed, faded in, laid out and painted
                const PixelRect area = clientArea(x->get(), x->root(), std::uint32_t(window->winId()));
                const auto shown = grab(x->get(), x->root(), area);
                ASSERT_TRUE(shown);
                const QImage image(shown->baseAddress(), shown->width(), shown->height(), shown->bytesPerRow(),
                                   QImage::Format_RGB32);
                const QString name = QStringLiteral("settings_grabs/%1-%2-%3.png")
                                         .arg(QString::fromLatin1(rawValue(tab).data()).toLower())
                                         .arg(QString::fromLatin1(rawValue(language).data()))
                                         .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"));
                EXPECT_TRUE(image.save(name)) << name.toStdString();
                EXPECT_EQ(image.pixelColor(4, 4), dark ? QColor(0x2A, 0x2A, 0x2A) : QColor(0xF5, 0xF5, 0xF5)) << name.toStdString();
                window->view()->selectTab(Tab::general); // the recording row goes with its tab
            }
    s.darkModePreference = DarkModePreference::light;
    s.applyDarkModePreference();
}
