// The application delegate on the manual clock: the launch paths, the popup and its placement, the
// toasts with their fades and the editing keys. Qt runs offscreen here: no tray, no X server.
#include "DelegateHarness.h"

#include "models/ColorQt.h"
#include "platform/camera_system/CameraInstaller.h"
#include "platform/foundation/Log.h"
#include "platform/input/InputMonitor.h"
#include "platform/input/LiveKeymap.h"
#include "platform/ui/EditingShortcuts.h"
#include "ui/dialogs/IntroductionView.h"
#include "ui/views/ToastView.h"

#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvessa;
using namespace orvessa::test;

namespace {

// Moves the manual clock and deletes what was released on the way (the fades step on it).
struct FadeClock {
    ManualScheduler& scheduler;
    void advance(double seconds) {
        scheduler.advance(seconds);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};
FadeClock fadeClock(ManualScheduler& scheduler) { return FadeClock{scheduler}; }

// What the introduction's last step does on "Get Started" (its steps are tested with the view).
void getStarted(QWidget* introduction) { introduction->findChild<IntroductionView*>()->completeIntroduction(); }

} // namespace

TEST(Delegate, FirstLaunchShowsTheIntroductionThenTheMenuBarAndThePopup) {
    DelegateHarness h;
    AppDelegate& d = h.start(std::nullopt);
    ASSERT_TRUE(d.appState());
    EXPECT_FALSE(d.statusItem()) << "no tray icon before the introduction is done";
    h.scheduler.advance(0.49);
    EXPECT_FALSE(h.windows.window("introduction"));
    h.scheduler.advance(0.01);
    QWidget* introduction = h.windows.window("introduction");
    ASSERT_TRUE(introduction);
    EXPECT_TRUE(introduction->isVisible());
    EXPECT_EQ(introduction->size(), QSize(600, 700));
    EXPECT_EQ(introduction->windowTitle(), "Welcome to Orvessa");

    getStarted(introduction);
    EXPECT_TRUE(h.store->boolForKey("IntroductionCompleted"));
    EXPECT_FALSE(h.windows.window("introduction")) << "closed and forgotten";
    h.scheduler.runPending();
    ASSERT_TRUE(d.statusItem());
    EXPECT_EQ(h.take(), (CallLog{"hotkeyManager", "releaseNotes.showIfNeeded", "updates.start"})) << "and no termination";
    h.scheduler.advance(0.29);
    EXPECT_FALSE(h.popupShown());
    h.scheduler.advance(0.01);
    EXPECT_TRUE(h.popupShown());
}

TEST(Delegate, ClosingTheIntroductionEarlyQuitsThroughTheShutDown) {
    DelegateHarness h;
    AppDelegate& d = h.start(false);
    h.scheduler.advance(0.5);
    d.appState()->showFrame = true;
    d.appState()->saveSettings();
    h.windows.window("introduction")->close();
    EXPECT_EQ(h.take(), (CallLog{"terminate"}));
    // The application's quit runs the shut-down once.
    d.applicationWillTerminate();
    d.applicationWillTerminate();
    EXPECT_TRUE(h.store->boolForKey("showFrame")) << "written at once";
    EXPECT_FALSE(h.windows.window("introduction"));
    EXPECT_FALSE(d.statusItem());
    EXPECT_EQ(h.take(), (CallLog{"removeFrameOverlay", "tracker.stopTracking", "updates.stop"}));
}

TEST(Delegate, QuittingWhileTheIntroductionIsOpenClosesItWithoutAskingToQuitAgain) {
    DelegateHarness h;
    AppDelegate& d = h.start(false);
    h.scheduler.advance(0.5);
    QPointer<QWidget> introduction = h.windows.window("introduction");
    ASSERT_TRUE(introduction);
    d.applicationWillTerminate();
    EXPECT_FALSE(introduction) << "closed and released";
    const CallLog log = h.take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "terminate"), 0);
}

