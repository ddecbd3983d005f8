// The keystroke display, the click rings and the magnifier on the test X server, driven by XTEST
// (xdotool) over another program's window, with a display-sized overlay of our own that paints a
// block over part of that window.
#include "platform/display/X11DisplayList.h"
#include "platform/foundation/ManualScheduler.h"
#include "platform/foundation/QtScheduler.h"
#include "platform/input/InputMonitor.h"
#include "platform/ui/X11Windows.h"
#include "support/Process.h"
#include "support/QtApplication.h"
#include "support/XClient.h"
#include "support/XReadBack.h"
#include "ui/pointers/PresenterPointers.h"

#include <QLineEdit>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

using namespace orvessa;
using namespace orvessa::test;
using namespace std::chrono_literals;

namespace {

const PixelRect kClient{100, 100, 600, 400};
const QRect kBlock(300, 250, 200, 150); // root pixels, over the client

// The overlay: as large as the screen, painting an opaque block and taking the mouse only there.
class Overlay final : public QWidget {
public:
    Overlay()
        : QWidget(nullptr, Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowDoesNotAcceptFocus) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        painter.fillRect(kBlock, QColor(255, 0, 255));
    }
};

void pause(std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    processEventsUntil([&] { return std::chrono::steady_clock::now() >= end; }, time + 1s);
}

int run(std::vector<std::string> argv) {
    Process process(std::move(argv));
    return process.wait(10s).value_or(-1);
}

struct PresenterX11 : ::testing::Test {
    static void SetUpTestSuite() {
        qtApplication();
        scheduler = new QtScheduler();
    }
    static QtScheduler* scheduler;

    void SetUp() override {
        client = std::make_unique<XClient>(XClientWindow{kClient.x, kClient.y, kClient.width, kClient.height, 0x3366AA, "client"});
        client->showPattern();
        std::string error;
        auto snapshot = X11DisplayList::query(x11::connection(), x11::root(), &error);
        ASSERT_TRUE(snapshot) << error;
        displays = std::make_unique<FakeDisplayList>(*snapshot);
        display = snapshot->displays.front();
        overlay.setGeometry(QRect(0, 0, int(display.rootBounds.width), int(display.rootBounds.height)));
        overlay.show();
        x11::setInputShape(&overlay, QRegion(kBlock));
        ASSERT_TRUE(processEventsUntil([&] { return overlay.isVisible() && overlay.internalWinId(); }));
        pause(300ms);
    }

    // A root point as display-local points (y up).
    PointD local(int x, int y) const { return {double(x), display.rootBounds.height - y}; }

    std::unique_ptr<XClient> client;
    std::unique_ptr<FakeDisplayList> displays;
    orvessa::Display display;
    Overlay overlay;
    InputMonitor monitor;
};
QtScheduler* PresenterX11::scheduler = nullptr;

} // namespace

