// The application's dialogs on the test X server with openbox, the delegate in this process and
// clicks by xdotool: the frame hint half a second after the frame; the countdown from the toolbar's
// timer button, its one completed notice; the no-apps notice from the popup; the release notes at
// start over a stored earlier release, leading to the camera setup over the fake camera system.
// The camera-access dialog's Done on a 1366 × 768 screen. Pictures of every dialog (the camera card
// in each status) with a compositor, light and dark, in English, German and Russian, are kept under
// the build folder.
#include "DelegateHarness.h"
#include "support/Children.h"
#include "X11TestTools.h"

#include "app/AppShellParts.h"
#include "app/FrameOverlayParts.h"
#include "platform/display/X11DisplayList.h"
#include "platform/foundation/DefaultsStore.h"
#include "services/appearance/AccentColorManager.h"
#include "services/appearance/Theme.h"
#include "services/updates/AutoUpdateManager.h"
#include "support/XServer.h"
#include "ui/components/ActivityIndicator.h"
#include "ui/components/AnimatedCheckmark.h"
#include "ui/components/DialogButtons.h"
#include "ui/components/ModernDialogManager.h"
#include "ui/components/OutputOptionCard.h"
#include "ui/components/PaintedButton.h"
#include "ui/components/Stepper.h"
#include "ui/components/SymbolDisc.h"
#include "ui/dialogs/HintDialog.h"
#include "ui/dialogs/NoAppsSelectedDialog.h"
#include "ui/dialogs/ReleaseNotesDialog.h"
#include "ui/dialogs/TimerCompletedDialog.h"
#include "ui/dialogs/TimerDialogs.h"
#include "ui/dialogs/TimerIntervalDialog.h"
#include "ui/windows/PopupWindow.h"
#include "ui/windows/ToolbarWindow.h"

#include <QApplication>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

using namespace orvessa;
using namespace orvessa::test;
using namespace std::chrono_literals;

namespace {

std::string fileText(const std::filesystem::path& path) {
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// One monitor of 1366 × 768, as on a small laptop, made before Qt reads its screens: the dialogs
// here open on it.
void useSmallScreen() {
    static const int made = xrandr({"--setmonitor", "SMALL", "1366/361x768/203+0+0", "screen"});
    EXPECT_EQ(made, 0);
}

// Whether the server shows a drawn card at `card`: its header's gradient gives many colours, an
// unpainted window one.
bool painted(const QRect& card) {
    const QImage image = shown(card);
    if (image.isNull()) return false;
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 8)
        for (int x = 0; x < image.width(); x += 8) colours.insert(image.pixel(x, y));
    return colours.size() > 16;
}

// Whether a dialog's window is shown and mapped by the server.
bool onScreen(ModernDialogWindow* window) { return window && window->isVisible() && x11::rootChildOf(window) != 0; }

// The delegate over the X server's displays, the application's frame overlay and the camera
// manager over the fake camera system; the release notes through the application's shell parts.
class DialogsX11 : public testing::Test {
protected:
    void SetUp() override {
        useSmallScreen();
        h = std::make_unique<DelegateHarness>(false);
        std::string error;
        displays = X11DisplayList::open(&error);
        ASSERT_TRUE(displays) << error;
        h->realDisplays = displays.get();
        frameParts = std::make_unique<FrameOverlayParts>(*displays);
        cameraSystem.setPkexec({FakeCameraSystem::runsProgram, 2.5, ""});
        h->useCameraSystem(cameraSystem, frameParts.get());
        camera = h->installedCamera.get();
        // A build without an update service: the shell's daily check ends at once, without the network.
        updateFlags = std::make_unique<DefaultsStore>(h->file().parent_path() / "update-flags.json");
        updates = std::make_unique<AutoUpdateManager>([this] {
            UpdateConfig config;
            config.runningVersion = "1.0.0";
            config.ownPath = "/usr/bin/orvessa";
            config.scheduler = &h->scheduler;
            config.store = updateFlags.get();
            return config;
        }());
        shell = std::make_unique<AppShellParts>(h->center, *updates);
        shell->setReleaseNotesServices([this] { return services(); });
        h->shellParts = shell.get();
    }
    void TearDown() override {
        // The dialogs' owners live for the whole run: leave nothing open for the next test.
        if (TimerIntervalView* interval = TimerIntervalDialog::shared().view()) interval->cancelButton()->click();
        if (ReleaseNotesDialogView* notes = ReleaseNotesDialog::view()) {
            QTest::mouseClick(notes->previewCard(), Qt::LeftButton);
            notes->nextButton()->click();
        }
        for (ModernDialogWindow* window : {HintDialog::window(Hint::frame), HintDialog::window(Hint::toolbox), NoAppsSelectedDialog::window(),
                                           ReleaseNotesDialog::cameraAccessWindow(), TimerCompletedDialog::shared().window()})
            if (window) childOf<PrimaryDialogButton>(window)->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (h->delegate) h->delegate->appState()->toolbarTimer->stopTimer();
        h->delegate.reset();
        h->windows.closeAllWindows();
        shell.reset();
        updates.reset();
        updateFlags.reset();
        h.reset();
        frameParts.reset();
        displays.reset();
        processEventsUntil([] { return false; }, 100ms);
    }

