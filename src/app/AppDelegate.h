#pragma once
// The application delegate: everything the tray application owns for its whole run. It builds the
// one AppState when the event loop starts, then either opens the first-run introduction or builds
// the "menu bar" at once: the tray icon, the popup with its outside-click monitor and editing keys,
// the toasts and the hotkeys. Every way of quitting (Quit, the introduction closed early, SIGTERM,
// SIGINT, SIGHUP, the desktop's logout) passes through applicationWillTerminate once. Main thread.
#include "models/Color.h"
#include "platform/display/DisplayList.h"
#include "platform/foundation/Cancellable.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/system/SingleInstance.h"

#include "state/AppState.h"

#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMenu;
class QObject;
class QSystemTrayIcon;
class QWidget;

namespace orvessa {

class AppSessionActions;
class AutoUpdateManager;
class DefaultsStore;
class DesktopWindows;
class DisplayIDIndicator;
class EscapeKey;
class FileDialogs;
class InputMonitor;
class LocalizationManager;
class NotificationManager;
class PopupWindow;
class QtTranslations;
class SessionParts;
class SettingsReactions;
class ShellParts;
class ToastWindow;
class WindowManager;
struct RawButtonPress;
class SessionActions;

// What the delegate builds the application from. Empty fields take the application's own.
struct AppDelegateEnvironment {
    DefaultsStore* store = nullptr;          // DefaultsStore::shared()
    NotificationCenter* center = nullptr;    // NotificationCenter::defaultCenter()
    DisplayList* displays = nullptr;         // this X server's monitors, opened at launch
    AppStateServices services;               // the state's; its session parts are reached at quit
    // Makes the one state (tests give their own); by default over the fields above.
    std::function<std::unique_ptr<AppState>()> makeAppState;
    ShellParts* shellParts = nullptr;        // AppShellParts over `center`
    NotificationManager* notifications = nullptr; // NotificationManager::shared()
    WindowManager* windowManager = nullptr;  // WindowManager::shared()
    InputMonitor* inputMonitor = nullptr;    // InputMonitor::shared() on X11; none elsewhere
    std::function<bool()> isSystemTrayAvailable; // QSystemTrayIcon's answer
    std::function<void()> terminate;             // ends the event loop (endEventLoop)
    // The popup's content; by default the popup's own view over the delegate's session actions.
    std::function<QWidget*(AppState&)> makeMenuBarView;
    FileDialogs* fileDialogs = nullptr;          // FileDialogs::shared(): the settings file's dialogs
    AutoUpdateManager* updateManager = nullptr; // AutoUpdateManager::shared()
    // When the program started: the check for a tray counts from there.
    Clock::time_point startedAt = Clock::now();
};

class AppDelegate {
public:
    // The one delegate while it exists (other windows reach the popup through it).
    static AppDelegate* shared();

    // Registers for the application's quit and the desktop's logout, and queues
    // applicationDidFinishLaunching on the main queue: it runs once the event loop does.
    explicit AppDelegate(AppDelegateEnvironment environment = {});
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    void applicationDidFinishLaunching();
    // The orderly shut-down; runs once, whatever asks for it.
    void applicationWillTerminate();

    void onIntroductionCompleted();
    void initializeMenuBar();
    void createMenuWindow();
    void updateMenuWindowHeight();
    void setupKeyboardShortcuts(QWidget* window);

    void toggleMenuWindow();
    void showMenuWindow();
    void hideMenuWindow();
    void showIntroductionWindow();
    // The one settings window of the run: built on the first request, brought to the front after.
    void showSettingsWindow();
    // The window-close callback of the introduction window.
    void windowWillClose(QWidget* window);

    // Toasts.
    void setupToastObserver();
    void showToast(const std::string& message, Color backgroundColor, Color textColor);
    void hideToast();
    // The screen frame (Qt's global coordinates) of a display: its QScreen by RandR monitor name,
    // else its root rectangle; nothing when the display is gone.
    std::optional<QRect> getScreenForDisplay(DisplayID display) const;
    // Centred on the screen, its bottom 220 above the screen's bottom edge.
    static QPoint toastOrigin(const QRect& screen, const QSize& toast);

