// The shell on the test X server: the tray icon docked by tests/tools/tray_owner, the popup placed
// under or above it, clicks elsewhere closing it, toasts letting clicks through and placed on the
// selected monitor, and the start without a tray.
#include "DelegateHarness.h"

#include "platform/display/X11DisplayList.h"
#include "platform/display/XConnection.h"
#include "platform/foundation/Log.h"
#include "platform/input/InputMonitor.h"
#include "platform/windows/XProperties.h"
#include "ui/windows/OverrideRedirectWindow.h"
#include "support/Process.h"
#include "support/XClient.h"
#include "support/XReadBack.h"
#include "support/XServer.h"

#include <QLineEdit>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

using namespace orvessa;
using namespace orvessa::test;
using namespace std::chrono_literals;

namespace {

// Runs Qt's events and the manual main queue until `done`, for at most 10 s.
bool until(ManualScheduler& scheduler, const std::function<bool()>& done) {
    return processEventsUntil([&] {
        scheduler.runPending();
        return done();
    });
}

void click(int x, int y, int button = 1) {
    Process move({"xdotool", "mousemove", std::to_string(x), std::to_string(y)});
    ASSERT_EQ(move.wait(5s), 0);
    Process press({"xdotool", "click", std::to_string(button)});
    ASSERT_EQ(press.wait(5s), 0);
}

// A panel with a system tray, and where it docked our icon.
class Tray {
public:
    Tray(int x, int y, int width, int height)
        : process_({toolPath("tray_owner"), std::to_string(x), std::to_string(y), std::to_string(width), std::to_string(height)}) {
        if (!process_.waitForOutput("ready 0x", 5s)) throw std::runtime_error("tray_owner did not start: " + process_.err());
    }
    ~Tray() { process_.closeInput(); }

    // The icon's rectangle once it is docked.
    // The icon's place after the latest complete "docked" or "undocked" line (the icon may be
    // embedded again).
    std::optional<QRect> docked() {
        std::istringstream lines(process_.out());
        std::optional<QRect> place;
        for (std::string text; std::getline(lines, text) && !lines.eof();) {
            std::istringstream line(text);
            std::string what, window;
            int x, y, w, h;
            line >> what >> window;
            if (what == "undocked") place.reset();
            else if (what == "docked" && line >> x >> y >> w >> h) place = QRect(x, y, w, h);
        }
        return place;
    }

private:
    Process process_;
};

class ShellX11 : public testing::Test {
protected:
    void SetUp() override { h = std::make_unique<DelegateHarness>(false); }
    void TearDown() override {
        h.reset();
        processEventsUntil([] { return false; }, 100ms);
    }
    std::unique_ptr<DelegateHarness> h;
};

} // namespace

class TrayPanel : public ShellX11, public testing::WithParamInterface<bool> {};

TEST_P(TrayPanel, AClickOnTheIconTogglesThePopupUnderOrAboveIt) {
    const bool atTheTop = GetParam();
    Tray tray(1700, atTheTop ? 0 : 1080 - 24, 200, 24);
    AppDelegate& d = h->start(true);
    // Qt learns the icon's size before its place: wait until it reports where the tray put it.
    ASSERT_TRUE(until(h->scheduler, [&] { return tray.docked() && d.statusItem()->geometry() == *tray.docked(); }))
        << "icon at " << d.statusItem()->geometry().x() << "," << d.statusItem()->geometry().y();
    const QRect icon = *tray.docked();

    click(icon.center().x(), icon.center().y());
    ASSERT_TRUE(until(h->scheduler, [&] { return h->popupShown(); }));
    PopupWindow& popup = *d.menuWindow();
    const int centred = icon.x() + (icon.width() - popup.width()) / 2;
    ASSERT_TRUE(until(h->scheduler, [&] { return popup.frameGeometry().x() == centred; })) << popup.frameGeometry().x();
    if (atTheTop) EXPECT_EQ(popup.frameGeometry().top(), icon.bottom() + 1);
    else EXPECT_EQ(popup.frameGeometry().bottom(), icon.top() - 1);

    // At once: the tray reports a double click, which toggles like each single one.
    click(icon.center().x(), icon.center().y());
    EXPECT_TRUE(until(h->scheduler, [&] { return !h->popupShown(); }));
}

INSTANTIATE_TEST_SUITE_P(Panel, TrayPanel, testing::Values(true, false),
                         [](const auto& info) { return info.param ? "AtTheTop" : "AtTheBottom"; });