    ReleaseNotesDialog::Services services() {
        return {{*camera, AccentColorManager::shared(), h->windows, [this](const std::string& section) { opened.push_back(section); }},
                [this](const std::string& url) { urls.push_back(url); },
                [](const std::string& key) { return LocalizationManager::systemLocalizedString(key, key); }};
    }
    // The store as the last launch left it, with these stored before the delegate starts.
    AppDelegate& start(const std::string& values = {}) {
        std::filesystem::create_directories(h->file().parent_path());
        std::ofstream(h->file()) << "{\"$format\": 1, \"values\": {" << values << "}}";
        return h->start(true);
    }
    AppState& state() { return *h->delegate->appState(); }
    ToolbarWindow* toolbarWindow() { return dynamic_cast<ToolbarWindow*>(frameParts->toolbarWindow()); }
    bool settled(const std::function<bool()>& done) { return until(h->scheduler, done); }

    std::unique_ptr<DelegateHarness> h;
    std::unique_ptr<X11DisplayList> displays;
    std::unique_ptr<FrameOverlayParts> frameParts;
    FakeCameraSystem cameraSystem{false};
    VirtualCameraManager* camera = nullptr;
    std::unique_ptr<DefaultsStore> updateFlags;
    std::unique_ptr<AutoUpdateManager> updates;
    std::unique_ptr<AppShellParts> shell;
    std::vector<std::string> opened;
    std::vector<std::string> urls;
};

TEST_F(DialogsX11, TheFrameHintHalfASecondAfterTheFrame) {
    start();
    state().createFrameOverlay();
    h->scheduler.advance(0.2);
    state().createFrameOverlay(); // built again within the half second: still one hint
    h->scheduler.advance(0.29);
    EXPECT_FALSE(HintDialog::window(Hint::frame));
    h->scheduler.advance(0.01);
    ModernDialogWindow* hint = HintDialog::window(Hint::frame);
    ASSERT_TRUE(hint);
    ASSERT_TRUE(settled([&] { return onScreen(hint); }));
    h->scheduler.advance(0.3);
    int hints = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) hints += widget->objectName() == "FrameHintDialog";
    EXPECT_EQ(hints, 1);
    EXPECT_EQ(HintDialog::window(Hint::frame), hint);
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE((hint->cardGeometry().center() - centre).manhattanLength(), 2) << "centred";
    click(childOf<PrimaryDialogButton>(hint));
    ASSERT_TRUE(settled([&] { return !HintDialog::window(Hint::frame); })) << "Got it! closes it";
    EXPECT_TRUE(h->store->boolForKey("FrameHintShown"));
}