TEST(Delegate, LaterLaunchesShowTheIconAndKeepThePopupClosed) {
    DelegateHarness h;
    AppDelegate& d = h.start(true);
    ASSERT_TRUE(d.statusItem());
    EXPECT_TRUE(d.statusItem()->isVisible());
    EXPECT_EQ(d.statusItem()->toolTip(), "Screen Mirror");
    ASSERT_TRUE(d.menuWindow());
    h.scheduler.advance(10);
    EXPECT_FALSE(h.popupShown());
    EXPECT_FALSE(h.windows.window("introduction"));
    EXPECT_FALSE(d.isEventMonitorRunning());

    // The icon's click toggles the popup.
    Q_EMIT d.statusItem()->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(h.popupShown());
    Q_EMIT d.statusItem()->activated(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(h.popupShown());
}

TEST(Delegate, TheTrayMenuSpeaksTheLanguageChosenWhileRunning) {
    DelegateHarness h;
    AppDelegate& d = h.start(true);
    ASSERT_TRUE(d.statusItem() && d.statusItem()->contextMenu());
    auto titles = [&] {
        std::vector<std::string> texts;
        for (QAction* action : d.statusItem()->contextMenu()->actions()) texts.push_back(action->text().toStdString());
        return texts;
    };
    EXPECT_EQ(titles(), (std::vector<std::string>{"Open Menu", "Quit Orvessa"}));
    h.localization->setCurrentLanguage(SupportedLanguage::german);
    h.scheduler.runPending();
    EXPECT_EQ(titles(), (std::vector<std::string>{"Menü öffnen", "Orvessa beenden"}));
    h.localization->setCurrentLanguage(SupportedLanguage::russian);
    h.scheduler.runPending();
    EXPECT_EQ(titles(), (std::vector<std::string>{"Открыть меню", "Выйти из Orvessa"}));
}

// Five seconds after the program started, however long starting took.
TEST(Delegate, WithoutATrayThePopupOpensOnceAndSaysHowToReachIt) {
    for (const double startup : {0.0, 2.0}) {
        SCOPED_TRACE(startup);
        DelegateHarness h;
        h.trayAvailable = false;
        h.startedSecondsAgo = startup;
        int lines = 0;
        Log::Capture capture([&](LogLevel, const std::string&, const std::string& message) {
            if (message.find("no system tray is available") != std::string::npos && message.find("\"Open Menu\"") != std::string::npos &&
                message.find("second time") != std::string::npos)
                ++lines;
        });
        h.start(true);
        h.scheduler.advance(AppDelegate::kTrayCheckDelay - startup - 0.1);
        EXPECT_FALSE(h.popupShown());
        h.scheduler.advance(0.2);
        EXPECT_TRUE(h.popupShown());
        h.delegate->hideMenuWindow();
        h.scheduler.advance(60);
        EXPECT_FALSE(h.popupShown());
        EXPECT_EQ(lines, 1);
    }
}

namespace {
// Counts the times a widget is shown.
struct ShowCounter final : QObject {
    bool eventFilter(QObject*, QEvent* event) override {
        shows += event->type() == QEvent::Show;
        return false;
    }
    int shows = 0;
};
} // namespace

// Get Started opens the popup once, and it stays open, with a tray or without one, however long the
// introduction took: the tray check, due at once after a long one, only says where the menu is.
TEST(Delegate, AfterTheIntroductionThePopupOpensOnceAndStaysOpen) {
    const struct {
        const char* name;
        bool tray;
        double introductionTook; // seconds from the introduction's window to Get Started
    } cases[] = {
        {"tray, quick", true, 1},
        {"tray, longer than the tray check", true, 30},
        {"no tray, quick", false, 1},
        {"no tray, ends as the check comes", false, AppDelegate::kTrayCheckDelay - 0.5 - 0.2},
        {"no tray, longer than the tray check", false, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DelegateHarness h;
        h.trayAvailable = c.tray;
        int lines = 0;
        Log::Capture capture([&](LogLevel, const std::string&, const std::string& message) {
            lines += message.find("no system tray is available") != std::string::npos;
        });
        AppDelegate& d = h.start(std::nullopt);
        h.scheduler.advance(0.5 + c.introductionTook);
        ASSERT_TRUE(h.windows.window("introduction"));
        getStarted(h.windows.window("introduction"));
        h.scheduler.runPending();
        ASSERT_TRUE(d.menuWindow());
        ShowCounter counter;
        d.menuWindow()->installEventFilter(&counter);

        h.scheduler.advance(1);
        EXPECT_TRUE(h.popupShown()) << "1 s after Get Started";
        h.scheduler.advance(2);
        EXPECT_TRUE(h.popupShown()) << "3 s after Get Started";
        h.scheduler.advance(60);
        EXPECT_TRUE(h.popupShown()) << "a minute later";
        EXPECT_EQ(counter.shows, 1);
        EXPECT_EQ(lines, c.tray ? 0 : 1);

        // The hotkey and a second start reach it as before.
        d.toggleMenuWindow();
        EXPECT_FALSE(h.popupShown());
        h.scheduler.advance(60);
        EXPECT_FALSE(h.popupShown());
        d.toggleMenuWindow();
        EXPECT_TRUE(h.popupShown());
        d.hideMenuWindow();
        d.handleShowRequest();
        EXPECT_TRUE(h.popupShown());
        d.menuWindow()->removeEventFilter(&counter);
    }
}

namespace {
// A camera whose setup waits for the administrator (pkexec never ends): a request stays pending.
struct WaitingCamera {
    WaitingCamera() {
        auto paths = system.paths("/bin/true");
        paths.unitFile = config.path() / "orvessa-virtual-camera.service";
        auto owned = std::make_unique<FakeCommandRunner>();
        runner = owned.get();
        runner->script = [](const FakeCommandRunner::Call& call) -> std::optional<FakeCommandRunner::Ending> {
            if (call.program == "systemctl") return FakeCommandRunner::Ending{0.1, {CommandResult::Ending::exited, 0, {}}};
            return std::nullopt;
        };
        manager = std::make_unique<VirtualCameraManager>(
            std::make_unique<CameraInstaller>(std::move(paths), std::move(owned), [](std::function<void()> task) { task(); }),
            center, [] {});
    }
    std::size_t pkexecRuns() const { return runner->callsOf("pkexec").size(); }

    FakeCameraSystem system;
    TempDir config;
    NotificationCenter center;
    FakeCommandRunner* runner = nullptr;
    std::unique_ptr<VirtualCameraManager> manager;
};
} // namespace

TEST(Delegate, TheCameraOutputAsksForTheCameraAtLaunchUnlessARequestIsPending) {
    for (bool pending : {false, true}) {
        SCOPED_TRACE(pending ? "pending" : "none pending");
        DelegateHarness h;
        WaitingCamera camera;
        h.launchCamera = camera.manager.get();
        if (pending) {
            camera.manager->install();
            h.scheduler.advance(1);
            ASSERT_EQ(camera.pkexecRuns(), 1u);
        }
        h.start(true, "load/virtual-camera-on.json");
        h.scheduler.advance(1);
        EXPECT_EQ(camera.pkexecRuns(), 1u);
        EXPECT_EQ(camera.manager->status.get(), VirtualCameraManager::Status::installing());
        h.delegate.reset();
    }
}

TEST(Delegate, ASecondStartShowsThePopupOrTheIntroductionWhileItIsPending) {
    DelegateHarness h;
    AppDelegate& d = h.start(false);
    d.handleShowRequest();
    ASSERT_TRUE(h.windows.window("introduction"));
    EXPECT_TRUE(h.windows.window("introduction")->isVisible());
    getStarted(h.windows.window("introduction"));
    h.scheduler.advance(1);
    d.hideMenuWindow();
    d.handleShowRequest();
    EXPECT_TRUE(h.popupShown());
}

TEST(Delegate, QuittingStopsTheRunAndAutoFollowAndWritesTheSettings) {
    DelegateHarness h;
    AppDelegate& d = h.start(true);
    AppState& s = *d.appState();
    s.startCapture();
    s.autoFollowActiveWindow = true;
    s.captureFPS = CaptureFPS::fps60;
    s.saveSettings();
    h.take();
    d.applicationWillTerminate();
    const CallLog log = h.take();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "controller.stopCapture");
    EXPECT_NE(std::find(log.begin(), log.end(), "toggleAutoFollowActiveWindow"), log.end());
    EXPECT_FALSE(s.isMirroring.get());
    EXPECT_FALSE(h.store->boolForKey("autoFollowActiveWindow"));
    EXPECT_EQ(h.store->integerForKey("captureFPS"), 60);
}

TEST(Delegate, ClicksOutsideThePopupHideIt) {
    DelegateHarness h;
    AppDelegate& d = h.start(true);
    d.showMenuWindow();
    const QRect frame = d.menuWindow()->frameGeometry();
    d.handleOutsideClick({1, frame.center().x(), frame.center().y(), 0});
    EXPECT_TRUE(h.popupShown());
    d.handleOutsideClick({3, frame.right() + 5, frame.bottom() + 5, 0});
    EXPECT_FALSE(h.popupShown());
}

TEST(PopupPlacement, UnderOrAboveTheIconClampedIntoTheScreen) {
    const QSize popup(300, 400);
    const QRect screen(0, 0, 1920, 1080);
    struct Case {
        const char* name;
        QRect icon, available;
        QPoint origin;
    };
    const Case cases[] = {
        {"panel at the top", QRect(1000, 0, 24, 24), QRect(0, 24, 1920, 1056), QPoint(862, 24)},
        {"panel at the bottom", QRect(1000, 1056, 24, 24), QRect(0, 0, 1920, 1056), QPoint(862, 656)},
        {"at the right edge", QRect(1896, 0, 24, 24), QRect(0, 24, 1920, 1056), QPoint(1620, 24)},
        {"at the left edge", QRect(0, 1056, 24, 24), QRect(0, 0, 1920, 1056), QPoint(0, 656)},
        {"unknown (no tray, or StatusNotifierItem)", QRect(), QRect(0, 30, 1920, 1050), QPoint(1620, 30)},
    };
    for (const Case& c : cases) EXPECT_EQ(PopupWindow::placement(c.icon, popup, screen, c.available), c.origin) << c.name;
    // A second screen to the right.
    EXPECT_EQ(PopupWindow::placement(QRect(2500, 0, 24, 24), popup, QRect(1920, 0, 1280, 1024), QRect(1920, 24, 1280, 1000)),
              QPoint(2362, 24));
}

TEST(PopupPlacement, TheHeightFitsTheContentUpTo95PercentOfTheScreen) {
    EXPECT_EQ(PopupWindow::height(500, 800), 512);
    EXPECT_EQ(PopupWindow::height(900, 800), 772);
    EXPECT_EQ(PopupWindow::height(0, 800), 12);
}

namespace {
// The toast's window as it stands: its text, colours, opacity and whether it is shown.
struct ToastSeen {
    std::string message;
    Color background, text;
    double opacity;
    bool visible;
};
ToastSeen seen(ToastWindow* toast) {
    return {toast->view().message().toStdString(), toast->view().backgroundColor(), toast->view().textColor(),
            toast->windowOpacity(), toast->isVisible()};
}
} // namespace

TEST(Toasts, OneNotificationOneWindowFadingInAndOutAroundThreeSeconds) {
    DelegateHarness h;
    h.start(true);
    auto frames = fadeClock(h.scheduler);
    EXPECT_TRUE(DelegateHarness::toasts().empty()) << "no toast at launch";
    NotificationManager::shared().showSuccessNotification("Mirroring started");
    auto toasts = DelegateHarness::toasts();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(seen(toasts[0]).message, "Mirroring started");
    EXPECT_EQ(seen(toasts[0]).background, NotificationManager::successBackgroundColor);
    EXPECT_EQ(seen(toasts[0]).text, NotificationManager::successTextColor);
    EXPECT_DOUBLE_EQ(seen(toasts[0]).opacity, 0.0);
    frames.advance(0.15);
    EXPECT_GT(seen(toasts[0]).opacity, 0.2);
    EXPECT_LT(seen(toasts[0]).opacity, 0.8);
    frames.advance(0.2);
    EXPECT_DOUBLE_EQ(seen(toasts[0]).opacity, 1.0);
    frames.advance(2.6); // 2.95 s
    EXPECT_TRUE(seen(toasts[0]).visible);
    frames.advance(0.2);
    ASSERT_EQ(DelegateHarness::toasts().size(), 1u);
    EXPECT_LT(seen(toasts[0]).opacity, 1.0) << "fading out";
    frames.advance(0.3);
    EXPECT_TRUE(DelegateHarness::toasts().empty()) << "ordered out and released";
    EXPECT_FALSE(h.delegate->toastWindow());
}

TEST(Toasts, ANewerToastWithAnotherTextIsNotHiddenByTheOlderCheck) {
    DelegateHarness h;
    h.start(true);
    auto frames = fadeClock(h.scheduler);
    auto& manager = NotificationManager::shared();
    manager.showSuccessNotification("First");
    frames.advance(2.0);
    manager.showErrorNotification("Second");
    // One window for each value that arrived while a toast was up; each hides the one before.
    auto toasts = DelegateHarness::toasts();
    EXPECT_EQ(toasts.size(), 5u);
    ToastWindow* newest = h.delegate->toastWindow();
    ASSERT_TRUE(newest);
    EXPECT_EQ(seen(newest).message, "Second");
    EXPECT_EQ(seen(newest).background, NotificationManager::errorBackgroundColor);
    EXPECT_EQ(seen(newest).text, NotificationManager::errorTextColor);
    frames.advance(0.5);
    EXPECT_EQ(DelegateHarness::toasts().size(), 1u) << "the older windows faded out";
    // The manager's own 3 s hide of the first call ends the newer toast at 3 s (kept as it is); the
    // delegate's check for "First" finds another text and does nothing.
    frames.advance(0.4); // 2.9 s
    EXPECT_EQ(h.delegate->toastWindow(), newest);
    frames.advance(0.5);
    EXPECT_TRUE(DelegateHarness::toasts().empty());
}

TEST(Toasts, WithoutACompositorTheyAppearAndGoAtOnce) {
    DelegateHarness h;
    h.start(true);
    x11::setCompositorActiveForTesting(false);
    NotificationManager::shared().showSuccessNotification("Saved");
    ASSERT_EQ(DelegateHarness::toasts().size(), 1u);
    EXPECT_DOUBLE_EQ(seen(DelegateHarness::toasts()[0]).opacity, 1.0);
    h.scheduler.advance(3.0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(DelegateHarness::toasts().empty());
}

TEST(Toasts, PlacedOnTheSelectedDisplayElseOnThePrimaryScreen) {
    DelegateHarness h;
    AppDelegate& d = h.start(true);
    // Offscreen Qt has no screen named like our displays: their root rectangles are used.
    EXPECT_EQ(d.getScreenForDisplay(1), QRect(0, 0, 1440, 900));
    EXPECT_EQ(d.getScreenForDisplay(3), QRect(1440, 0, 1920, 1080));
    EXPECT_FALSE(d.getScreenForDisplay(99));
    const QSize toast(200, 44);
    EXPECT_EQ(AppDelegate::toastOrigin(QRect(0, 0, 1440, 900), toast), QPoint(620, 636));
    EXPECT_EQ(AppDelegate::toastOrigin(QRect(1440, 0, 1920, 1080), toast), QPoint(2300, 816));

    d.appState()->selectedDisplay = 3;
    NotificationManager::shared().showSuccessNotification("On the right");
    ToastWindow* toast3 = d.toastWindow();
    ASSERT_TRUE(toast3);
    EXPECT_EQ(toast3->pos(), AppDelegate::toastOrigin(QRect(1440, 0, 1920, 1080), toast3->size()));

    // The selected display is gone: the primary screen.
    d.appState()->selectedDisplay = 99;
    NotificationManager::shared().showSuccessNotification("On the primary screen");
    ToastWindow* fallback = d.toastWindow();
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->pos(), AppDelegate::toastOrigin(QGuiApplication::primaryScreen()->geometry(), fallback->size()));
}

TEST(Toasts, TheCapsuleFitsItsTextAndTakesNoInput) {
    qtApplication();
    ToastView shortView("OK", NotificationManager::errorBackgroundColor, NotificationManager::errorTextColor);
    ToastView longView("Die Einstellungen wurden erfolgreich exportiert", NotificationManager::errorBackgroundColor,
                       NotificationManager::errorTextColor);
    EXPECT_GT(longView.sizeHint().width(), shortView.sizeHint().width() + 200);
    EXPECT_EQ(longView.sizeHint().height(), shortView.sizeHint().height());
    // Red on dark red: the fill inside, the outline and the dot in the text colour.
    const QImage picture = shortView.grab().toImage();
    const QColor fill = picture.pixelColor(picture.width() - 22, picture.height() / 2);
    EXPECT_EQ(fill, toQColor(NotificationManager::errorBackgroundColor));
    const QColor dot = picture.pixelColor(25, picture.height() / 2);
    EXPECT_EQ(dot, toQColor(NotificationManager::errorTextColor));

    ToastWindow window("OK", NotificationManager::successBackgroundColor, NotificationManager::successTextColor);
    EXPECT_TRUE(window.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(window.windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(window.windowFlags() & Qt::X11BypassWindowManagerHint);
    EXPECT_EQ(window.size(), window.view().sizeHint());
}

TEST(EditingKeys, OnlyCommandAloneEditsTheFocusedTextFieldOfTheActiveWindow) {
    qtApplication();
    QWidget window;
    auto* field = new QLineEdit(&window);
    auto* other = new QPushButton(&window);
    other->setGeometry(0, 40, 50, 30);
    Cancellable filter = EditingShortcuts::install(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool handled;
    };
    const Case cases[] = {
        {"Command+A", Qt::Key_A, Qt::ControlModifier, true},
        {"Command+C", Qt::Key_C, Qt::ControlModifier, true},
        {"Command+X", Qt::Key_X, Qt::ControlModifier, true},
        {"Command+V", Qt::Key_V, Qt::ControlModifier, true},
        {"Command+Z", Qt::Key_Z, Qt::ControlModifier, true},
        {"Command+Shift+Z", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, false},
        {"Command+Option+C", Qt::Key_C, Qt::ControlModifier | Qt::AltModifier, false},
        {"Command+keypad", Qt::Key_C, Qt::ControlModifier | Qt::KeypadModifier, false},
        {"Command+B", Qt::Key_B, Qt::ControlModifier, false},
        {"C alone", Qt::Key_C, Qt::NoModifier, false},
    };
    field->setFocus();
    const LiveKeymap keymap(nullptr); // these presses carry Qt's key only
    for (const Case& c : cases) {
        QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
        EXPECT_EQ(EditingShortcuts::handle(&window, event, keymap), c.handled) << c.name;
    }

    // What the handled keys do, typed.
    field->setText("hello");
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(field->selectedText(), "hello");
    QTest::keyClick(field, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "hello");
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->text(), "hellohello");
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->text(), "hello");

    // No text field focused, or the window not active: the keys go on unchanged.
    other->setFocus();
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    EXPECT_FALSE(EditingShortcuts::handle(&window, copy, keymap));
    field->setFocus();
    QWidget elsewhere;
    elsewhere.show();
    QApplication::setActiveWindow(&elsewhere);
    EXPECT_FALSE(EditingShortcuts::handle(&window, copy, keymap));
}