TEST_F(ShellX11, AClickInAnotherProgramHidesThePopupClicksInOurWindowsDoNot) {
    XClient other({200, 300, 300, 200, 0x3366AA, "other", "OrvessaTestOther"});
    AppDelegate& d = h->start(true);
    d.showMenuWindow();
    PopupWindow& popup = *d.menuWindow();
    ASSERT_TRUE(until(h->scheduler, [&] { return popup.isVisible() && d.isEventMonitorRunning(); }));
    processEventsUntil([] { return false; }, 200ms); // mapped and placed

    // The monitor's own handlers see each press after the delegate's: then it has been handled.
    int seen = 0;
    Cancellable counting = InputMonitor::shared().onButtonPress([&](const RawButtonPress&) { ++seen; });
    const QRect frame = popup.frameGeometry();
    click(frame.center().x(), frame.bottom() - 4);
    ASSERT_TRUE(until(h->scheduler, [&] { return seen == 1; }));
    EXPECT_TRUE(popup.isVisible()) << "a click inside the popup";

    d.showSettingsWindow();
    QWidget* settings = h->windows.window("settings");
    ASSERT_TRUE(until(h->scheduler, [&] { return settings->isVisible() && x11::rootChildOf(settings) != 0; }));
    processEventsUntil([] { return false; }, 300ms);
    const QRect inSettings = settings->frameGeometry();
    click(inSettings.left() + 20, inSettings.bottom() - 20);
    ASSERT_TRUE(until(h->scheduler, [&] { return seen == 2; }));
    EXPECT_TRUE(popup.isVisible()) << "a click in the settings window";

    click(250, 400, 3);
    EXPECT_TRUE(until(h->scheduler, [&] { return !popup.isVisible(); })) << "a right click in another program";
    EXPECT_FALSE(d.isEventMonitorRunning());
    EXPECT_TRUE(until(h->scheduler, [&] { return other.presses() == 1; }));
}

TEST_F(ShellX11, AClickOnAToastReachesTheWindowBeneath) {
    AppDelegate& d = h->start(true);
    NotificationManager::shared().showSuccessNotification("Mirroring started");
    ToastWindow* toast = d.toastWindow();
    ASSERT_TRUE(toast);
    ASSERT_TRUE(until(h->scheduler, [&] { return toast->isVisible() && x11::rootChildOf(toast) != 0; }));
    const QRect area = toast->geometry();
    XClient beneath({area.x() - 50, area.y() - 50, area.width() + 100, area.height() + 100, 0x22AA22, "beneath", "OrvessaTestBeneath"});
    WindowLevels::restack(); // the toast above the new window
    processEventsUntil([] { return false; }, 200ms);
    ASSERT_EQ(d.toastWindow(), toast);
    click(area.center().x(), area.center().y());
    EXPECT_TRUE(until(h->scheduler, [&] { return beneath.presses() == 1; })) << "the click did not go through the toast";
}

TEST_F(ShellX11, AToastIsCentredNearTheBottomOfTheSelectedMonitor) {
    ASSERT_EQ(xrandr({"--setmonitor", "LEFT", "1920/508x1080/286+0+0", "screen"}), 0);
    ASSERT_EQ(xrandr({"--setmonitor", "RIGHT", "1920/508x1080/286+1920+0", "none"}), 0);
    std::string error;
    auto displays = X11DisplayList::open(&error);
    ASSERT_TRUE(displays) << error;
    const auto snapshot = displays->snapshot();
    if (snapshot.displays.size() != 2 || snapshot.displays[1].name != "RIGHT") {
        xrandr({"--delmonitor", "RIGHT"});
        xrandr({"--delmonitor", "LEFT"});
        GTEST_SKIP() << "xrandr --setmonitor gave other monitors here; the fake display list covers the placement";
    }
    h->realDisplays = displays.get();
    AppDelegate& d = h->start(true);
    d.appState()->selectedDisplay = snapshot.displays[1].id;
    NotificationManager::shared().showSuccessNotification("On the right");
    ToastWindow* toast = d.toastWindow();
    ASSERT_TRUE(toast);
    ASSERT_TRUE(until(h->scheduler, [&] { return toast->isVisible(); }));
    const QRect shown = toast->geometry();
    EXPECT_EQ(shown.x(), 1920 + (1920 - shown.width()) / 2) << "centred on the right monitor";
    EXPECT_EQ(shown.bottom() + 1, 1080 - 220);
    h.reset();
    xrandr({"--delmonitor", "RIGHT"});
    xrandr({"--delmonitor", "LEFT"});
}

TEST_F(ShellX11, WithoutATrayThePopupOpensOnceAtTheTopRightAndTheLogSaysHow) {
    int lines = 0;
    Log::Capture capture([&](LogLevel, const std::string&, const std::string& message) {
        if (message.find("no system tray is available") != std::string::npos) ++lines;
    });
    h->trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
    ASSERT_FALSE(h->trayAvailable) << "no tray runs on the test server";
    AppDelegate& d = h->start(true);
    h->scheduler.advance(AppDelegate::kTrayCheckDelay);
    ASSERT_TRUE(until(h->scheduler, [&] { return h->popupShown(); }));
    EXPECT_TRUE(until(h->scheduler, [&] { return d.menuWindow()->frameGeometry().topRight() == QPoint(3839, 0); }))
        << d.menuWindow()->frameGeometry().x() << "," << d.menuWindow()->frameGeometry().y();
    h->scheduler.advance(30);
    EXPECT_EQ(lines, 1);
}