TEST_F(DialogsX11, TheCountdownFromTheToolbarAndItsOneNotice) {
    start("\"FrameHintShown\": true");
    state().createFrameOverlay();
    ASSERT_TRUE(settled([&] { return toolbarWindow() && toolbarWindow()->isVisible() && x11::rootChildOf(toolbarWindow()); }));
    std::optional<QRectF> timer;
    for (const ToolbarViewButton& button : toolbarWindow()->toolbarView()->viewButtons())
        if (button.button.type.kind() == ToolbarButton::ButtonType::Kind::timer) timer = button.rect;
    ASSERT_TRUE(timer) << "the toolbar shows its timer button";
    click(toolbarWindow()->toolbarView(), timer->center().toPoint());
    ASSERT_TRUE(settled([&] { return onScreen(TimerIntervalDialog::shared().window()); }));
    TimerIntervalView* view = TimerIntervalDialog::shared().view();
    click(view->preset(2)); // 5m
    ASSERT_TRUE(settled([&] { return view->duration().totalSeconds() == 300; }));
    click(view->stepper(2)->plusButton());
    ASSERT_TRUE(settled([&] { return view->duration().totalSeconds() == 301; }));
    click(view->startButton());
    ASSERT_TRUE(settled([&] { return !TimerIntervalDialog::shared().window() && state().isCountdownTimerActive.get(); }));
    EXPECT_EQ(state().countdownTimerInterval.get(), 301);
    h->scheduler.advance(0.5); // the debounced save
    EXPECT_NE(fileText(h->file()).find("\"lastUsedTimerInterval\": 301"), std::string::npos) << fileText(h->file());

    // A 2 s countdown ends in the notice; a second one ending meanwhile leaves one notice.
    state().toolbarTimer->startTimer(2);
    h->scheduler.advance(3.0);
    ModernDialogWindow* notice = TimerCompletedDialog::shared().window();
    ASSERT_TRUE(notice);
    ASSERT_TRUE(settled([&] { return onScreen(notice); }));
    state().toolbarTimer->startTimer(1);
    h->scheduler.advance(2.0);
    EXPECT_FALSE(state().isCountdownTimerActive.get());
    int notices = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) notices += widget->objectName() == "TimerCompletedDialog";
    EXPECT_EQ(notices, 1);
    click(TimerCompletedDialog::shared().view()->okButton());
    ASSERT_TRUE(settled([&] { return !TimerCompletedDialog::shared().window(); }));
}

TEST_F(DialogsX11, BlurAppsWithNoAppsShowsTheNotice) {
    AppDelegate& d = start("\"blurSpecificApps\": false");
    d.showMenuWindow();
    ASSERT_TRUE(settled([&] { return h->popupShown(); }));
    auto* toggle = d.menuWindow()->findChild<QWidget*>(QStringLiteral("blur_apps"));
    ASSERT_TRUE(toggle);
    auto* list = d.menuWindow()->findChild<QScrollArea*>();
    list->ensureWidgetVisible(toggle);
    ASSERT_TRUE(settled([&] { return toggle->isVisible(); }));
    processEventsUntil([] { return false; }, 200ms);
    click(toggle);
    ASSERT_TRUE(settled([&] { return onScreen(NoAppsSelectedDialog::window()); }));
    EXPECT_TRUE(state().blurSpecificApps.get()) << "the option stays on";
    EXPECT_EQ(NoAppsSelectedDialog::window()->windowTitle(), QStringLiteral("No Apps Selected"));
    click(childOf<PrimaryDialogButton>(NoAppsSelectedDialog::window()));
    ASSERT_TRUE(settled([&] { return !NoAppsSelectedDialog::window(); }));
}

