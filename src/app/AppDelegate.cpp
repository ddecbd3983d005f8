// The delegate's launch, the introduction, the menu bar and the shut-down.
#include "AppDelegate.h"
#include "AppSessionActions.h"

#include "AppSessionParts.h"
#include "AppShellParts.h"
#include "AppWindows.h"
#include "Application.h"
#include "state/SessionParts.h"
#include "ShellParts.h"

#include "controllers/SettingsReactions.h"
#include "models/Localization.h"
#include "platform/display/X11DisplayList.h"
#include "platform/foundation/DefaultsStore.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Scheduler.h"
#include "platform/input/EscapeKey.h"
#include "platform/input/InputMonitor.h"
#include "platform/system/PermissionProbe.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/IconCache.h"
#include "platform/ui/QtTranslations.h"
#include "platform/ui/SymbolPainter.h"
#include "platform/windows/AppIdentity.h"
#include "platform/windows/XEventHub.h"
#include "services/apps/AppScanner.h"
#include "services/appearance/AccentColorManager.h"
#include "services/camera/VirtualCameraManager.h"
#include "services/capture/PartialScreenCaptureController.h"
#include "services/notifications/NotificationManager.h"
#include "services/permissions/PermissionManager.h"
#include "services/updates/AutoUpdateManager.h"
#include "services/windows/WindowManager.h"
#include "state_services/settings/SettingsManager.h"
#include "ui/settings/AppsSelector.h"
#include "ui/windows/DisplayIDIndicator.h"
#include "ui/windows/OverrideRedirectWindow.h"
#include "ui/windows/PipWindow.h"
#include "ui/windows/PopupWindow.h"
#include "ui/windows/ToastWindow.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QSessionManager>
#include <QSystemTrayIcon>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace orvessa {
namespace {

AppDelegate* sharedDelegate = nullptr;

QIcon statusIconImage() { return QIcon(SymbolPainter::applicationIcon(64)); }

} // namespace

// Tells the delegate when the introduction window closes, whoever closes it.
class AppDelegate::WindowCloseWatcher final : public QObject {
public:
    explicit WindowCloseWatcher(AppDelegate& delegate) : delegate_(delegate) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close && watched->isWidgetType()) delegate_.windowWillClose(static_cast<QWidget*>(watched));
        return false;
    }

private:
    AppDelegate& delegate_;
};

void ShellParts::toggleAutoFollowActiveWindow(AppState& state) { state.toggleAutoFollowActiveWindow(); }

AppDelegate* AppDelegate::shared() { return sharedDelegate; }

AppDelegate::AppDelegate(AppDelegateEnvironment environment)
    : env_(std::move(environment)), context_(std::make_unique<QObject>()) {
    if (!env_.store) env_.store = &DefaultsStore::shared();
    if (!env_.center) env_.center = &NotificationCenter::defaultCenter();
    if (!env_.notifications) env_.notifications = &NotificationManager::shared();
    if (!env_.windowManager) env_.windowManager = &WindowManager::shared();
    if (!env_.updateManager) env_.updateManager = &AutoUpdateManager::shared();
    if (!env_.shellParts) {
        ownShellParts_ = std::make_unique<AppShellParts>(*env_.center, *env_.updateManager);
        env_.shellParts = ownShellParts_.get();
    }
    if (!env_.isSystemTrayAvailable) env_.isSystemTrayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    if (!env_.terminate) env_.terminate = [] { endEventLoop(); };
    if (!env_.fileDialogs) env_.fileDialogs = &FileDialogs::shared();
    sharedDelegate = this;

    if (auto* application = QCoreApplication::instance()) {
        QObject::connect(application, &QCoreApplication::aboutToQuit, context_.get(), [this] { applicationWillTerminate(); });
        // Logging out ends the program the same way, whatever window is open.
        if (auto* gui = qobject_cast<QGuiApplication*>(application))
            QObject::connect(gui, &QGuiApplication::commitDataRequest, context_.get(),
                             [](QSessionManager&) { endEventLoop(); });
    }
    async([this] { applicationDidFinishLaunching(); });
}

