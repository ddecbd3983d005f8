// The popup in the running application on the test X server: the delegate with the real display
// list and capture. Start is clicked with xdotool where the button is; the run shows the pattern
// in the preview while the popup stays open and the clock counts; a width typed into the focused
// field resizes the frame and moves the capture; Stop ends the run. The display badge sits at the
// top-right of the monitor it names. Escape closes the popup, wherever the keyboard focus is. The
// editing keys of its fields work on a Russian layout.
#include "AppX11Parts.h"

#include "app/AppDelegate.h"
#include "platform/camera_system/CameraInstaller.h"
#include "platform/display/X11DisplayList.h"
#include "platform/display/XConnection.h"
#include "platform/foundation/DefaultsStore.h"
#include "platform/foundation/QtScheduler.h"
#include "platform/ui/X11Windows.h"
#include "services/camera/VirtualCameraManager.h"
#include "services/capture/OffscreenWindow.h"
#include "services/capture/PartialScreenCaptureController.h"
#include "services/notifications/NotificationManager.h"
#include "services/windows/WindowManager.h"
#include "state/AlertPresenter.h"
#include "state/SessionParts.h"
#include "support/FakeCameraSystem.h"
#include "support/FakeCommandRunner.h"
#include "support/Process.h"
#include "support/QtApplication.h"
#include "support/ScopedLayout.h"
#include "support/TempDir.h"
#include "support/XClient.h"
#include "support/XReadBack.h"
#include "support/XServer.h"
#include "ui/components/PaintedButton.h"
#include "ui/views/MenuBarViewParts.h"
#include "ui/windows/DisplayIDIndicator.h"
#include "ui/windows/PopupWindow.h"

#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace orvessa;
using namespace orvessa::test;
using namespace std::chrono_literals;

namespace {

class PopupX11 : public testing::Test {
protected:
    void SetUp() override {
        NotificationManager::shared().showToast = false;
        store = std::make_unique<DefaultsStore>(dir / "defaults.json");
        store->setBool(AppDelegate::kIntroductionCompleted, true);
        store->setInteger("lastRunBuildNumber", 18);
        camera.status = VirtualCameraManager::Status::active();
    }
    void TearDown() override {
        if (delegate) stopAndAwaitCapture(delegate->appState(), [&] { delegate->applicationWillTerminate(); }); // a run still going stops
        delegate.reset();
        windows.closeAllWindows();
        displays.reset();
    }

    AppDelegate& start() {
        std::string error;
        if (!displays) displays = X11DisplayList::open(&error);
        EXPECT_TRUE(displays) << error;
        AppDelegateEnvironment env;
        env.store = store.get();
        env.center = &center;
        env.displays = displays.get();
        env.services.alerts = &alerts;
        env.services.parts = &frame;
        env.services.cameraManager = &camera;
        env.windowManager = &windows;
        env.isSystemTrayAvailable = [] { return false; };
        env.terminate = [this] { terminated = true; };
        delegate = std::make_unique<AppDelegate>(std::move(env));
        processEventsUntil([this] { return delegate->appState() && delegate->menuWindow(); });
        return *delegate;
    }

    template <class T>
    T* find(const char* name) {
        return dynamic_cast<T*>(delegate->menuWindow()->findChild<QWidget*>(QString::fromLatin1(name)));
    }

    // Whether the widget is on screen inside the popup's visible list.
    bool onScreen(QWidget* widget) {
        auto* view = delegate->menuWindow()->findChild<QScrollArea*>();
        const QRect shown(widget->mapTo(view->viewport(), QPoint(0, 0)), widget->size());
        return widget->isVisible() && view->viewport()->rect().contains(shown);
    }