TEST_F(DialogsX11, TheReleaseNotesLeadToTheCameraSetup) {
    start("\"ReleaseNotesDialogShownVersion\": \"2.9.1\"");
    ASSERT_TRUE(settled([&] { return onScreen(ReleaseNotesDialog::window()); })) << "at start";
    auto* notes = ReleaseNotesDialog::view();
    OutputOptionCard* card = notes->cameraCard();
    // The blank space between the texts and the mark.
    click(card, QPoint(card->mark()->geometry().left() - 4, card->height() - 4));
    ASSERT_TRUE(settled([&] { return card->isSelected(); }));
    click(notes->nextButton());
    ASSERT_TRUE(settled([&] { return onScreen(ReleaseNotesDialog::cameraAccessWindow()) && !ReleaseNotesDialog::window(); }));
    auto* access = ReleaseNotesDialog::cameraAccessView();
    EXPECT_TRUE(state().virtualCameraEnabled.get());
    ASSERT_TRUE(settled([&] { return camera->status.get().kind() == VirtualCameraManager::Status::Kind::installing; }));
    EXPECT_TRUE(access->spinner()->isVisible()) << "while the fake setup waits";
    ASSERT_TRUE(settled([&] { return camera->status.get().kind() == VirtualCameraManager::Status::Kind::active; }));
    EXPECT_TRUE(access->checkmark()->isVisible());
    EXPECT_FALSE(access->settingsButton()->isVisible());
    click(childOf<PrimaryDialogButton>(ReleaseNotesDialog::cameraAccessWindow(), QStringLiteral("done")));
    ASSERT_TRUE(settled([&] { return !ReleaseNotesDialog::cameraAccessWindow(); }));
    EXPECT_NE(fileText(h->file()).find("\"ReleaseNotesDialogShownVersion\": \"3.0.0\""), std::string::npos) << fileText(h->file());
    EXPECT_TRUE(opened.empty());
}

TEST_F(DialogsX11, ADismissedAuthenticationSaysSoAndOffersTheSetupInstructions) {
    cameraSystem.setPkexec({126, 0.2, ""});
    start("\"ReleaseNotesDialogShownVersion\": \"2.9.1\"");
    ASSERT_TRUE(settled([&] { return onScreen(ReleaseNotesDialog::window()); }));
    auto* notes = ReleaseNotesDialog::view();
    click(notes->cameraCard());
    ASSERT_TRUE(settled([&] { return notes->usesVirtualCamera(); }));
    click(notes->nextButton());
    ASSERT_TRUE(settled([&] { return onScreen(ReleaseNotesDialog::cameraAccessWindow()); }));
    auto* access = ReleaseNotesDialog::cameraAccessView();
    ASSERT_TRUE(settled([&] {
        return cameraSystem.calls().size() > 0 &&
               camera->status.get() == VirtualCameraManager::Status::error(CameraProblem::authenticationDismissed);
    }));
    ASSERT_TRUE(settled([&] { return access->settingsButton()->isVisible(); }));
    EXPECT_EQ(access->shownLook().descriptionKey, cameraMessage(CameraProblem::authenticationDismissed).key);
    click(access->settingsButton());
    ASSERT_TRUE(settled([&] { return !opened.empty(); }));
    EXPECT_EQ(opened, std::vector<std::string>{"virtual-camera"});
    click(childOf<PrimaryDialogButton>(ReleaseNotesDialog::cameraAccessWindow(), QStringLiteral("done")));
    ASSERT_TRUE(settled([&] { return !ReleaseNotesDialog::cameraAccessWindow(); }));
}

TEST_F(DialogsX11, TheCameraAccessDialogsDoneIsOnASmallScreen) {
    start();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    if (screen.size() != QSize(1366, 768)) GTEST_SKIP() << "xrandr --setmonitor gave another screen here; the widgets tests cover it";
    for (const auto& status : {VirtualCameraManager::Status::installing(), VirtualCameraManager::Status::error(CameraProblem::moduleNotLoadable)}) {
        camera->status = status;
        ReleaseNotesDialog::showCameraAccess(services());
        ModernDialogWindow* access = ReleaseNotesDialog::cameraAccessWindow();
        ASSERT_TRUE(settled([&] { return onScreen(access); }));
        EXPECT_TRUE(screen.contains(access->cardGeometry()));
        auto* done = childOf<PrimaryDialogButton>(access, QStringLiteral("done"));
        const QRect shown(done->mapToGlobal(QPoint(0, 0)), done->size());
        EXPECT_TRUE(screen.contains(shown)) << shown.y() << " + " << shown.height();
        click(done);
        ASSERT_TRUE(settled([&] { return !ReleaseNotesDialog::cameraAccessWindow(); })) << "Done is its way out";
    }
}