AppDelegate::~AppDelegate() {
    *alive_ = false;
    context_.reset();
    cancellables_.clear();
    eventMonitor_.cancel();
    keyboardShortcutMonitor_.cancel();
    for (auto& toast : toastWindows_) delete toast.data();
    if (introductionWindow_) introductionWindow_->removeEventFilter(closeWatcher_.get());
    menuWindow_.reset();
    statusItem_.reset();
    statusMenu_.reset();
    settingsReactions_.reset();
    sessionActions_.reset();
    appState_.reset();
    displayIDIndicator_.reset();
    if (sharedDelegate == this) sharedDelegate = nullptr;
}

void AppDelegate::after(double seconds, std::function<void()> block) {
    MainQueue::after(seconds, [alive = std::weak_ptr<bool>(alive_), block = std::move(block)] {
        if (auto living = alive.lock(); living && *living) block();
    });
}

void AppDelegate::async(std::function<void()> block) {
    MainQueue::async([alive = std::weak_ptr<bool>(alive_), block = std::move(block)] {
        if (auto living = alive.lock(); living && *living) block();
    });
}

void AppDelegate::applicationDidFinishLaunching() {
    if (appState_ || terminated_) return;
    if (!env_.displays) {
        std::string error;
        ownDisplays_ = X11DisplayList::open(&error);
        if (!ownDisplays_) {
            std::fprintf(stderr, "orvessa: %s\n", error.c_str());
            QCoreApplication::exit(1);
            return;
        }
        env_.displays = ownDisplays_.get();
    }
    // Its first checks run before anything asks whether windows may be tracked.
    if (!env_.services.permissions) env_.services.permissions = &PermissionManager::shared();
    if (isWaylandSession())
        defaultLog().error("Orvessa needs an X11 session: under Wayland the screen cannot be captured and other windows "
                           "cannot be followed; log out and choose an X11 (Xorg) session");
    // The desktop's window events: our windows stay above those the window manager raises, and the
    // window tracker and observer follow the windows.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        std::string error;
        desktop_ = XEventHub::create(*env_.displays, AppIdentity::shared(), &error);
        if (desktop_) WindowLevels::followDesktop(*desktop_);
        else std::fprintf(stderr, "orvessa: windows cannot be tracked: %s\n", error.c_str());
    }
    if (!env_.services.desktop) env_.services.desktop = desktop_.get();
    if (!env_.services.makeCaptureController)
        env_.services.makeCaptureController = [](DisplayList& displays) {
            auto controller = PartialScreenCaptureController::create(displays);
            controller->setPipWindowFactory(PipWindow::factory(displays));
            return controller;
        };
    if (!env_.services.parts) {
        ownParts_ = desktop_ ? std::make_unique<AppSessionParts>(*desktop_, *env_.displays)
                             : std::make_unique<FrameOverlayParts>(*env_.displays);
        env_.services.parts = ownParts_.get();
    }
    VirtualCameraManager& camera =
        env_.services.cameraManager ? *env_.services.cameraManager : VirtualCameraManager::shared();
    env_.services.cameraManager = &camera;
    appState_ = env_.makeAppState ? env_.makeAppState()
                                  : std::make_unique<AppState>(*env_.store, *env_.displays, *env_.center, env_.services);

    // Qt's own dialogs follow the interface language, which the state's start-up has set.
    qtTranslations_ = std::make_unique<QtTranslations>();
    localization().currentLanguagePublisher().sink([this](const SupportedLanguage& language) {
        qtTranslations_->setLanguage(rawValue(language));
    }).store(cancellables_);

    if (appState_->virtualCameraEnabled.get()) camera.install(); // submits unless a request is pending
    displayIDIndicator_ = std::make_unique<DisplayIDIndicator>();
    sessionActions_ = std::make_unique<AppSessionActions>(AppSessionActions::Environment{
        *appState_, *env_.services.permissions, *env_.services.parts, *env_.shellParts, *displayIDIndicator_,
        [this] { hideMenuWindow(); },
        [this] { showSettingsWindow(); },
        [this](DisplayID display) { return getScreenForDisplay(display); }, [this] { env_.terminate(); },
        env_.updateManager});
    // The settings react from here on: loading them above reacted to nothing.
    settingsReactions_ = std::make_unique<SettingsReactions>(*appState_, *sessionActions_, *env_.store);

    if (env_.store->boolForKey(kIntroductionCompleted)) {
        initializeMenuBar();
    } else {
        after(0.5, [this] { showIntroductionWindow(); });
        introductionObserver_ =
            env_.center->addObserver(kIntroductionCompleted, nullptr, [this](const Notification&) { onIntroductionCompleted(); });
    }
}