TEST_F(PresenterX11, KeystrokesFromEveryWindowOnlyWhileShown) {
    // The rows' times on a clock of the test's own: rows part and keycaps fade only when it moves.
    ManualScheduler clock(false);
    Published<bool> showKeystrokes{true};
    int redraws = 0;
    X11KeystrokeOverlay keystrokes([&] { ++redraws; }, &monitor, &showKeystrokes, nullptr);
    keystrokes.setIsEnabled([&] { return showKeystrokes.get(); });
    keystrokes.ensureMonitorsInstalled();
    ASSERT_TRUE(keystrokes.monitorsInstalled());
    auto keysSelected = [&] {
        const auto kinds = monitor.selectedRawInput();
        return std::count(kinds.begin(), kinds.end(), RawInput::keyPress) > 0;
    };
    ASSERT_TRUE(keysSelected());
    KeystrokeEngine& engine = keystrokes.engine();

    auto newest = [&] { return engine.groups().empty() ? std::vector<std::string>() : engine.groups().back().labels; };
    ASSERT_EQ(xdotool({"type", "--delay", "40", "abc"}), 0);
    ASSERT_TRUE(processEventsUntil([&] { return newest().size() == 3; }));
    EXPECT_EQ(newest(), (std::vector<std::string>{"a", "b", "c"})) << "one row";
    clock.advance(0.9);
    ASSERT_EQ(xdotool({"type", "d"}), 0);
    ASSERT_TRUE(processEventsUntil([&] { return newest() == std::vector<std::string>{"d"}; })) << "a pause starts a row";
    ASSERT_EQ(xdotool({"key", "ctrl+c"}), 0);
    ASSERT_TRUE(processEventsUntil([&] { return newest() == std::vector<std::string>{"Ctrl", "c"}; }));
    EXPECT_GT(redraws, 0);

    // Keys typed into a window of ours arrive once, with the text in the field.
    QLineEdit field;
    field.setGeometry(800, 600, 200, 30);
    field.show();
    x11::activate(&field);
    ASSERT_TRUE(processEventsUntil([&] { return field.hasFocus() && QApplication::activeWindow() == &field; }));
    clock.advance(0.9);
    ASSERT_EQ(xdotool({"type", "--delay", "40", "xy"}), 0);
    ASSERT_TRUE(processEventsUntil([&] { return field.text() == "xy" && newest().size() >= 2; }));
    pause(200ms); // a second copy of either key would come with the first
    EXPECT_EQ(newest(), (std::vector<std::string>{"x", "y"})) << "each key once";

    // X sends no raw repeats: a held key keeps its keycap from fading, once.
    clock.advance(0.9);
    ASSERT_EQ(xdotool({"keydown", "h"}), 0);
    ASSERT_TRUE(processEventsUntil([&] { return newest() == std::vector<std::string>{"h"}; }));
    clock.advance(2.5); // past a keycap's lifetime
    const int ticks = redraws;
    ASSERT_TRUE(processEventsUntil([&] { return redraws > ticks; })) << "no redraw after the time passed";
    EXPECT_EQ(newest(), (std::vector<std::string>{"h"})) << "still shown while held, and not repeated";
    ASSERT_EQ(xdotool({"keyup", "h"}), 0);

    // The screen saver clears what is shown; once it is off, keys show again.
    ASSERT_EQ(xdotool({"type", "s"}), 0);
    ASSERT_TRUE(processEventsUntil([&] { return !engine.groups().empty(); }));
    ASSERT_EQ(run({"xset", "s", "activate"}), 0);
    ASSERT_TRUE(processEventsUntil([&] { return keystrokes.isLocked(); }));
    EXPECT_TRUE(engine.groups().empty()) << "cleared while the screen saver is on";
    ASSERT_EQ(run({"xset", "s", "reset"}), 0);
    ASSERT_TRUE(processEventsUntil([&] { return !keystrokes.isLocked(); }));
    ASSERT_EQ(xdotool({"type", "q"}), 0);
    ASSERT_TRUE(processEventsUntil([&] { return !newest().empty() && newest().back() == "q"; }));

    // Off: the keys are no longer selected at all, and nothing more arrives.
    showKeystrokes = false;
    EXPECT_FALSE(keystrokes.monitorsInstalled());
    EXPECT_FALSE(keysSelected());
    EXPECT_TRUE(engine.groups().empty());
    ASSERT_EQ(xdotool({"type", "z"}), 0);
    pause(300ms);
    EXPECT_TRUE(engine.groups().empty());

    // On again, and the overlay ends with its view: the keys go with it.
    showKeystrokes = true;
    {
        X11KeystrokeOverlay another([] {}, &monitor, &showKeystrokes, nullptr);
        another.ensureMonitorsInstalled();
        EXPECT_TRUE(keysSelected());
    }
    EXPECT_FALSE(keysSelected());
}

TEST_F(PresenterX11, ClickRingsOverOtherWindowsOnly) {
    Published<bool> captureMouseClicks{false};
    X11MouseClickPointer click([] {}, &monitor, DisplayPointer(*displays, display.id), &captureMouseClicks);
    auto buttonsSelected = [&] {
        const auto kinds = monitor.selectedRawInput();
        return std::count(kinds.begin(), kinds.end(), RawInput::buttonPress) > 0;
    };
    EXPECT_FALSE(buttonsSelected()) << "nothing selected while clicks are not shown";
    captureMouseClicks = true;
    EXPECT_TRUE(buttonsSelected());

    ASSERT_EQ(xdotool({"mousemove", "200", "180", "mousedown", "1"}), 0);
    ASSERT_TRUE(processEventsUntil([&] { return click.isMousePressed; }));
    EXPECT_EQ(click.mouseLocation, local(200, 180));
    ASSERT_EQ(xdotool({"mouseup", "1"}), 0);
    ASSERT_TRUE(processEventsUntil([&] { return !click.isMousePressed; }));

    ASSERT_EQ(xdotool({"mousemove", "400", "300", "mousedown", "3"}), 0);
    pause(300ms);
    EXPECT_FALSE(click.isMousePressed) << "a press our own overlay receives is not shown";
    ASSERT_EQ(xdotool({"mouseup", "3"}), 0);

    captureMouseClicks = false;
    EXPECT_FALSE(buttonsSelected());
}