    QApplication& application = qtApplication();
    QtScheduler scheduler; // first in, last out: everything below may post to it
    TempDir dir;
    std::unique_ptr<DefaultsStore> store;
    NotificationCenter center;
    std::unique_ptr<X11DisplayList> displays;
    NoAlerts alerts;
    StateFrame frame;
    WindowManager windows;
    bool terminated = false;
    // The camera manager over a stand-in camera system: a systemd user manager, polkit and the
    // camera device cannot be used by tests.
    FakeCameraSystem cameraSystem;
    NotificationCenter cameraCenter;
    VirtualCameraManager camera{std::make_unique<CameraInstaller>(cameraSystem.paths(),
                                                                  std::make_unique<FakeCommandRunner>(),
                                                                  [](std::function<void()> probe) { probe(); }),
                                cameraCenter, [] {}};
    std::unique_ptr<AppDelegate> delegate;
};

} // namespace

TEST_F(PopupX11, StartTheRunTypeAWidthAndStopItFromThePopup) {
    auto x = XConnection::open(nullptr);
    ASSERT_TRUE(x);
    XClient source({100, 100, 480, 270, 0x000000, "pattern", "OrvessaTestPattern"});
    source.showPattern();
    const PixelRect area = clientArea(x->get(), x->root(), source.window());
    const auto expected = grab(x->get(), x->root(), area);
    ASSERT_TRUE(expected);

    AppDelegate& d = start();
    AppState& s = *d.appState();
    s.isOptionsSectionExpanded = false; // the start button without scrolling
    s.selectedAspectRatio = *AspectRatio::preset("16:9");
    s.frameRect = RectL(area.x, 1080 - area.y - area.height, area.width, area.height);
    d.showMenuWindow();
    PopupWindow& popup = *d.menuWindow();
    auto* startStop = find<PaintedButton>("start_stop");
    ASSERT_TRUE(startStop);
    ASSERT_TRUE(processEventsUntil([&] { return popup.isVisible() && onScreen(startStop); }));
    processEventsUntil([] { return false; }, 200ms); // mapped and placed

    click(startStop);
    ASSERT_TRUE(processEventsUntil([&] { return s.isMirroring.get(); })) << "the click did not start the run";
    EXPECT_TRUE(processEventsUntil([&] { return startStop->label() == "Stop Screen Mirror"; }));
    EXPECT_TRUE(popup.isVisible()) << "the popup closed";
    auto* clock = find<QLabel>("session_clock");
    ASSERT_TRUE(clock);
    EXPECT_TRUE(processEventsUntil([&] { return clock->isVisible() && clock->text().startsWith("00:00:0") && clock->text() != "00:00:00"; }))
        << clock->text().toStdString();

    ASSERT_TRUE(s.captureController && s.captureController->previewWindow());
    const auto preview = static_cast<std::uint32_t>(s.captureController->previewWindow()->winId());
    double quality = 0;
    EXPECT_TRUE(processEventsUntil([&] {
        return (quality = shownPsnr(x->get(), preview, *expected, area.width, area.height)) > 35;
    })) << "PSNR " << quality;

    // A width typed into the field, with Return: the frame and the capture follow at once.
    auto* width = find<MenuBarView::DimensionInputField>("width_field");
    ASSERT_TRUE(width && onScreen(width));
    click(width);
    ASSERT_TRUE(processEventsUntil([&] { return width->hasFocus(); })) << "the field did not take the focus";
    run({"xdotool", "key", "ctrl+a"});
    run({"xdotool", "type", "--delay", "20", "320"});
    run({"xdotool", "key", "Return"});
    EXPECT_TRUE(processEventsUntil([&] { return s.frameRect.get() && s.frameRect.get()->width == 320; }))
        << width->text().toStdString();
    EXPECT_EQ(s.frameRect.get()->height, 180);
    ASSERT_TRUE(s.captureController);
    EXPECT_EQ(s.captureController->captureRect(), *s.frameRect.get());
    EXPECT_TRUE(popup.isVisible());

    click(startStop);
    EXPECT_TRUE(processEventsUntil([&] { return !s.isMirroring.get() && !s.captureController; }));
    EXPECT_TRUE(processEventsUntil([&] { return startStop->label() == "Start Screen Mirror"; }));
    EXPECT_FALSE(terminated);
}