void AppDelegate::showIntroductionWindow() {
    if (!appState_ || terminated_) return;
    env_.windowManager->showWindow("introduction", [this] {
        const IntroductionWindowServices services{*env_.store, *env_.center, *env_.services.permissions,
                                                  *env_.services.cameraManager, *env_.windowManager, env_.isSystemTrayAvailable};
        QWidget* window = createIntroductionWindow(*appState_, services, [this] {
            introductionWindowClosedIntentionally_ = true;
            env_.windowManager->closeWindow("introduction");
        });
        if (!closeWatcher_) closeWatcher_ = std::make_unique<WindowCloseWatcher>(*this);
        window->installEventFilter(closeWatcher_.get());
        introductionWindow_ = window;
        return window;
    });
}

void AppDelegate::showSettingsWindow() {
    if (!appState_ || terminated_) return;
    env_.windowManager->showWindow("settings", [this] {
        LocalizationManager& localization =
            env_.services.localization ? *env_.services.localization : LocalizationManager::shared();
        SettingsServices services{appState_->theme(), AccentColorManager::shared(), localization,
                                  *env_.services.cameraManager, *env_.updateManager,
                                  SettingsManager::shared(), *env_.fileDialogs,
                                  appState_->alertPresenter()};
        const AppSelectorServices selectors{*sessionActions_, appState_->theme(), AccentColorManager::shared(),
                                            AppScanner::shared(), IconCache::shared()};
        services.blurredAppsSelector = [selectors](AppState& state, const AvailableApps& preloaded) {
            return new BlurredAppsSelector(state, preloaded, selectors);
        };
        services.excludedAppsSelector = [selectors](AppState& state, const AvailableApps& preloaded) {
            return new ExcludedAppsSelector(state, preloaded, selectors);
        };
        // A key without a registration is held by another program; without a manager, nothing says so.
        services.isHotkeyRegistered = [parts = env_.shellParts](const std::string& id) {
            return parts->isHotkeyRegistered(id).value_or(true);
        };
        return createSettingsWindow(*appState_, std::move(services));
    });
}

void AppDelegate::onIntroductionCompleted() {
    async([this] {
        popupOpensAfterIntroduction_ = true;
        initializeMenuBar();
        after(0.3, [this] { toggleMenuWindow(); });
    });
    introductionObserver_.remove();
}

void AppDelegate::windowWillClose(QWidget* window) {
    // The shut-down itself closes it too.
    if (!window || window != introductionWindow_ || introductionWindowClosedIntentionally_ || terminated_) return;
    env_.terminate();
}

void AppDelegate::initializeMenuBar() {
    if (statusItem_ || !appState_) return;
    statusItem_ = std::make_unique<QSystemTrayIcon>(statusIconImage());
    statusItem_->setToolTip(QStringLiteral("Screen Mirror"));
    // For trays that only show a menu; its titles follow the language as every other text does.
    statusMenu_ = std::make_unique<QMenu>();
    QObject::connect(statusMenu_->addAction(QString()), &QAction::triggered, context_.get(), [this] { showMenuWindow(); });
    QObject::connect(statusMenu_->addAction(QString()), &QAction::triggered, context_.get(), [this] { env_.terminate(); });
    relabelStatusMenu();
    // The new language is read once the manager holds it.
    localization().currentLanguagePublisher().sink([this](const SupportedLanguage&) { async([this] { relabelStatusMenu(); }); })
        .store(cancellables_);
    statusItem_->setContextMenu(statusMenu_.get());
    QObject::connect(statusItem_.get(), &QSystemTrayIcon::activated, context_.get(),
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         // The second click of a double click comes as one: every click toggles.
                         if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick) return;
                         // The press that reached the tray also reached the outside-click monitor
                         // of an open popup: it was a click on the icon, which closes the popup.
                         const bool justHidden = hiddenByOutsideClick_ && Clock::now() - *hiddenByOutsideClick_ < seconds(0.3);
                         hiddenByOutsideClick_.reset();
                         if (!justHidden) toggleMenuWindow();
                     });
    statusItem_->show();

    env_.shellParts->createHotkeyManager(*appState_);
    setupToastObserver();
    env_.shellParts->showReleaseNotesIfNeeded(*appState_);
    env_.shellParts->startPeriodicChecks();
    createMenuWindow();

    for (Published<bool>* section : {&appState_->isDisplaysSectionExpanded, &appState_->isRatiosSectionExpanded,
                                     &appState_->isDimensionsSectionExpanded, &appState_->isOptionsSectionExpanded}) {
        section->publisher().debounce(0.25, Scheduler::main()).sink([this](const bool&) { updateMenuWindowHeight(); }).store(cancellables_);
    }
    // The update panel comes, goes and changes its texts at the end of the popup's column; the
    // popup's content takes the change in first, on the main queue, then the height follows.
    // Only the latest change refits, after the refresh that change asked for.
    env_.updateManager->objectWillChange.sink([this] {
        const std::uint64_t change = ++updatePanelChanges_;
        async([this, change] {
            async([this, change] {
                if (change == updatePanelChanges_) updateMenuWindowHeight();
            });
        });
    }).store(cancellables_);
    eventMonitorCreated_ = true;

    // Starting up takes a few seconds of its own; the wait counts from the start.
    const double sinceStart = std::chrono::duration<double>(Clock::now() - env_.startedAt).count();
    after(std::max(0.0, kTrayCheckDelay - sinceStart), [this] { checkForTray(); });
}