TEST_F(ShellX11, TheMenuOpensWithoutTheFocusAndAClickIntoItTakesTyping) {
    QLineEdit* field = nullptr;
    h->menuBarView = [&](AppState&) {
        auto* view = new QWidget();
        field = new QLineEdit(view);
        field->setGeometry(10, 10, 200, 30);
        view->setMinimumHeight(60);
        return view;
    };
    XClient focused({200, 300, 300, 200, 0x3366AA, "focused", "OrvessaTestFocused"});
    AppDelegate& d = h->start(true);
    d.showMenuWindow();
    PopupWindow& popup = *d.menuWindow();
    ASSERT_TRUE(until(h->scheduler, [&] { return popup.isVisible() && x11::rootChildOf(&popup) != 0; }));
    processEventsUntil([] { return false; }, 200ms);
    EXPECT_FALSE(popup.isActiveWindow()) << "shown without taking the focus";

    const QPoint inField = field->mapToGlobal(field->rect().center());
    click(inField.x(), inField.y());
    ASSERT_TRUE(until(h->scheduler, [&] { return popup.isActiveWindow() && field->hasFocus(); }));
    Process type({"xdotool", "type", "--delay", "20", "abc"});
    ASSERT_EQ(type.wait(10s), 0);
    EXPECT_TRUE(until(h->scheduler, [&] { return field->text() == "abc"; })) << field->text().toStdString();
}

TEST_F(ShellX11, FloatingWindowsStackByLevelBelowTheOpenPopupAndToastsAboveIt) {
    AppDelegate& d = h->start(true);
    d.showMenuWindow();
    PopupWindow& popup = *d.menuWindow();
    ASSERT_TRUE(until(h->scheduler, [&] { return popup.isVisible() && x11::rootChildOf(&popup) != 0; }));
    OverrideRedirectWindow overlay(1000), border(1002), toast(ToastWindow::kLevel);
    for (OverrideRedirectWindow* window : {&toast, &border, &overlay}) {
        window->setGeometry(0, 0, 400, 300);
        window->orderFront();
    }
    ASSERT_TRUE(until(h->scheduler, [&] { return x11::rootChildOf(&overlay) && x11::rootChildOf(&border) && x11::rootChildOf(&toast); }));
    // Bottom to top, among the root's children.
    auto order = [&] {
        std::vector<xcb_window_t> ours{x11::rootChildOf(&overlay), x11::rootChildOf(&border), x11::rootChildOf(&popup),
                                       x11::rootChildOf(&toast)};
        std::vector<int> places;
        auto* tree = xcb_query_tree_reply(x11::connection(), xcb_query_tree(x11::connection(), x11::root()), nullptr);
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (xcb_window_t window : ours)
            places.push_back(int(std::find(children, children + xcb_query_tree_children_length(tree), window) - children));
        std::free(tree);
        return places;
    };
    const std::vector<int> rising{0, 1, 2, 3};
    auto ranks = [&] {
        const std::vector<int> places = order();
        std::vector<int> rank(places.size());
        for (std::size_t i = 0; i < places.size(); ++i)
            rank[i] = int(std::count_if(places.begin(), places.end(), [&](int other) { return other < places[i]; }));
        return rank;
    };
    WindowLevels::restack();
    EXPECT_EQ(ranks(), rising) << "overlay, border, the open popup, the toast";

    // The focus overlay's dimming changes nothing of that.
    d.appState()->showOverlay = true;
    processEventsUntil([] { return false; }, 100ms);
    WindowLevels::restack();
    EXPECT_EQ(ranks(), rising);
}

// A window raised over one of ours (here by a client, as a window manager raises one) is answered by
// a restack: the desktop's window events tell the stacking watch.
TEST_F(ShellX11, AWindowRaisedOverOursIsAnsweredByARestack) {
    h->start(true);
    OverrideRedirectWindow overlay(1000);
    overlay.setGeometry(100, 100, 300, 200);
    overlay.orderFront();
    ASSERT_TRUE(until(h->scheduler, [&] { return x11::rootChildOf(&overlay) != 0; }));
    XClient other({150, 150, 200, 150, 0x2222AA, "other", "OrvessaTestOther"});
    auto c = XConnection::open(nullptr);
    // The root's child that holds the client: the frame the window manager put around it.
    xcb_window_t frame = other.window();
    for (;;) {
        auto* tree = xcb_query_tree_reply(c->get(), xcb_query_tree(c->get(), frame), nullptr);
        ASSERT_TRUE(tree);
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (parent == c->root()) break;
        frame = parent;
    }
    const auto place = [&](xcb_window_t window) { return stackingPlace(c->get(), c->root(), window); };
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c->get(), frame, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_flush(c->get());
    EXPECT_TRUE(until(h->scheduler, [&] { return place(x11::rootChildOf(&overlay)) > place(frame); }))
        << "our window stays under the raised one";
}