TEST_F(PopupX11, TheBadgeOfTheRightMonitorSitsAtItsTopRight) {
    ASSERT_EQ(xrandr({"--setmonitor", "LEFT", "1920/508x1080/286+0+0", "screen"}), 0);
    ASSERT_EQ(xrandr({"--setmonitor", "RIGHT", "1920/508x1080/286+1920+0", "none"}), 0);
    struct Monitors {
        ~Monitors() {
            xrandr({"--delmonitor", "RIGHT"});
            xrandr({"--delmonitor", "LEFT"});
        }
    } monitors;
    std::string error;
    displays = X11DisplayList::open(&error);
    ASSERT_TRUE(displays) << error;
    const auto snapshot = displays->snapshot();
    if (snapshot.displays.size() != 2 || snapshot.displays[1].name != "RIGHT")
        GTEST_SKIP() << "xrandr --setmonitor gave other monitors here; the fake display list covers the placement";

    AppDelegate& d = start();
    d.showMenuWindow();
    PopupWindow& popup = *d.menuWindow();
    ASSERT_TRUE(processEventsUntil([&] { return popup.isVisible(); }));
    processEventsUntil([] { return false; }, 200ms);
    const QString label = QStringLiteral("Display %1").arg(snapshot.displays[1].id);
    PaintedButton* right = nullptr;
    for (QWidget* widget : popup.findChildren<QWidget*>(QStringLiteral("display_button")))
        if (auto* button = dynamic_cast<PaintedButton*>(widget); button && button->label() == label) right = button;
    ASSERT_TRUE(right) << label.toStdString();
    ASSERT_TRUE(onScreen(right));
    // Another program's mapped override-redirect window at the bottom of the stack, as desktops
    // keep helper windows: it must not pull the badge under the popup.
    auto x = XConnection::open(nullptr);
    ASSERT_TRUE(x);
    const xcb_window_t helper = xcb_generate_id(x->get());
    const std::uint32_t overrideRedirect = 1;
    xcb_create_window(x->get(), XCB_COPY_FROM_PARENT, helper, x->root(), 0, 1079, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
    xcb_map_window(x->get(), helper);
    const std::uint32_t bottom = XCB_STACK_MODE_BELOW;
    xcb_configure_window(x->get(), helper, XCB_CONFIG_WINDOW_STACK_MODE, &bottom);
    std::free(xcb_get_input_focus_reply(x->get(), xcb_get_input_focus(x->get()), nullptr)); // done
    click(right);
    // The badge goes 3 s after it came, and a busy machine can take longer than that between two
    // turns of the event loop: it is looked at in the turn that chose the display and showed it.
    const auto place = [&](xcb_window_t window) { return stackingPlace(x->get(), x->root(), window); };
    bool shown = false;
    QRect geometry;
    int badgePlace = -1, popupPlace = -1;
    ASSERT_TRUE(processEventsUntil([&] {
        if (d.appState()->selectedDisplay.get() != snapshot.displays[1].id) return false;
        QWidget* badge = d.displayIDIndicator()->window();
        shown = badge && badge->isVisible();
        if (!shown) return true;
        geometry = badge->frameGeometry();
        // What the program asked of the X server is done before the stacking is read.
        std::free(xcb_get_input_focus_reply(x11::connection(), xcb_get_input_focus(x11::connection()), nullptr));
        badgePlace = place(x11::rootChildOf(badge));
        popupPlace = place(x11::rootChildOf(&popup));
        return true;
    }));
    ASSERT_TRUE(shown) << "no badge came with the choice";
    EXPECT_EQ(geometry.right() + 1, 3840 - 20);
    EXPECT_EQ(geometry.top(), 20);
    EXPECT_GT(badgePlace, popupPlace) << "the badge lies under the popup";
}

TEST_F(PopupX11, EscapeClosesThePopupWhereverTheFocusIsButADialogKeepsItsOwn) {
    XClient other({100, 100, 480, 270, 0x3366AA, "other", "OrvessaTestOther"});
    AppDelegate& d = start();
    d.appState()->isOptionsSectionExpanded = false; // the width field without scrolling
    PopupWindow& popup = *d.menuWindow();
    auto open = [&] {
        d.showMenuWindow();
        ASSERT_TRUE(processEventsUntil([&] { return popup.isVisible(); }));
        processEventsUntil([] { return false; }, 200ms); // mapped and placed
    };

    // Opened without the focus, as from the tray: Escape typed into another program closes it.
    open();
    EXPECT_FALSE(popup.isActiveWindow());
    run({"xdotool", "key", "Escape"});
    EXPECT_TRUE(processEventsUntil([&] { return !popup.isVisible(); })) << "Escape left the popup open";

    // Typing into its field: the editing keys work, Escape closes it.
    open();
    auto* width = find<MenuBarView::DimensionInputField>("width_field");
    ASSERT_TRUE(width && onScreen(width));
    click(width);
    ASSERT_TRUE(processEventsUntil([&] { return width->hasFocus(); }));
    run({"xdotool", "key", "ctrl+a"});
    run({"xdotool", "type", "--delay", "20", "321"});
    EXPECT_TRUE(processEventsUntil([&] { return width->text() == "321"; })) << width->text().toStdString();
    run({"xdotool", "key", "Escape"});
    EXPECT_TRUE(processEventsUntil([&] { return !popup.isVisible(); })) << "Escape in its field left the popup open";

    // A dialog of ours has the focus: its Escape closes the dialog, not the popup.
    open();
    QDialog dialog;
    dialog.setModal(true);
    dialog.resize(300, 100);
    dialog.show();
    x11::activate(&dialog);
    ASSERT_TRUE(processEventsUntil([&] { return dialog.isActiveWindow(); }));
    run({"xdotool", "key", "Escape"});
    EXPECT_TRUE(processEventsUntil([&] { return !dialog.isVisible(); })) << "the dialog did not get its Escape";
    EXPECT_TRUE(popup.isVisible());
    run({"xdotool", "key", "Escape"});
    EXPECT_TRUE(processEventsUntil([&] { return !popup.isVisible(); }));
}

// With a Russian layout only, Ctrl and the keys at A, C, X and V's places select, copy, cut and
// paste in the popup's field, as other programs take them on such layouts. The keys go by their X
// key codes: for a letter the layout lacks, xdotool would make a spare key type it.
TEST_F(PopupX11, TheEditingKeysWorkOnARussianLayout) {
    ScopedLayout russian("ru");
    AppDelegate& d = start();
    d.appState()->isOptionsSectionExpanded = false; // the width field without scrolling
    d.showMenuWindow();
    PopupWindow& popup = *d.menuWindow();
    ASSERT_TRUE(processEventsUntil([&] { return popup.isVisible(); }));
    processEventsUntil([] { return false; }, 200ms); // mapped and placed
    auto* width = find<MenuBarView::DimensionInputField>("width_field");
    ASSERT_TRUE(width && onScreen(width));
    // The first click may only activate the popup, leaving the focus where it was: once more.
    for (int attempt = 0; attempt < 3 && !width->hasFocus(); ++attempt) {
        click(width);
        processEventsUntil([&] { return width->hasFocus(); }, 2s);
    }
    ASSERT_TRUE(width->hasFocus());
    const QString text = QStringLiteral("321");
    width->setText(text);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    // Evdev key codes of the keys at A, C, X and V's places (Ф, С, Ч and М here).
    auto ctrl = [](const char* code) { run({"xdotool", "key", std::string("ctrl+") + code}); };
    ctrl("38");
    EXPECT_TRUE(processEventsUntil([&] { return width->selectedText() == text; })) << "Ctrl+Ф selects nothing";
    ctrl("54");
    EXPECT_TRUE(processEventsUntil([&] { return QGuiApplication::clipboard()->text() == text; })) << "Ctrl+С copies nothing";
    ctrl("53");
    EXPECT_TRUE(processEventsUntil([&] { return width->text().isEmpty(); })) << "Ctrl+Ч cuts nothing";
    ctrl("55");
    EXPECT_TRUE(processEventsUntil([&] { return width->text() == text; })) << "Ctrl+М pastes nothing";
}