SessionActions* AppDelegate::sessionActions() const { return sessionActions_.get(); }

LocalizationManager& AppDelegate::localization() const {
    return env_.services.localization ? *env_.services.localization : LocalizationManager::shared();
}

void AppDelegate::relabelStatusMenu() {
    if (!statusMenu_) return;
    const QList<QAction*> actions = statusMenu_->actions();
    actions.at(0)->setText(QString::fromStdString(localization().localizedString("open_menu", "Open Menu")));
    actions.at(1)->setText(QString::fromStdString(localization().localizedString("quit_orvessa", "Quit Orvessa")));
}

void AppDelegate::checkForTray() {
    if (trayChecked_ || terminated_) return;
    trayChecked_ = true;
    if (env_.isSystemTrayAvailable()) return;
    defaultLog().notice("no system tray is available: the menu opens now; open it again with the \"Open Menu\" hotkey "
                        "or by starting orvessa a second time");
    // After the introduction the popup's own toggle opens it: opened here as well, before that
    // toggle, it would be closed by it again.
    if (!popupOpensAfterIntroduction_) showMenuWindow();
}

void AppDelegate::handleShowRequest() {
    if (terminated_ || !appState_) return;
    if (menuWindow_) showMenuWindow();
    else showIntroductionWindow();
}

void AppDelegate::handleInstanceRequest(const SingleInstance::Request& request, SingleInstance::Reply reply) {
    if (request.name == SingleInstance::kShowPopup) {
        reply.succeed();
        handleShowRequest();
        return;
    }
    if (terminated_) {
        reply.fail("Orvessa is quitting");
        return;
    }
    if (!appState_) {
        // The launch, queued when the delegate was made, has not run yet: once more after it.
        async([this, request, reply] {
            if (appState_) handleInstanceRequest(request, reply);
            else reply.fail("Orvessa is still starting");
        });
        return;
    }
    auto answer = [reply](const std::optional<std::string>& failure) {
        if (failure) reply.fail(*failure);
        else reply.succeed();
    };
    // The asking script hears of a failure; the desktop gets no dialog for it.
    constexpr auto report = SettingsManager::FailureReport::callerOnly;
    if (request.name == SingleInstance::kExportSettings)
        SettingsManager::shared().exportSettings(*appState_, request.path, answer, report);
    else if (request.name == SingleInstance::kImportSettings)
        SettingsManager::shared().importSettings(*appState_, request.path, answer, report);
}

void AppDelegate::applicationWillTerminate() {
    if (terminated_) return;
    terminated_ = true;
    if (appState_) {
        if (appState_->isMirroring.get()) appState_->stopCapture();
        if (appState_->autoFollowActiveWindow.get()) env_.shellParts->toggleAutoFollowActiveWindow(*appState_);
        appState_->removeFrameOverlay();
    }
    if (env_.services.parts) env_.services.parts->stopTracking();
    stopEventMonitor();
    keyboardShortcutMonitor_.cancel();
    env_.shellParts->stopPeriodicChecks();
    env_.windowManager->closeAllWindows();
    if (appState_) appState_->saveSettingsImmediately();
    cancellables_.clear();
}

} // namespace orvessa