// A click made by a program (xdotool, a remote session) is released within milliseconds, before the
// frame is painted again: its ring shows all the same, for a moment. The clock stands still here.
TEST_F(PresenterX11, AClickReleasedAtOnceShowsItsRingForAMoment) {
    {
        ManualScheduler clock;
        Published<bool> captureMouseClicks{true};
        X11MouseClickPointer click([] {}, &monitor, DisplayPointer(*displays, display.id), &captureMouseClicks);
        ASSERT_EQ(xdotool({"mousemove", "200", "180", "click", "1"}), 0);
        // The press and the release are both on the monitor's connection once a later request is answered.
        ASSERT_TRUE(monitor.queryPointer());
        ASSERT_TRUE(processEventsUntil([&] { return click.isMousePressed; })) << "no ring for the click";
        EXPECT_EQ(click.mouseLocation, local(200, 180));
        QImage frame(int(display.rootBounds.width), int(display.rootBounds.height), QImage::Format_ARGB32_Premultiplied);
        frame.fill(Qt::transparent);
        {
            QPainter painter(&frame);
            FrameCanvas canvas{painter, display.rootBounds.height};
            click.drawClickIndicator(canvas, RectL(0, 0, display.rootBounds.width, display.rootBounds.height));
        }
        EXPECT_GT(frame.pixelColor(200, 180).alpha(), 150) << "the ring's centre in the frame's picture";
        clock.advance(X11MouseClickPointer::minimumRingTime);
        EXPECT_FALSE(click.isMousePressed) << "the ring stays after its moment";
    }
    Scheduler::setMain(scheduler);
}

TEST_F(PresenterX11, MagnifierPicturesLeaveTheOverlayOut) {
    X11ZoomPointer zoom([] {}, *displays, display.id, [&]() -> std::optional<WindowID> { return overlay.internalWinId(); });
    zoom.mouseLocation = local(400, 300); // the block's middle
    zoom.startScreenshotCapture();
    ASSERT_TRUE(processEventsUntil([&] { return zoom.cachedScreenshot.has_value(); }));
    // The pointer has not moved, and yet a second picture follows the first (below).
    const PixelBufferRef first = zoom.cachedScreenshot->picture;
    ASSERT_TRUE(processEventsUntil([&] { return zoom.cachedScreenshot && zoom.cachedScreenshot->picture != first; }));

    // Without a compositing manager the first picture turns on the redirection of every window,
    // which gives each a fresh pixmap filled with its background and asks its client to paint it
    // again; the client does so in its own time. Pictures taken once it has show its content.
    const PixelRect area = clientArea(x11::connection(), x11::root(), client->window());
    auto ownPixel = [&] {
        const PixelBufferRef pixel = grab(x11::connection(), client->window(), {179, 60, 1, 1});
        return pixel ? std::vector<int>{pixel->baseAddress()[0], pixel->baseAddress()[1], pixel->baseAddress()[2]} : std::vector<int>{};
    };
    ASSERT_TRUE(processEventsUntil([&] { return ownPixel() == std::vector<int>{93, 58, 75}; })) << "the client has painted its pattern again";
    zoom.stopScreenshotCapture();
    zoom.startScreenshotCapture();
    ASSERT_TRUE(processEventsUntil([&] { return zoom.cachedScreenshot.has_value(); }));
    const DisplayGrabber::Result& shot = *zoom.cachedScreenshot;
    ASSERT_TRUE(shot.picture);
    EXPECT_FALSE(shot.degraded);
    EXPECT_EQ(shot.picture->width(), 240);
    EXPECT_EQ(shot.region, RectT(280, 180, 240, 240));

    // The picture is the client's own content, with the overlay's block nowhere in it.
    const PixelBufferRef own = grab(x11::connection(), client->window(), {0, 0, area.width, area.height});
    ASSERT_TRUE(own);
    int compared = 0, different = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 240; ++x) {
            const int rx = 280 + x, ry = 180 + y;
            if (rx < area.x || ry < area.y || rx >= area.maxX() || ry >= area.maxY()) continue;
            const auto* shown = shot.picture->baseAddress() + std::size_t(y) * shot.picture->bytesPerRow() + std::size_t(x) * 4;
            const auto* source = own->baseAddress() + std::size_t(ry - area.y) * own->bytesPerRow() + std::size_t(rx - area.x) * 4;
            ++compared;
            different += std::memcmp(shown, source, 3) != 0;
        }
    EXPECT_EQ(compared, 240 * 240);
    EXPECT_EQ(different, 0);
    // Whereas the screen itself shows the block there.
    const PixelBufferRef screen = grab(x11::connection(), x11::root(), {400, 300, 1, 1});
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->baseAddress()[2], 255);
    EXPECT_EQ(screen->baseAddress()[1], 0);

    zoom.stopScreenshotCapture();
    EXPECT_FALSE(zoom.cachedScreenshot);
}