    // A second start of the program asked to be shown: the popup, or the introduction while it is
    // pending.
    void handleShowRequest();
    // A request on the instance socket: shows as above, or exports or imports the settings file
    // and replies as soon as that is done; a success shows its toast, a failure only goes back to
    // the asker (no alert).
    void handleInstanceRequest(const SingleInstance::Request& request, SingleInstance::Reply reply);
    // What the outside-click monitor does with a press anywhere.
    void handleOutsideClick(const RawButtonPress& press);

    // What the delegate holds (none until made).
    AppState* appState() const { return appState_.get(); }
    QSystemTrayIcon* statusItem() const { return statusItem_.get(); }
    PopupWindow* menuWindow() const { return menuWindow_.get(); }
    ToastWindow* toastWindow() const;
    QWidget* introductionWindow() const;
    bool isEventMonitorRunning() const { return eventMonitor_.isActive(); }
    bool hasTerminated() const { return terminated_; }
    // What the popup and the settings reactions act through, and the display badge (made with the
    // state, kept for the run).
    SessionActions* sessionActions() const;
    DisplayIDIndicator* displayIDIndicator() const { return displayIDIndicator_.get(); }

    static constexpr const char* kIntroductionCompleted = "IntroductionCompleted";
    // Seconds after the start; without a tray the popup opens then.
    static constexpr double kTrayCheckDelay = 5.0;

private:
    class WindowCloseWatcher;

    void startEventMonitor();
    void stopEventMonitor();
    // The interface language's texts: the state's manager, else the application's.
    LocalizationManager& localization() const;
    // The tray menu's titles in the current language.
    void relabelStatusMenu();
    void checkForTray();
    // Our shown top-level windows as the root window's children (for the outside-click rule).
    bool isOwnRootChild(std::uint32_t window) const;
    // Runs `block` later on the main queue unless the delegate is gone by then.
    void after(double seconds, std::function<void()> block);
    void async(std::function<void()> block);

    AppDelegateEnvironment env_;
    std::unique_ptr<QObject> context_;
    std::unique_ptr<DisplayList> ownDisplays_;
    std::unique_ptr<DesktopWindows> desktop_;
    std::unique_ptr<SessionParts> ownParts_;
    std::unique_ptr<ShellParts> ownShellParts_;
    std::unique_ptr<QtTranslations> qtTranslations_;

    // The Part's fields.
    std::unique_ptr<QSystemTrayIcon> statusItem_;
    std::unique_ptr<QMenu> statusMenu_;
    std::unique_ptr<PopupWindow> menuWindow_;
    std::unique_ptr<AppState> appState_;
    std::unique_ptr<DisplayIDIndicator> displayIDIndicator_;
    std::unique_ptr<AppSessionActions> sessionActions_;
    std::unique_ptr<SettingsReactions> settingsReactions_;
    QPointer<ToastWindow> toastWindow_;
    bool eventMonitorCreated_ = false;
    Cancellable eventMonitor_;
    std::vector<Cancellable> cancellables_;
    QPointer<QWidget> introductionWindow_;
    bool introductionWindowClosedIntentionally_ = false;
    Cancellable keyboardShortcutMonitor_;
    std::unique_ptr<EscapeKey> escapeKey_; // while the popup is shown

    ObserverToken introductionObserver_;
    std::unique_ptr<WindowCloseWatcher> closeWatcher_;
    // Every toast window not yet faded out and destroyed.
    std::vector<QPointer<ToastWindow>> toastWindows_;
    std::optional<Clock::time_point> hiddenByOutsideClick_;
    bool terminated_ = false;
    bool trayChecked_ = false;
    bool popupOpensAfterIntroduction_ = false; // the introduction was completed in this run
    std::uint64_t updatePanelChanges_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace orvessa