TEST_F(DialogsX11, EveryDialogPictured) {
    start();
    Process xcompmgr({"xcompmgr"});
    ASSERT_TRUE(processEventsUntil([] { return x11::compositorActive(); }));
    using Status = VirtualCameraManager::Status;
    const std::pair<Status, const char*> statuses[] = {{Status::installing(), "installing"},
                                                        {Status::waitingForApproval(), "waiting"},
                                                        {Status::active(), "active"},
                                                        {Status::error(CameraProblem::moduleNotLoadable), "failed"}};
    SharedTimerDialogs timers;
    for (const SupportedLanguage language : {SupportedLanguage::english, SupportedLanguage::german, SupportedLanguage::russian}) {
        for (const bool dark : {false, true}) {
            LocalizationManager::shared().setCurrentLanguage(language);
            QApplication::setPalette(Theme::palette(dark));
            const std::string prefix = std::string(rawValue(language)) + (dark ? "-dark-" : "-light-");
            // Kept once the server shows the card drawn; the camera window stays for its next status.
            auto picture = [&](ModernDialogWindow* window, const std::string& name) {
                ASSERT_TRUE(settled([&] { return onScreen(window) && painted(window->cardGeometry()); })) << name;
                processEventsUntil([] { return false; }, 100ms); // the last changes on the server
                keep(window->cardGeometry().adjusted(-24, -24, 24, 24), "dialogs", prefix + name);
            };
            auto close = [](ModernDialogWindow* window) {
                childOf<PrimaryDialogButton>(window)->click();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            };
            for (const char* key : {"FrameHintShown", "ToolboxHintShown", "NoAppsSelectedDialogShown"}) h->store->removeObject(key);
            HintDialog::showIfNeeded(Hint::frame, *h->store);
            picture(HintDialog::window(Hint::frame), "frame-hint");
            close(HintDialog::window(Hint::frame));
            HintDialog::showIfNeeded(Hint::toolbox, *h->store);
            picture(HintDialog::window(Hint::toolbox), "drawing-tips");
            close(HintDialog::window(Hint::toolbox));
            NoAppsSelectedDialog::showIfNeeded(*h->store);
            picture(NoAppsSelectedDialog::window(), "no-apps");
            close(NoAppsSelectedDialog::window());
            h->store->setString(ReleaseNotesDialog::kShownVersionKey, "2.9.1");
            ReleaseNotesDialog::showIfNeeded(state(), services());
            picture(ReleaseNotesDialog::window(), "release-notes");
            close(ReleaseNotesDialog::window());
            ReleaseNotesDialog::showCameraAccess(services());
            for (const auto& [status, name] : statuses) {
                camera->status = status;
                if (status == Status::active()) processEventsUntil([] { return false; }, 900ms); // the mark drawn
                picture(ReleaseNotesDialog::cameraAccessWindow(), std::string("camera-") + name);
            }
            close(ReleaseNotesDialog::cameraAccessWindow());
            timers.showIntervalDialog(3725, {});
            picture(TimerIntervalDialog::shared().window(), "duration");
            TimerIntervalDialog::shared().view()->cancelButton()->click();
            timers.showCompletedDialog();
            picture(TimerCompletedDialog::shared().window(), "completed");
            close(TimerCompletedDialog::shared().window());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    LocalizationManager::shared().setCurrentLanguage(SupportedLanguage::english);
    QApplication::setPalette(Theme::palette(false));
}

} // namespace
