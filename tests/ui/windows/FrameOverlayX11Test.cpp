// The frame overlay on the test X server (openbox, two monitors, xcompmgr started here): the frame
// where the state puts it on the right monitor as the screen shows it, the dimming over another
// program's window, the windows' stacking and its repair (with toasts, the popup and the
// picture-in-picture window among them), which clicks the frame takes, the form without a
// compositing manager (no edge darkened, the spotlight's ring, the picture as composited), what is
// drawn for the frame ending at its edges, the pointer tools following a pointer that sends no raw
// motion, the annotation tools driven by the mouse and keyboard with and without a compositing
// manager, the toolbar kept on the monitor, Restore Defaults during a run, and a panel under the
// frame.
#include "ui/views/FrameHarness.h"

#include "models/AspectRatio.h"
#include "models/FrameGeometry.h"
#include "platform/capture/CaptureEngine.h"
#include "platform/display/X11DisplayList.h"
#include "platform/ui/X11Windows.h"
#include "platform/windows/AppIdentity.h"
#include "platform/windows/XEventHub.h"
#include "services/toolbar/Toolbar.h"
#include "services/toolbar/ToolbarLayout.h"
#include "support/DesktopBackground.h"
#include "support/Process.h"
#include "support/ScopedLayout.h"
#include "support/XClient.h"
#include "support/XReadBack.h"
#include "support/XServer.h"
#include "ui/pointers/PresenterParts.h"
#include "ui/views/FrameView.h"
#include "ui/windows/FrameBorderWindow.h"
#include "ui/windows/FrameOverlay.h"
#include "ui/windows/OverrideRedirectWindow.h"
#include "ui/windows/PipWindow.h"
#include "ui/windows/PopupWindow.h"
#include "ui/windows/ToastWindow.h"
#include "ui/windows/ToolbarWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include <unistd.h>

using namespace orvessa;
using namespace orvessa::test;
using namespace std::chrono_literals;

namespace {

constexpr std::uint32_t kClientColour = 0x3366AA;
// The frame on the right monitor (root x 1920), in its points and on the root.
const RectL kFrame(400, 200, 800, 600);
// kMiddle lies between the side handles and the corners.
constexpr int kLeft = 1920 + 400, kRight = 1920 + 1200, kTop = 1080 - 800, kMiddle = 700;

struct Rgb {
    int r, g, b;
};

// Counts the presses a widget receives.
class Presses final : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::MouseButtonPress;
        return false;
    }
    int count = 0;
};

// A compositing manager of the test, running until dropped.
class Compositor {
public:
    Compositor() : process_({"xcompmgr"}) {}
    ~Compositor() {
        process_.signal(SIGTERM);
        process_.wait(5s);
    }

private:
    Process process_;
};

class FrameX11 : public testing::Test {
protected:
    void SetUp() override {
        qtApplication();
        ASSERT_EQ(xrandr({"--setmonitor", "LEFT", "1920/508x1080/286+0+0", "screen"}), 0);
        ASSERT_EQ(xrandr({"--setmonitor", "RIGHT", "1920/508x1080/286+1920+0", "none"}), 0);
        std::string error;
        real = X11DisplayList::open(&error);
        ASSERT_TRUE(real) << error;
        snapshot = real->snapshot();
        if (snapshot.displays.size() != 2 || snapshot.displays[1].name != "RIGHT")
            GTEST_SKIP() << "xrandr --setmonitor gave other monitors here; the widgets tests cover the overlay";
        h = std::make_unique<FrameHarness>(snapshot);
        hub = XEventHub::create(h->displays, AppIdentity::shared(), &error);
        ASSERT_TRUE(hub) << error;
        WindowLevels::followDesktop(*hub);
        h->launch();
        h->store->setBool("FrameHintShown", true);
        connection = x11::connection();
    }
    void TearDown() override {
        engine.reset();
        h.reset();
        pointers.reset();
        hub.reset();
        real.reset();
        processEventsUntil([] { return false; }, 100ms);
        xrandr({"--delmonitor", "RIGHT"});
        xrandr({"--delmonitor", "LEFT"});
    }

    AppState& s() { return *h->state; }
    FrameOverlay& overlay() { return *h->parts.frameOverlay(); }

    bool until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) { return h->until(done, timeout); }
    void settle() { until([] { return false; }, 300ms); }

    // The frame on the right monitor, dimmed outside, over another program's window.
    void showFrame() {
        s().selectedDisplay = snapshot.displays[1].id;
        s().frameRect = kFrame;
        s().showOverlay = true;
        s().createFrameOverlay();
        ASSERT_TRUE(until([&] {
            return overlay().window()->isVisible() && x11::rootChildOf(overlay().window()) &&
                   x11::rootChildOf(overlay().borderWindow());
        }));
        settle();
    }

    Rgb pixel(int x, int y) {
        const auto picture = grab(connection, x11::root(), {x, y, 1, 1});
        if (!picture) return {-1, -1, -1};
        const std::uint8_t* bgra = picture->baseAddress();
        return {bgra[2], bgra[1], bgra[0]};
    }
    // The bluest of the three pixels across a vertical line.
    Rgb across(int x, int y) {
        Rgb best = pixel(x - 1, y);
        for (int dx : {0, 1}) {
            const Rgb candidate = pixel(x + dx, y);
            if (candidate.b - candidate.g > best.b - best.g) best = candidate;
        }
        return best;
    }
    static bool near(Rgb a, Rgb b, int tolerance = 4) {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
    }
    // Bottom to top among the root's children.
    int place(std::uint32_t window) {
        auto* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, x11::root()), nullptr);
        const xcb_window_t* children = xcb_query_tree_children(tree);
        const int count = xcb_query_tree_children_length(tree);
        const int found = int(std::find(children, children + count, window) - children);
        std::free(tree);
        return found;
    }
    std::uint32_t frameOf(std::uint32_t client) {
        std::uint32_t window = client;
        for (int depth = 0; depth < 8; ++depth) {
            auto* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
            if (!tree) return 0;
            const std::uint32_t parent = tree->parent;
            std::free(tree);
            if (parent == x11::root()) return window;
            window = parent;
        }
        return 0;
    }
    void click(int x, int y) {
        Process move({"xdotool", "mousemove", std::to_string(x), std::to_string(y)});
        ASSERT_EQ(move.wait(5s), 0);
        Process press({"xdotool", "click", "1"});
        ASSERT_EQ(press.wait(5s), 0);
    }

    // Picks a tool (and the drawing colour) on the model and installs the key monitor, as opening
    // the toolbox does.
    void useTool(DrawMode mode, std::optional<Color> color = std::nullopt) {
        if (color) s().drawingColor = *color;
        s().toolbar->drawingManager.currentDrawMode = mode;
        overlay().frameView()->setupKeyboardMonitor();
        s().notificationCenter().post(FrameView::frameInteractivityChanged, nullptr, {{"object", true}});
        settle();
    }
    static bool moveTo(int x, int y) { return xdotool({"mousemove", std::to_string(x), std::to_string(y)}) == 0; }

    // What mirroring takes of `area` on the root (our application left out but for the overlay),
    // once the screen has settled: two pictures alike in a row. BGRA words, row by row.
    std::vector<std::uint32_t> settledPicture(const PixelRect& area) {
        std::string error;
        if (!engine) engine = CaptureEngine::open(&error);
        EXPECT_TRUE(engine) << error;
        if (!engine) return {};
        StreamConfiguration configuration;
        configuration.showsCursor = false;
        configuration.sourceRect = RectT(area.x - 1920, area.y, area.width, area.height);
        configuration.width = area.width;
        configuration.height = area.height;
        const ContentFilter filter(snapshot.displays[1].id, {{AppIdentity::ownApplicationID, getpid(), AppIdentity::ownApplicationName, true}},
                                   {WindowID(overlay().window()->winId())});
        EXPECT_FALSE(engine->configure(filter, configuration));
        auto picture = [&] {
            std::vector<std::uint32_t> pixels;
            if (const auto frame = engine->grab(&error))
                for (int y = 0; y < frame->height(); ++y) {
                    const auto* row = reinterpret_cast<const std::uint32_t*>(frame->baseAddress() + std::size_t(y) * frame->bytesPerRow());
                    pixels.insert(pixels.end(), row, row + frame->width());
                }
            return pixels;
        };
        std::vector<std::uint32_t> last, now;
        until([&] {
            last = std::exchange(now, picture());
            return !now.empty() && now == last;
        });
        return now;
    }
    static bool nearBlack(std::uint32_t pixel) { return (pixel & 0xFF) < 64 && (pixel >> 8 & 0xFF) < 64 && (pixel >> 16 & 0xFF) < 64; }
    // Where two pictures `width` pixels wide differ by more than 4 in a colour: how many pixels, how
    // many of them near black in `a` alone, and where the first lies.
    struct Difference {
        int count = 0, dark = 0;
        std::string first;
    };
    static Difference difference(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int width) {
        Difference d;
        if (a.size() != b.size()) {
            d.count = -1;
            return d;
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            bool alike = true;
            for (int shift = 0; shift < 24; shift += 8) alike = alike && std::abs(int(a[i] >> shift & 0xFF) - int(b[i] >> shift & 0xFF)) <= 4;
            if (alike) continue;
            if (d.first.empty()) d.first = std::to_string(i % std::size_t(width)) + "," + std::to_string(i / std::size_t(width));
            ++d.count;
            d.dark += nearBlack(a[i]) && !nearBlack(b[i]);
        }
        return d;
    }

    // The application's laser, spotlight and magnifier (whose pictures leave the overlay out) from
    // the next build on.
    void usePointers() {
        pointers = std::make_unique<PresenterParts>(h->displays, nullptr, nullptr);
        pointers->setOverlayWindow([this]() -> std::optional<WindowID> {
            if (!h->parts.frameOverlay() || !overlay().window()) return std::nullopt;
            return WindowID(overlay().window()->winId());
        });
        h->viewParts.realPointers = pointers.get();
    }

    // The application's toolbar window from the next build on.
    void useToolbarWindow() {
        h->viewParts.realToolbarWindow = [this](std::shared_ptr<Toolbar> toolbar, AppState& state, const RectL& bounds,
                                                DisplayID display) -> std::unique_ptr<FrameToolbarWindow> {
            return std::make_unique<ToolbarWindow>(std::move(toolbar), state, h->displays, bounds, display);
        };
    }
    ToolbarWindow* toolbarWindow() { return dynamic_cast<ToolbarWindow*>(h->parts.toolbarWindow()); }
    // Where the toolbar's window belongs on the root for the buttons the model shows now, on the
    // monitor whose left edge is at `monitorX`.
    QRect expectedToolbar(const RectL& frame, int monitorX = 1920) {
        const auto local = toolbarWindowFrame(s().toolbar->calculateButtonRects(frame, RectL(0, 0, 1920, 1080)));
        if (!local) return {};
        // Rounded as the window rounds its place.
        return QRect(monitorX + int(std::lround(local->x)), int(std::lround(1080 - local->y - local->height)),
                     int(std::lround(local->width)), int(std::lround(local->height)));
    }
    bool toolbarAt(const QRect& rect) {
        return until([&] { return toolbarWindow() && toolbarWindow()->isVisible() && toolbarWindow()->geometry() == rect; }, 5s);
    }

    std::unique_ptr<X11DisplayList> real;
    DisplaySnapshot snapshot;
    std::unique_ptr<FrameHarness> h;
    std::unique_ptr<XEventHub> hub;
    std::unique_ptr<CaptureEngine> engine;
    std::unique_ptr<PresenterParts> pointers;
    xcb_connection_t* connection = nullptr;
    const Rgb client{0x33, 0x66, 0xAA};
    const Rgb dimmed{int(0x33 * 0.6 + 0.5), int(0x66 * 0.6 + 0.5), int(0xAA * 0.6 + 0.5)};
};

} // namespace

TEST_F(FrameX11, TheFrameOnTheRightMonitorDimsWhatLiesOutside) {
    Compositor compositor;
    ASSERT_TRUE(until([] { return x11::compositorActive(); }));
    XClient beneath({1920 + 100, 100, 1600, 900, kClientColour, "beneath", "OrvessaTestBeneath"});
    showFrame();
    const QRect shown = overlay().window()->geometry();
    EXPECT_EQ(shown, QRect(1920, 0, 1920, 1080)) << "over the whole right monitor";
    EXPECT_EQ(overlay().borderWindow()->geometry(), shown);

    ASSERT_TRUE(until([&] { return near(pixel(2200, kMiddle), dimmed); })) << "outside the frame, darkened";
    EXPECT_TRUE(near(pixel(2700, kMiddle), client)) << "inside, as it is";
    const Rgb outline = across(kLeft, kMiddle);
    EXPECT_GT(outline.b, 150);
    EXPECT_LT(outline.g, 80);
    EXPECT_GT(across(kRight, kMiddle).b, 150);
    // Where the frame lies on the root: its top edge 280 down.
    EXPECT_GT(pixel(2700, kTop).b - pixel(2700, kTop).g, 60);
    EXPECT_TRUE(near(pixel(2700, kTop + 4), client));
}

TEST_F(FrameX11, TheWindowsStayInLevelOrderWhenTheWindowManagerRaisesAnother) {
    Compositor compositor;
    XClient other({1920 + 100, 100, 1600, 900, kClientColour, "other", "OrvessaTestOther"});
    showFrame();
    const std::uint32_t client = frameOf(other.window());
    const std::uint32_t below = x11::rootChildOf(overlay().window()), above = x11::rootChildOf(overlay().borderWindow());
    ASSERT_TRUE(client && below && above);
    EXPECT_LT(place(client), place(below));
    EXPECT_LT(place(below), place(above));

    Process raise({"xdotool", "windowraise", std::to_string(other.window())});
    ASSERT_EQ(raise.wait(5s), 0);
    EXPECT_TRUE(until([&] { return place(client) < place(below) && place(below) < place(above); }))
        << "our windows are raised above it again";
}

TEST_F(FrameX11, ToastsLieAboveAllOfOursAndTheOpenPopupAboveTheRest) {
    Compositor compositor;
    ASSERT_TRUE(until([] { return x11::compositorActive(); }));
    XClient other({1920 + 100, 100, 1600, 900, kClientColour, "other", "OrvessaTestOther"});
    useToolbarWindow();
    showFrame();
    ASSERT_TRUE(toolbarAt(QRect(2574, 890, 292, 52)));
    const std::uint32_t dimming = x11::rootChildOf(overlay().window()), toolbar = x11::rootChildOf(toolbarWindow()),
                        border = x11::rootChildOf(overlay().borderWindow());
    ASSERT_TRUE(dimming && toolbar && border);

    // The red toast over the toolbar: the topmost of ours, and its capsule is what shows there.
    ToastWindow toast("Frame is locked. Please unlock first.", Color{1, 0.23, 0.19, 1}, Color{1, 1, 1, 1});
    toast.move(2720 - toast.width() / 2, 916 - toast.height() / 2);
    toast.fadeIn();
    h->scheduler.advance(ToastWindow::kFadeMilliseconds / 1000.0);
    const QPoint capsule(toast.x() + 6, 916); // its rounded left end, no text there
    EXPECT_TRUE(until([&] {
        const std::uint32_t window = x11::rootChildOf(&toast);
        return window && place(window) > place(border) && place(border) > place(toolbar) && place(toolbar) > place(dimming) &&
               near(pixel(capsule.x(), capsule.y()), {255, 59, 48}, 8);
    })) << "toast at " << place(x11::rootChildOf(&toast)) << ", border " << place(border) << " pixel "
        << pixel(capsule.x(), capsule.y()).r << "," << pixel(capsule.x(), capsule.y()).g << "," << pixel(capsule.x(), capsule.y()).b;

    // The popup over the frame's top-left corner: above the outline, its handles, the toolbar and
    // the dimming, below the toast.
    PopupWindow popup;
    popup.setContent(new QWidget());
    popup.setGeometry(kLeft - 150, kTop - 100, 300, 400);
    popup.orderFront();
    auto popupFrame = [&] { return x11::rootChildOf(&popup); };
    EXPECT_TRUE(until([&] {
        return popupFrame() && place(popupFrame()) > place(border) && place(x11::rootChildOf(&toast)) > place(popupFrame()) &&
               place(dimming) < place(toolbar) && place(toolbar) < place(border);
    })) << "popup at " << place(popupFrame()) << ", border " << place(border);
    const QColor window = popup.palette().color(QPalette::Window);
    EXPECT_TRUE(until([&] { return near(pixel(kLeft, kTop), {window.red(), window.green(), window.blue()}); }))
        << "the corner's handle shows over the popup";

    // The picture-in-picture window, shown where the open popup is: it comes below it.
    PipWindow pip(PipWindowParameters{250, 16.0 / 9, PointD{double(kLeft - 100), 1080.0 - kTop - 250}, snapshot.displays[1].id,
                                      {}, {}, {}},
                  h->displays);
    pip.orderFrontRegardless();
    auto pipFrame = [&] { return x11::rootChildOf(&pip); };
    EXPECT_TRUE(until([&] { return pipFrame() && place(pipFrame()) < place(popupFrame()) && place(popupFrame()) > place(border); }))
        << "picture-in-picture at " << place(pipFrame()) << ", popup " << place(popupFrame());
    EXPECT_GT(place(x11::rootChildOf(&toast)), place(popupFrame()));
}

// xdotool's absolute moves go through XTEST and bring no raw motion, as in remote sessions.
TEST_F(FrameX11, ThePointerToolsFollowAPointerThatSendsNoRawMotion) {
    Compositor compositor;
    ASSERT_TRUE(until([] { return x11::compositorActive(); }));
    XClient beneath({1920 + 100, 100, 1600, 900, kClientColour, "beneath", "OrvessaTestBeneath"});
    usePointers();
    showFrame();
    const int x = kLeft + 250, y = kTop + 300, further = kLeft + 550;
    ASSERT_TRUE(moveTo(kLeft + 100, kTop + 100));

    // The laser's red dot where the pointer is, and only there.
    s().isLaserPointerActive = true;
    ASSERT_TRUE(moveTo(x, y));
    auto red = [&](int px, int py) {
        const Rgb shown = pixel(px, py);
        return shown.r > 200 && shown.g < 100 && shown.b < 100;
    };
    EXPECT_TRUE(until([&] { return red(x, y); })) << "no laser dot at the pointer " << pixel(x, y).r << "," << pixel(x, y).g << ","
                                                   << pixel(x, y).b;
    ASSERT_TRUE(moveTo(further, y));
    EXPECT_TRUE(until([&] { return red(further, y) && !red(x, y); })) << "the dot did not follow";
    s().isLaserPointerActive = false;

    // The spotlight: clear around the pointer, darkened further out in the frame.
    s().isSpotlightActive = true;
    ASSERT_TRUE(moveTo(x, y));
    EXPECT_TRUE(until([&] {
        const Rgb lit = pixel(x, y), dark = pixel(further, y);
        return near(lit, client) && dark.b < client.b * 0.6;
    })) << "no lit circle at the pointer";
    s().isSpotlightActive = false;

    // The magnifier's lens around the pointer, its white ring at its edge.
    s().isZoomPointerActive = true;
    ASSERT_TRUE(moveTo(x, y));
    auto ringAbove = [&] {
        for (int dy = 100; dy <= 140; ++dy) {
            const Rgb ring = pixel(x, y - dy);
            if (ring.r > 220 && ring.g > 220 && ring.b > 220) return true;
        }
        return false;
    };
    EXPECT_TRUE(until(ringAbove)) << "no lens at the pointer";
    s().isZoomPointerActive = false;
}

TEST_F(FrameX11, ClicksReachTheWindowBelowExceptOnTheBandsAndWithATool) {
    Compositor compositor;
    XClient beneath({1920 + 100, 100, 1600, 900, kClientColour, "beneath", "OrvessaTestBeneath"});
    showFrame();
    Presses view;
    overlay().frameView()->installEventFilter(&view);

    click(2200, 600);
    ASSERT_TRUE(until([&] { return beneath.presses() == 1; })) << "outside the frame";
    click(kLeft + 2, 600);
    EXPECT_TRUE(until([&] { return view.count == 1; })) << "on the left band: the border hands it to the frame view";
    click(2700, 600);
    ASSERT_TRUE(until([&] { return beneath.presses() == 2; })) << "inside the frame without a tool";
    EXPECT_EQ(view.count, 1);

    s().toolbar->drawingManager.currentDrawMode = DrawMode::freehand();
    s().notificationCenter().post(FrameView::frameInteractivityChanged, nullptr, {{"object", true}});
    settle();
    click(2700, 600);
    EXPECT_TRUE(until([&] { return view.count == 2; })) << "inside the frame with a tool";
    settle();
    EXPECT_EQ(beneath.presses(), 2);
    // A value that is no flag changes nothing.
    s().toolbar->drawingManager.currentDrawMode.reset();
    s().notificationCenter().post(FrameView::frameInteractivityChanged, nullptr, {{"object", std::string("yes")}});
    settle();
    click(2700, 600);
    EXPECT_TRUE(until([&] { return view.count == 3; }));
    overlay().frameView()->removeEventFilter(&view);
}

TEST_F(FrameX11, WithoutACompositorOnlyWhatIsPaintedShowsAndOneComingBringsTheDimming) {
    ASSERT_FALSE(x11::compositorActive());
    XClient beneath({1920 + 100, 100, 1600, 900, kClientColour, "beneath", "OrvessaTestBeneath"});
    showFrame();
    ASSERT_TRUE(until([&] { return across(kLeft, kMiddle).b > 150; }));
    EXPECT_TRUE(near(pixel(kLeft - 6, kMiddle), client)) << "beside the outline: the window below, not black";
    EXPECT_TRUE(near(pixel(2200, kMiddle), client)) << "no dimming";
    EXPECT_TRUE(near(pixel(2700, kMiddle), client));

    // An annotation shows where it is drawn, and where it was no longer once it moved.
    const Rgb red{255, 0, 0};
    FrameView& view = *overlay().frameView();
    s().toolbar->drawingManager.currentDrawMode = DrawMode::freehand();
    auto stroke = [&](double y) {
        AnnotationPath path;
        path.moveTo({600, y});
        path.lineTo({900, y});
        return std::make_shared<AnnotationPath>(path);
    };
    DrawingPath path;
    path.path = stroke(1080 - kMiddle);
    path.color = Color{1, 0, 0, 1};
    path.strokeWidth = 8;
    view.annotations().zOrder.push_back({AnnotationElement::Kind::drawingPath, path.id});
    view.annotations().drawingPaths.push_back(path);
    view.setNeedsDisplay();
    EXPECT_TRUE(until([&] { return near(pixel(1920 + 750, kMiddle), red); }));
    view.annotations().drawingPaths[0].path = stroke(1080 - kMiddle - 100);
    view.setNeedsDisplay();
    EXPECT_TRUE(until([&] { return near(pixel(1920 + 750, kMiddle + 100), red); }));
    EXPECT_TRUE(until([&] { return near(pixel(1920 + 750, kMiddle), client); })) << "the window below, not black";
    view.clearAllDrawing();

    Compositor compositor;
    EXPECT_TRUE(until([&] { return near(pixel(2200, kMiddle), dimmed); })) << "the compositor brings the dimming";
    EXPECT_TRUE(near(pixel(2700, kMiddle), client));
}

// On a grey desktop, a red stroke and a yellow text drawn with the mouse and keys, the laser dot,
// then the spotlight. Without a compositing manager the screen shows them without any edge darkened
// towards black, and the spotlight as its ring alone over the frame's content. The picture (the
// capture with our other windows left out, as mirroring takes it) is the same as the one taken with
// a compositing manager.
TEST_F(FrameX11, WithoutACompositorNoEdgeShowsDarkAndThePictureIsAsComposited) {
    ASSERT_FALSE(x11::compositorActive());
    DesktopBackground desktop({"hsetroot", "-solid", "#808080"});
    usePointers();
    showFrame();
    FrameView* view = overlay().frameView();
    FrameAnnotations& a = view->annotations();
    useTool(DrawMode::freehand(), Color{1, 0, 0, 1});
    ASSERT_TRUE(moveTo(kLeft + 100, kTop + 150));
    ASSERT_EQ(xdotool({"mousedown", "1"}), 0);
    for (int step = 1; step <= 10; ++step) ASSERT_TRUE(moveTo(kLeft + 100 + 40 * step, kTop + 150 + 13 * step));
    ASSERT_EQ(xdotool({"mouseup", "1"}), 0);
    ASSERT_TRUE(until([&] { return a.drawingPaths.size() == 1; }));
    useTool(DrawMode::text(), Color{1, 1, 0, 1});
    ASSERT_TRUE(moveTo(kLeft + 200, kTop + 400));
    ASSERT_EQ(xdotool({"click", "1"}), 0);
    ASSERT_TRUE(until([&] { return a.isEditingText && QGuiApplication::focusWindow() == overlay().window()->windowHandle(); }));
    ASSERT_EQ(xdotool({"type", "--delay", "20", "Hello"}), 0);
    ASSERT_EQ(xdotool({"key", "Return"}), 0);
    ASSERT_TRUE(until([&] { return a.textAnnotations.size() == 1 && !a.isEditingText; }));

    // What mirroring takes of the frame.
    const PixelRect inside{kLeft + 10, kTop + 10, 780, 580};
    const auto shown = [&] { return grab(connection, x11::root(), inside); };
    const int laserX = kLeft + 500, laserY = kTop + 250, spotX = kLeft + 300, spotY = kTop + 300;

    std::vector<std::uint32_t> pictures[2][2]; // [with a compositor][the spotlight]
    std::optional<Compositor> compositor;
    for (const bool composited : {false, true}) {
        SCOPED_TRACE(composited ? "with a compositor" : "without a compositor");
        if (composited) {
            compositor.emplace();
            ASSERT_TRUE(until([&] { return x11::compositorActive() && !view->isUnblended(); }));
        }
        s().isLaserPointerActive = true;
        ASSERT_TRUE(moveTo(laserX, laserY));
        ASSERT_TRUE(until([&] {
            const Rgb dot = pixel(laserX, laserY);
            return dot.r > 200 && dot.g < 100;
        })) << "the laser dot";
        pictures[composited][0] = settledPicture(inside);
        if (!composited) {
            const auto screen = shown();
            int red = 0, yellow = 0, black = 0;
            for (int y = 0; y < screen->height(); ++y)
                for (int x = 0; x < screen->width(); ++x) {
                    const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(screen->baseAddress() + std::size_t(y) * screen->bytesPerRow())[x];
                    red += (p & 0xFFFFFF) == 0xFF0000;
                    yellow += (p & 0xFFFFFF) == 0xFFFF00;
                    black += nearBlack(p);
                }
            EXPECT_GT(red, 400) << "the stroke and the laser dot in their colour";
            EXPECT_GT(yellow, 50) << "the text in its colour";
            EXPECT_EQ(black, 0) << "edges darkened towards black";
        }
        s().isLaserPointerActive = false;

        s().isSpotlightActive = true;
        ASSERT_TRUE(moveTo(spotX, spotY));
        if (!composited) {
            // The ring where the shade begins (a radius of 112.5), the frame's content as it is.
            ASSERT_TRUE(until([&] { return near(pixel(spotX + 112, spotY), {255, 255, 255}, 8); })) << "the ring";
            const Rgb grey{0x80, 0x80, 0x80};
            EXPECT_TRUE(near(pixel(spotX + 250, spotY), grey)) << "not hidden beyond the ring";
            EXPECT_TRUE(near(pixel(spotX + 400, spotY + 200), grey));
            EXPECT_TRUE(near(pixel(spotX, spotY - 50), grey)) << "within it";
        }
        pictures[composited][1] = settledPicture(inside);
        s().isSpotlightActive = false;
    }
    for (const int spotlight : {0, 1}) {
        SCOPED_TRACE(spotlight ? "the spotlight" : "the stroke, the text and the laser");
        const Difference d = difference(pictures[0][spotlight], pictures[1][spotlight], inside.width);
        EXPECT_EQ(d.count, 0) << "pixels unlike the composited picture (first at " << d.first << "), " << d.dark << " of them black";
    }
    // The spotlight's shade is in the picture.
    const std::uint32_t shaded = pictures[0][1][std::size_t(spotY + 200 - inside.y) * inside.width + std::size_t(spotX + 400 - inside.x)];
    EXPECT_NEAR(int(shaded & 0xFF), int(0x80 * 0.45), 4);
    view->removeKeyboardMonitor();
}

// What is drawn for the frame ends at its edges, with a compositing manager and without one: a line
// longer than the frame typed at its right edge (while typed and once committed), a text near its
// left edge once the frame is made narrower (texts keep their size), and the magnifier over its
// corner. Beyond the reach of the frame's outline and handles the screen shows the desktop alone;
// the picture is the same either way, the texts cut off at the frame's edge.
TEST_F(FrameX11, WhatIsDrawnForTheFrameEndsAtItsEdges) {
    ASSERT_FALSE(x11::compositorActive());
    DesktopBackground desktop({"hsetroot", "-solid", "#808080"});
    usePointers();
    showFrame();
    auto frame = [&] { return *overlay().getFrameRect(); };
    auto frameOnRoot = [&] {
        const RectL f = frame();
        return PixelRect{1920 + int(f.x), 1080 - int(f.maxY()), int(f.width), int(f.height)};
    };
    // The screen around the frame: the pixels inside it that `drawn` picks, those of them in its
    // last columns, and the pixels beyond the reach of its outline and handles that differ from the
    // desktop shown far from it.
    struct Around {
        int inside = 0, atRightEdge = 0, stray = 0;
        std::string firstStray;
    };
    auto around = [&](const std::function<bool(Rgb)>& drawn) {
        constexpr int kBorderReach = 14, kLooked = 160;
        const PixelRect f = frameOnRoot();
        const int x0 = std::max(1920, f.x - kLooked), y0 = std::max(0, f.y - kLooked);
        const int x1 = std::min(3840, f.x + f.width + kLooked), y1 = std::min(1080, f.y + f.height + kLooked);
        const Rgb desktopShown = pixel(1920 + 20, 20);
        Around result;
        const auto screen = grab(connection, x11::root(), {x0, y0, x1 - x0, y1 - y0});
        if (!screen) {
            result.stray = -1;
            return result;
        }
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const std::uint8_t* bgra = screen->baseAddress() + std::size_t(y - y0) * screen->bytesPerRow() + std::size_t(x - x0) * 4;
                const Rgb c{bgra[2], bgra[1], bgra[0]};
                auto within = [&](int grow) {
                    return x >= f.x - grow && x < f.x + f.width + grow && y >= f.y - grow && y < f.y + f.height + grow;
                };
                if (within(0)) {
                    const bool picked = drawn(c);
                    result.inside += picked;
                    result.atRightEdge += picked && x >= f.x + f.width - 3;
                } else if (!within(kBorderReach) && !near(c, desktopShown) && !result.stray++) {
                    result.firstStray = std::to_string(x) + "," + std::to_string(y);
                }
            }
        return result;
    };
    auto red = [](Rgb c) { return c.r > 200 && c.g < 100 && c.b < 100; };
    auto white = [](Rgb c) { return c.r > 220 && c.g > 220 && c.b > 220; };
    auto annotations = [&]() -> FrameAnnotations& { return overlay().frameView()->annotations(); };
    auto startText = [&](int x, int y, const std::string& text) {
        useTool(DrawMode::text(), Color{1, 0, 0, 1});
        return moveTo(x, y) && xdotool({"click", "1"}) == 0 && until([&] { return annotations().isEditingText; }) &&
               until([&] { return QGuiApplication::focusWindow() == overlay().window()->windowHandle(); }) &&
               xdotool({"type", "--delay", "10", text}) == 0 && until([&] { return annotations().editingTextContent == text; });
    };
    auto commitText = [&] {
        return xdotool({"key", "Return"}) == 0 && until([&] { return annotations().textAnnotations.size() == 1 && !annotations().isEditingText; });
    };
    // Wider than the frame: a text crosses its right edge.
    auto crossesRight = [&] {
        const auto& texts = annotations().textAnnotations;
        return !texts.empty() && texts[0].boundingRect(QtTextMeasurer::shared()).maxX() > frame().maxX();
    };
    auto frameTo = [&](const RectL& rect) {
        s().frameRect = rect;
        s().createFrameOverlay();
        return until([&] { return h->parts.frameOverlay() && overlay().window()->isVisible() && frame() == rect; });
    };

    struct Step {
        std::string what;
        std::function<bool()> act;
        std::function<bool(Rgb)> drawn;
        bool textAtRightEdge; // cut off there, on the screen and in the picture
        bool picture;         // compared (not while the caret blinks)
    };
    const std::string longLine = "A line typed at the right edge that runs on well beyond the frame.";
    ASSERT_EQ(longLine.size(), 66u);
    const std::vector<std::vector<Step>> cases = {
        {{"a long line typed at the right edge", [&] { return startText(kRight - 40, kMiddle, longLine); }, red, true, false},
         {"the long line committed", [&] { return commitText() && crossesRight(); }, red, true, true}},
        {{"a text near the left edge, the frame made narrower",
          [&] {
              return startText(kLeft + 15, kMiddle, "Near the left edge of the frame") && commitText() &&
                     frameTo(RectL(kFrame.x, kFrame.y, 120, kFrame.height)) && crossesRight();
          },
          red, true, true}},
        {{"the magnifier over the bottom-left corner",
          [&] {
              s().isZoomPointerActive = true;
              return moveTo(kLeft + 40, kTop + 560);
          },
          white, false, true}},
    };
    std::optional<Compositor> compositor;
    for (const auto& steps : cases) {
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            ASSERT_TRUE(step.act());
            std::vector<std::uint32_t> pictures[2];
            for (const bool composited : {false, true}) {
                SCOPED_TRACE(composited ? "with a compositor" : "without a compositor");
                if (composited) compositor.emplace();
                else compositor.reset();
                ASSERT_TRUE(until([&] { return x11::compositorActive() == composited && overlay().frameView()->isUnblended() == !composited; }));
                Around shown;
                EXPECT_TRUE(until([&] {
                    shown = around(step.drawn);
                    return shown.inside > 50 && (!step.textAtRightEdge || shown.atRightEdge > 0);
                })) << "drawn inside the frame: " << shown.inside << ", at its right edge: " << shown.atRightEdge;
                settle();
                shown = around(step.drawn);
                EXPECT_EQ(shown.stray, 0) << "pixels outside the frame, the first at " << shown.firstStray;
                if (step.picture) pictures[composited] = settledPicture(frameOnRoot());
            }
            if (!step.picture) continue;
            const int width = frameOnRoot().width;
            const Difference d = difference(pictures[0], pictures[1], width);
            EXPECT_EQ(d.count, 0) << "pixels unlike the composited picture (first at " << d.first << ")";
            if (step.textAtRightEdge) {
                int lastColumn = 0;
                for (std::size_t i = std::size_t(width) - 1; i < pictures[0].size(); i += std::size_t(width)) {
                    const std::uint32_t p = pictures[0][i];
                    lastColumn += red({int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)});
                }
                EXPECT_GT(lastColumn, 0) << "the text reaches the picture's right edge";
            }
        }
        compositor.reset();
        ASSERT_TRUE(until([&] { return !x11::compositorActive() && overlay().frameView()->isUnblended(); }));
        overlay().frameView()->clearAllDrawing();
        s().isZoomPointerActive = false;
        ASSERT_TRUE(frameTo(kFrame));
    }
    overlay().frameView()->removeKeyboardMonitor();
}

// The annotation tools with the real mouse and keyboard, with a compositing manager and without one
// (the frame's windows then show only what they paint): the test picks each tool on the model and
// installs the key monitor, as opening the toolbox does.
class FrameAnnotationsX11 : public FrameX11, public testing::WithParamInterface<bool> {};
INSTANTIATE_TEST_SUITE_P(Compositing, FrameAnnotationsX11, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Compositor" : "NoCompositor"; });

TEST_P(FrameAnnotationsX11, AreDrawnTypedUndoneAndBroughtToFrontWithTheMouseAndKeys) {
    std::optional<Compositor> compositor;
    if (GetParam()) compositor.emplace();
    ASSERT_TRUE(until([] { return x11::compositorActive() == GetParam(); }));
    XClient beneath({1920 + 100, 100, 1600, 900, kClientColour, "beneath", "OrvessaTestBeneath"});
    showFrame();
    FrameView& view = *overlay().frameView();
    FrameAnnotations& a = view.annotations();
    auto rootX = [](double x) { return 1920 + int(x); };
    auto rootY = [](double y) { return 1080 - int(y); };
    auto move = [&](PointD p) {
        return xdotool({"mousemove", std::to_string(rootX(p.x)), std::to_string(rootY(p.y))}) == 0;
    };
    auto drag = [&](const std::vector<PointD>& points) {
        EXPECT_TRUE(move(points.front()));
        EXPECT_EQ(xdotool({"mousedown", "1"}), 0);
        for (std::size_t i = 1; i < points.size(); ++i) EXPECT_TRUE(move(points[i]));
        EXPECT_EQ(xdotool({"mouseup", "1"}), 0);
    };
    auto clickAt = [&](PointD p, int button = 1) {
        EXPECT_TRUE(move(p));
        EXPECT_EQ(xdotool({"click", std::to_string(button)}), 0);
    };
    auto pixelAt = [&](PointD p) { return pixel(rootX(p.x), rootY(p.y)); };
    auto red = [](Rgb c) { return c.r > 200 && c.g < 110 && c.b < 110; };
    auto green = [](Rgb c) { return c.g > 200 && c.r < 80 && c.b < 80; };
    auto yellow = [](Rgb c) { return c.r > 200 && c.g > 200 && c.b < 80; };
    const Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kYellow{1, 1, 0, 1}, kWhite{1, 1, 1, 1};

    // Three badges, numbered as placed.
    useTool(DrawMode::number(), kRed);
    for (double x : {550, 600, 650}) clickAt({x, 400});
    ASSERT_TRUE(until([&] { return a.numberAnnotations.size() == 3; }));
    EXPECT_EQ(a.numberAnnotations[2].number, 3);

    // A freehand stroke under them (paths stay below badges).
    useTool(DrawMode::freehand(), kGreen);
    drag({{500, 409}, {550, 409}, {600, 409}, {650, 409}, {700, 409}});
    ASSERT_TRUE(until([&] { return a.drawingPaths.size() == 1; }));
    EXPECT_EQ(a.drawingPaths[0].path->bounds(), RectL(500, 409, 200, 0));

    // With Shift the rectangle tool draws a square from the press.
    useTool(DrawMode::square(false), kYellow);
    ASSERT_EQ(xdotool({"keydown", "shift"}), 0);
    drag({{800, 300}, {850, 320}, {900, 340}});
    ASSERT_EQ(xdotool({"keyup", "shift"}), 0);
    ASSERT_TRUE(until([&] { return a.drawingPaths.size() == 2; }));
    EXPECT_EQ(a.drawingPaths[1].path->bounds(), RectL(800, 300, 100, 100));

    // A text typed into the overlay and committed with Return.
    useTool(DrawMode::text(), kWhite);
    clickAt({1000, 600});
    ASSERT_TRUE(until([&] { return a.isEditingText; }));
    // The overlay asked for the keyboard focus: typing goes to it once the server gave it.
    ASSERT_TRUE(until([&] { return QGuiApplication::focusWindow() == overlay().window()->windowHandle(); }));
    ASSERT_EQ(xdotool({"type", "--delay", "20", "Hi"}), 0);
    ASSERT_TRUE(until([&] { return a.editingTextContent == "Hi"; })) << "typed: \"" << a.editingTextContent << '"';
    ASSERT_EQ(xdotool({"key", "Return"}), 0);
    ASSERT_TRUE(until([&] { return a.textAnnotations.size() == 1 && !a.isEditingText; }));
    EXPECT_EQ(a.textAnnotations[0].text, "Hi");

    // Undo and redo from the keyboard: the text, the square and the stroke go, from the screen too,
    // and come back.
    auto strokeShown = [&] { return green(pixelAt({525, 409})) || green(pixelAt({525, 410})); };
    ASSERT_TRUE(until(strokeShown));
    for (int i = 0; i < 3; ++i) ASSERT_EQ(xdotool({"key", "ctrl+z"}), 0);
    ASSERT_TRUE(until([&] { return a.textAnnotations.empty() && a.drawingPaths.empty(); }));
    EXPECT_TRUE(until([&] { return !strokeShown(); })) << "the undone stroke stays on the screen";
    EXPECT_EQ(a.numberAnnotations.size(), 3u);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(xdotool({"key", "ctrl+shift+z"}), 0);
    ASSERT_TRUE(until([&] { return a.textAnnotations.size() == 1 && a.drawingPaths.size() == 2; }));

    // Everything where the model puts it; where the stroke crosses badge 2, the badge is on top.
    EXPECT_TRUE(until([&] { return red(pixelAt({541, 400})); })) << "badge 1";
    EXPECT_TRUE(until(strokeShown)) << "the stroke";
    EXPECT_TRUE(until([&] { return yellow(pixel(rootX(800) - 1, rootY(350))) || yellow(pixel(rootX(800), rootY(350))); }))
        << "the square's left side";
    EXPECT_TRUE(until([&] {
        for (int x = rootX(985); x < rootX(1015); ++x)
            for (int y = rootY(615); y < rootY(585); ++y)
                if (const Rgb c = pixel(x, y); c.r > 200 && c.g > 200 && c.b > 200) return true;
        return false;
    })) << "the text's letters";
    EXPECT_TRUE(red(pixelAt({600, 409})) || red(pixelAt({600, 410}))) << "badge 2 over the stroke";

    // A right click on the stroke (at the back) opens the menu; "Bring to Front" is clicked in it.
    useTool(DrawMode::freehand(), kGreen);
    bool clicked = false;
    int ticks = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || clicked) return;
        // The menu runs its own loop: one that cannot be used is closed, so that the test goes on.
        if (++ticks > 200) {
            menu->close();
            return;
        }
        for (QAction* action : menu->actions()) {
            if (action->text() != "Bring to Front" || !action->isEnabled()) continue;
            const QPoint at = menu->mapToGlobal(menu->actionGeometry(action).center());
            clicked = true;
            EXPECT_EQ(xdotool({"mousemove", std::to_string(at.x()), std::to_string(at.y())}), 0);
            EXPECT_EQ(xdotool({"click", "1"}), 0);
        }
    });
    poll.start(50);
    clickAt({575, 409}, 3);
    ASSERT_TRUE(until([&] { return a.zOrder.back().kind == AnnotationElement::Kind::drawingPath && !QApplication::activePopupWidget(); }));
    poll.stop();
    EXPECT_TRUE(clicked);
    EXPECT_EQ(a.zOrder.back().id, a.drawingPaths.back().id);
    EXPECT_EQ(a.drawingPaths.back().mode, DrawMode::freehand());
    EXPECT_TRUE(until([&] { return green(pixelAt({600, 409})) || green(pixelAt({600, 410})); })) << "the stroke over badge 2";
    view.removeKeyboardMonitor();
}

TEST_F(FrameX11, TheToolbarsWindowSitsBesideTheFrameBetweenTheOverlayAndTheBorderAndTakesItsClicks) {
    Compositor compositor;
    ASSERT_TRUE(until([] { return x11::compositorActive(); }));
    XClient other({1920 + 100, 100, 600, 300, kClientColour, "other", "OrvessaTestOther"});
    useToolbarWindow();
    showFrame();
    ASSERT_TRUE(toolbarWindow());
    EXPECT_TRUE(toolbarAt(QRect(2574, 890, 292, 52))) << "the main bar, 20 points below the frame's middle";
    const std::uint32_t below = x11::rootChildOf(overlay().window()), toolbar = x11::rootChildOf(toolbarWindow()),
                        above = x11::rootChildOf(overlay().borderWindow());
    ASSERT_TRUE(below && toolbar && above);
    EXPECT_TRUE(until([&] { return place(below) < place(toolbar) && place(toolbar) < place(above); }));

    // Every side, outside the frame and inside one that fills the monitor.
    for (const RectL& frame : {kFrame, RectL(0, 0, 1920, 1080)}) {
        s().frameRect = frame;
        overlay().frameView()->setNeedsDisplay();
        for (ToolbarPosition side : {ToolbarPosition::right, ToolbarPosition::top, ToolbarPosition::left, ToolbarPosition::bottom}) {
            s().toolbarPosition = side;
            s().notificationCenter().post("FramePositionChanged");
            EXPECT_TRUE(toolbarAt(expectedToolbar(frame)))
                << int(side) << " " << frame.width << ": " << toolbarWindow()->geometry().x() << ","
                << toolbarWindow()->geometry().y() << " " << toolbarWindow()->width() << "x" << toolbarWindow()->height();
        }
    }
    s().frameRect = kFrame;
    overlay().frameView()->setNeedsDisplay();
    ASSERT_TRUE(toolbarAt(QRect(2574, 890, 292, 52)));

    std::vector<ToolbarAction::Kind> posted;
    ObserverToken actions = s().notificationCenter().addObserver(ToolbarWindowView::toolbarActionTriggered, nullptr,
                                                                 [&](const Notification& n) {
                                                                     if (const auto* a = n.value<ToolbarAction>("object"))
                                                                         posted.push_back(a->kind());
                                                                 });
    xcb_window_t focus = 0;
    if (auto* reply = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr)) {
        focus = reply->focus;
        std::free(reply);
    }
    // Between the rotation and the spotlight buttons: nothing.
    click(2574 + 10 + 32 + 4, 916);
    settle();
    EXPECT_TRUE(posted.empty());
    // The spotlight: its size menu replaces the bar, and the window takes the menu's size.
    click(2574 + 10 + 40 + 16, 916);
    ASSERT_TRUE(until([&] { return !posted.empty(); }));
    EXPECT_EQ(posted, std::vector<ToolbarAction::Kind>{ToolbarAction::Kind::toggleSpotlight});
    EXPECT_TRUE(s().isSpotlightActive.get());
    h->scheduler.advance(1.0);
    EXPECT_TRUE(until([&] { return toolbarWindow()->geometry().size() == QSize(252, 52); })) << "close and five sizes";
    if (auto* reply = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr)) {
        EXPECT_EQ(reply->focus, focus) << "the toolbar never takes the focus";
        std::free(reply);
    }
    // Closed again, the bar comes back; its rotation button moves it to the frame's right side.
    click(2574 + 20 + 16, 916);
    ASSERT_TRUE(until([&] { return !s().isSpotlightActive.get(); }));
    h->scheduler.advance(1.0);
    ASSERT_TRUE(toolbarAt(QRect(2574, 890, 292, 52)));
    click(2574 + 20 + 16, 916);
    ASSERT_TRUE(until([&] { return s().toolbarPosition.get() == ToolbarPosition::right; }));
    EXPECT_TRUE(toolbarAt(expectedToolbar(kFrame))) << toolbarWindow()->geometry().x() << "," << toolbarWindow()->geometry().y();
    EXPECT_GT(toolbarWindow()->geometry().x(), 1920 + 1200) << "right of the frame";

    s().showToolbar = false;
    EXPECT_TRUE(until([&] {
        auto* attributes = xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, toolbar), nullptr);
        const bool unmapped = attributes && attributes->map_state != XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        return unmapped;
    }));
}

TEST_F(FrameX11, WithoutACompositorTheToolbarsMarginShowsTheWindowBehind) {
    ASSERT_FALSE(x11::compositorActive());
    XClient beneath({1920 + 100, 100, 1600, 900, kClientColour, "beneath", "OrvessaTestBeneath"});
    useToolbarWindow();
    showFrame();
    ASSERT_TRUE(toolbarAt(QRect(2574, 890, 292, 52)));
    EXPECT_TRUE(until([&] { return near(pixel(2574 + 1, 890 + 1), client); })) << "the corner of the margin";
    EXPECT_TRUE(near(pixel(2574 + 2, 890 + 26), client)) << "the margin beside the container";
    EXPECT_FALSE(near(pixel(2574 + 10 + 36, 890 + 26), client)) << "the container itself";
}

// Without a compositing manager, in the light appearance on a light and on a blue wallpaper, the
// rounded corners of the bar show its own light colours or the wallpaper, never a dark pixel.
TEST_F(FrameX11, WithoutACompositorTheToolbarsCornersShowNoDarkPixel) {
    ASSERT_FALSE(x11::compositorActive());
    s().darkModePreference = DarkModePreference::light;
    s().applyDarkModePreference();
    useToolbarWindow();
    showFrame();
    const QRect bar(2574, 890, 292, 52);
    ASSERT_TRUE(toolbarAt(bar));
    for (const auto& [wallpaper, paper] : {std::pair{"#c0c0c0", Rgb{0xC0, 0xC0, 0xC0}}, std::pair{"#2a5db0", Rgb{0x2A, 0x5D, 0xB0}}}) {
        SCOPED_TRACE(wallpaper);
        DesktopBackground desktop({"hsetroot", "-solid", wallpaper});
        ASSERT_TRUE(until([&] { return near(pixel(bar.x() + 1, bar.y() + 1), paper); })) << "the wallpaper beside the bar";
        ASSERT_TRUE(until([&] { return !near(pixel(bar.center().x(), bar.y() + 7), paper); })) << "the container above the buttons";
        const auto screen = grab(connection, x11::root(), {bar.x(), bar.y(), bar.width(), bar.height()});
        ASSERT_TRUE(screen);
        // The container's rounded corners, from the window's margin inwards, but for the buttons
        // (their symbols are dark).
        QRegion buttons;
        for (const ToolbarViewButton& button : toolbarWindow()->toolbarView()->viewButtons()) buttons += button.rect.toAlignedRect();
        const int side = 20;
        int dark = 0;
        std::string first;
        for (const QPoint corner : {QPoint(0, 0), QPoint(bar.width() - side, 0), QPoint(0, bar.height() - side),
                                    QPoint(bar.width() - side, bar.height() - side)})
            for (int y = corner.y(); y < corner.y() + side; ++y)
                for (int x = corner.x(); x < corner.x() + side; ++x) {
                    if (buttons.contains(QPoint(x, y))) continue;
                    const std::uint8_t* bgra = screen->baseAddress() + std::size_t(y) * screen->bytesPerRow() + std::size_t(x) * 4;
                    if (std::max({bgra[0], bgra[1], bgra[2]}) >= 64) continue;
                    if (first.empty())
                        first = std::to_string(x) + "," + std::to_string(y) + " (" + std::to_string(bgra[2]) + "," +
                                std::to_string(bgra[1]) + "," + std::to_string(bgra[0]) + ")";
                    ++dark;
                }
        EXPECT_EQ(dark, 0) << "dark corner pixels, the first at " << first;
    }
}

// At every size and side, beside a frame at each edge and corner of the right monitor, the main bar
// and the drawing toolbox lie wholly on that monitor, and along the frame's side so does their
// window's margin.
TEST_F(FrameX11, TheToolbarStaysOnTheFramesMonitor) {
    useToolbarWindow();
    showFrame();
    ASSERT_TRUE(toolbarWindow());
    const QRect monitor(1920, 0, 1920, 1080);
    const RectL frames[] = {RectL(0, 400, 300, 200),  RectL(1620, 400, 300, 200), RectL(800, 0, 300, 200),
                            RectL(800, 880, 300, 200), RectL(0, 0, 300, 200),      RectL(1620, 880, 300, 200)};
    for (bool toolbox : {false, true}) {
        if (toolbox) s().toolbar->toggleExpansion({});
        for (ToolbarSize size : {ToolbarSize::small, ToolbarSize::medium, ToolbarSize::large})
            for (ToolbarPosition side :
                 {ToolbarPosition::bottom, ToolbarPosition::right, ToolbarPosition::top, ToolbarPosition::left})
                for (const RectL& frame : frames) {
                    SCOPED_TRACE(std::string(toolbox ? "toolbox " : "main bar ") + std::string(rawValue(side)) + " size " +
                                 std::to_string(orvessa::size(size)) + " frame at " + std::to_string(frame.x) + "," +
                                 std::to_string(frame.y));
                    s().toolbar->toolbarSize = orvessa::size(size);
                    s().toolbarPosition = side;
                    s().frameRect = frame;
                    overlay().frameView()->setNeedsDisplay();
                    s().notificationCenter().post("FramePositionChanged");
                    const QRect expected = expectedToolbar(frame);
                    ASSERT_TRUE(toolbarAt(expected)) << toolbarWindow()->geometry().x() << "," << toolbarWindow()->geometry().y();
                    // The buttons, and along the side the whole window.
                    const bool horizontal = expected.width() > expected.height();
                    const QRect buttons = expected.adjusted(10, 10, -10, -10);
                    EXPECT_TRUE(monitor.contains(horizontal ? expected.adjusted(0, 10, 0, -10) : expected.adjusted(10, 0, -10, 0)))
                        << buttons.x() << "," << buttons.y() << " " << buttons.width() << "x" << buttons.height();
                }
    }
}

// Restore Defaults while mirroring: the frame on the screen takes the restored ratio's default
// place on the restored display (the main one, on the left), its outline, its toolbar and the
// rectangle the popup's fields show agree, and it can be dragged from there.
TEST_F(FrameX11, RestoreDefaultsDuringARunMovesTheFrameToTheRestoredRatiosPlace) {
    Compositor compositor;
    ASSERT_TRUE(until([] { return x11::compositorActive(); }));
    XClient beneath({1920 + 100, 100, 1600, 900, kClientColour, "beneath", "OrvessaTestBeneath"});
    useToolbarWindow();
    s().selectedAspectRatio = *AspectRatio::preset("4:3");
    showFrame();
    s().isMirroring = true;
    ASSERT_TRUE(until([&] { return across(kLeft, kMiddle).b > 150; }));

    s().restoreDefaultSettings();
    const RectL restored = defaultFrameRect(s().getEffectiveAspectRatio(), {1920, 1080});
    ASSERT_NE(restored, kFrame);
    EXPECT_EQ(s().frameRect.get(), restored) << "the popup's fields";
    EXPECT_EQ(overlay().getFrameRect(), restored);
    EXPECT_TRUE(until([&] { return overlay().borderWindow() && overlay().borderWindow()->frameRect() == restored; }));
    EXPECT_EQ(s().selectedDisplay.get(), snapshot.displays[0].id);
    EXPECT_TRUE(toolbarAt(expectedToolbar(restored, 0)))
        << toolbarWindow()->geometry().x() << "," << toolbarWindow()->geometry().y() << " " << toolbarWindow()->width() << "x"
        << toolbarWindow()->height() << " visible " << toolbarWindow()->isVisible();
    EXPECT_TRUE(until([&] { return near(pixel(kLeft, kMiddle), client); })) << "the old outline stays";

    // A drag on the left side's band moves it.
    const int left = int(restored.x), middle = 1080 - int(restored.y + restored.height / 2);
    ASSERT_EQ(xdotool({"mousemove", std::to_string(left), std::to_string(middle)}), 0);
    ASSERT_EQ(xdotool({"mousedown", "1"}), 0);
    for (int dx : {20, 60, 100}) ASSERT_EQ(xdotool({"mousemove", std::to_string(left + dx), std::to_string(middle)}), 0);
    ASSERT_EQ(xdotool({"mouseup", "1"}), 0);
    EXPECT_TRUE(until([&] { return s().frameRect.get() && s().frameRect.get()->x != restored.x; }))
        << "the frame did not move";
}

// A panel under the frame's bottom-right corner keeps its clicks there, on the corner's band and
// inside the frame while a drawing tool takes the frame's clicks, with a compositing manager and
// without one; before the panel comes the corner takes the click.
TEST_F(FrameX11, APanelUnderTheFramesCornerKeepsItsClicks) {
    s().selectedDisplay = snapshot.displays[1].id;
    s().frameRect = RectL(0, 0, 1920, 1080);
    s().showOverlay = true;
    s().createFrameOverlay();
    ASSERT_TRUE(until([&] { return overlay().window()->isVisible() && x11::rootChildOf(overlay().borderWindow()); }));
    Presses view;
    overlay().frameView()->installEventFilter(&view);
    auto useTool = [&](bool on) {
        if (on) s().toolbar->drawingManager.currentDrawMode = DrawMode::freehand();
        else s().toolbar->drawingManager.currentDrawMode.reset();
        s().notificationCenter().post(FrameView::frameInteractivityChanged, nullptr, {{"object", true}});
        settle();
    };
    const int cornerX = 3840 - 8, cornerY = 1080 - 8;
    for (bool composited : {true, false}) {
        SCOPED_TRACE(composited ? "with a compositing manager" : "without one");
        std::optional<Compositor> compositor;
        if (composited) compositor.emplace();
        ASSERT_TRUE(until([&] { return x11::compositorActive() == composited; }));
        settle();
        useTool(false);
        ASSERT_TRUE(until([&] { return !x11::panelArea().contains(QPoint(cornerX, cornerY)); }));
        int presses = view.count;
        click(cornerX, cornerY);
        ASSERT_TRUE(until([&] { return view.count == presses + 1; })) << "no panel: the corner takes the click";

        XClientWindow panel{3840 - 300, 1080 - 40, 300, 40, 0x808080, "panel", "OrvessaTestPanel"};
        panel.dock = true;
        XClient dock(panel);
        ASSERT_TRUE(until([&] { return x11::panelArea().contains(QPoint(cornerX, cornerY)); }));
        settle();
        click(cornerX, cornerY);
        EXPECT_TRUE(until([&] { return dock.presses() == 1; })) << "on the corner";
        useTool(true);
        click(3840 - 150, 1080 - 20);
        EXPECT_TRUE(until([&] { return dock.presses() == 2; })) << "inside the frame with a tool";
        presses = view.count;
        click(3000, 500);
        EXPECT_TRUE(until([&] { return view.count == presses + 1; })) << "the frame still takes its own";
    }
    overlay().frameView()->removeEventFilter(&view);
}

// Resting on a toolbar button shows the system's tooltip, one window of it, on the screen above the
// bar, in light and dark, while another program is the active one, as it is while presenting.
TEST_F(FrameX11, RestingOnAToolbarButtonShowsOneTooltip) {
    Compositor compositor;
    ASSERT_TRUE(until([] { return x11::compositorActive(); }));
    // Under the frame, the bar and where the tooltips come.
    XClient presented({1920 + 100, 100, 1700, 950, kClientColour, "presented", "OrvessaTestPresented"});
    ASSERT_EQ(xdotool({"windowactivate", "--sync", std::to_string(presented.window())}), 0);
    auto presentedIsActive = [&] {
        return x11::cardinals(x11::root(), x11::atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW) ==
               std::vector<std::uint32_t>{presented.window()};
    };
    useToolbarWindow();
    showFrame();
    ASSERT_TRUE(until(presentedIsActive));
    ASSERT_TRUE(toolbarAt(QRect(2574, 890, 292, 52)));
    auto tooltips = [] {
        std::vector<QWidget*> shown;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->inherits("QTipLabel") && widget->isVisible()) shown.push_back(widget);
        return shown;
    };
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        s().darkModePreference = dark ? DarkModePreference::dark : DarkModePreference::light;
        s().applyDarkModePreference();
        // The spotlight button, then the laser's beside it.
        for (int button : {1, 2}) {
            const int x = 2574 + 10 + button * 40 + 16, y = 916;
            ASSERT_EQ(xdotool({"mousemove", std::to_string(x), std::to_string(y)}), 0);
            // Well before the last tooltip would go by itself (after 10 s).
            EXPECT_TRUE(until([&] { return tooltips().empty(); }, 5s)) << "the last button's tooltip stays";
            settle();
            EXPECT_TRUE(tooltips().empty()) << "before the delay";
            h->scheduler.advance(ToolbarWindowView::tooltipDelay);
            ASSERT_TRUE(until([&] { return tooltips().size() == 1; })) << "no tooltip on button " << button;
            QWidget* tip = tooltips().front();
            const std::uint32_t tipWindow = x11::rootChildOf(tip), bar = x11::rootChildOf(toolbarWindow());
            EXPECT_TRUE(until([&] { return place(tipWindow) > place(bar); })) << "the tooltip lies below the bar";
            EXPECT_GT(place(tipWindow), place(frameOf(presented.window()))) << "the tooltip lies below the active program's window";
            settle();
            EXPECT_EQ(tooltips().size(), 1u) << "the tooltip went";
            EXPECT_EQ(toolbarWindow()->toolbarView()->currentTooltip(),
                      s().toolbar->getTooltipText(toolbarWindow()->toolbarView()->viewButtons()[std::size_t(button)].button));
            EXPECT_TRUE(presentedIsActive()) << "the other program stays the active one";
        }
        ASSERT_EQ(xdotool({"mousemove", "2000", "100"}), 0);
        EXPECT_TRUE(until([&] { return tooltips().empty(); })) << "off the bar";
    }
}

// The bar changes under a resting pointer: the spotlight's size bar opens over the spotlight's
// button (as its action does from anywhere), then its close button, rested on and clicked, gives
// the main bar back. No tooltip shows for a button that went: one that shows is the one of the
// button under the pointer when it shows.
TEST_F(FrameX11, AToolbarTooltipIsTheOneOfTheButtonUnderThePointerWhenItShows) {
    useToolbarWindow();
    showFrame();
    ASSERT_TRUE(toolbarAt(QRect(2574, 890, 292, 52)));
    ToolbarWindowView& view = *toolbarWindow()->toolbarView();
    using Kind = ToolbarButton::ButtonType::Kind;
    auto buttonOf = [&](Kind kind) -> std::optional<ToolbarViewButton> {
        for (const ToolbarViewButton& button : view.viewButtons())
            if (button.button.type.kind() == kind) return button;
        return std::nullopt;
    };
    auto onRoot = [&](const ToolbarViewButton& button) {
        return toolbarWindow()->geometry().topLeft() + button.rect.center().toPoint();
    };
    auto moveTo = [](QPoint at) { return xdotool({"mousemove", std::to_string(at.x()), std::to_string(at.y())}) == 0; };
    // The tooltip shown now and the one of the button under the pointer: their texts.
    auto shownTooltip = [] {
        std::vector<std::string> shown;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->inherits("QTipLabel") && widget->isVisible()) shown.push_back(static_cast<QLabel*>(widget)->text().toStdString());
        return shown;
    };
    auto underPointer = [&]() -> std::vector<std::string> {
        const QPointF at = view.mapFromGlobal(QCursor::pos());
        for (const ToolbarViewButton& button : view.viewButtons())
            if (button.rect.contains(at))
                if (const auto text = s().toolbar->getTooltipText(button.button)) return {*text};
        return {};
    };
    auto restFor = [&](double seconds) {
        h->scheduler.advance(seconds);
        settle();
    };

    const auto spotlight = buttonOf(Kind::spotlight);
    ASSERT_TRUE(spotlight);
    ASSERT_TRUE(moveTo(onRoot(*spotlight)));
    ASSERT_TRUE(until([&] { return s().toolbar->hoveredSpotlightButton; }));
    s().notificationCenter().post(ToolbarWindowView::toolbarActionTriggered, nullptr,
                                  {{"object", ToolbarAction(ToolbarAction::Kind::toggleSpotlight)}});
    restFor(1.0);
    ASSERT_TRUE(until([&] { return buttonOf(Kind::closeMenu) && toolbarWindow()->width() == 252; })) << "the size bar";
    restFor(ToolbarWindowView::tooltipDelay);
    EXPECT_EQ(shownTooltip(), underPointer()) << "over the size bar";

    const auto close = buttonOf(Kind::closeMenu);
    const std::string closeText = s().toolbar->getTooltipText(close->button).value_or("");
    ASSERT_TRUE(moveTo(onRoot(*close)));
    ASSERT_TRUE(until([&] { return s().toolbar->hoveredCloseMenuButton; }));
    ASSERT_EQ(xdotool({"click", "1"}), 0);
    ASSERT_TRUE(until([&] { return !s().isSpotlightActive.get(); }));
    restFor(1.0);
    ASSERT_TRUE(toolbarAt(QRect(2574, 890, 292, 52))) << "the main bar back";
    ASSERT_FALSE(closeText.empty());
    for (int second = 2; second <= 5; ++second) {
        restFor(1.0);
        const std::vector<std::string> shown = shownTooltip();
        EXPECT_TRUE(shown.empty() || shown == underPointer()) << "after " << second << " s: " << shown.front();
        EXPECT_NE(view.currentTooltip().value_or(""), closeText);
    }

    // On a button of the main bar, its own shows after the rest.
    const auto rotate = buttonOf(Kind::positionRotate);
    ASSERT_TRUE(rotate);
    ASSERT_TRUE(moveTo(onRoot(*rotate)));
    ASSERT_TRUE(until([&] { return s().toolbar->hoveredPositionRotateButton; }));
    restFor(ToolbarWindowView::tooltipDelay);
    EXPECT_TRUE(until([&] { return shownTooltip().size() == 1; }));
    EXPECT_EQ(shownTooltip(), underPointer());
}

// With a Russian layout only, Ctrl and the key at Z's place (labelled Я) undo, and with Shift redo,
// as the global hotkeys take their keys; typing, Backspace and Return work as on any layout. The
// keys go by their X key codes: for a symbol the layout lacks, xdotool would make a spare key type it.
TEST_F(FrameX11, OnARussianLayoutTheKeyAtZsPlaceUndoesAndRedoes) {
    ScopedLayout russian("ru");
    showFrame();
    FrameView& view = *overlay().frameView();
    const FrameAnnotations& a = view.annotations();
    auto run = [](std::vector<std::string> arguments) { return xdotool(std::move(arguments)) == 0; };
    auto at = [](int x, int y) { return std::vector<std::string>{"mousemove", std::to_string(x), std::to_string(y)}; };

    useTool(DrawMode::freehand());
    for (int y : {400, 500}) {
        ASSERT_TRUE(run(at(kLeft + 100, y)));
        ASSERT_TRUE(run({"mousedown", "1"}));
        for (int x : {200, 300, 400}) ASSERT_TRUE(run(at(kLeft + x, y)));
        ASSERT_TRUE(run({"mouseup", "1"}));
    }
    ASSERT_TRUE(until([&] { return a.drawingPaths.size() == 2; }));

    useTool(DrawMode::text());
    ASSERT_TRUE(run(at(kLeft + 500, 700)));
    ASSERT_TRUE(run({"click", "1"}));
    ASSERT_TRUE(until([&] { return a.isEditingText; }));
    ASSERT_TRUE(until([&] { return QGuiApplication::focusWindow() == overlay().window()->windowHandle(); }));
    ASSERT_TRUE(run({"type", "--delay", "20", "да"}));
    ASSERT_TRUE(until([&] { return a.editingTextContent == "да"; })) << "typed: \"" << a.editingTextContent << '"';
    ASSERT_TRUE(run({"key", "BackSpace", "Return"}));
    ASSERT_TRUE(until([&] { return a.textAnnotations.size() == 1 && !a.isEditingText; }));
    EXPECT_EQ(a.textAnnotations[0].text, "д");

    constexpr const char* kZPlace = "52"; // AB01
    ASSERT_TRUE(run({"key", std::string("ctrl+") + kZPlace}));
    EXPECT_TRUE(until([&] { return a.textAnnotations.empty() && a.drawingPaths.size() == 2; })) << "Ctrl+Я undoes the text";
    ASSERT_TRUE(run({"key", std::string("ctrl+") + kZPlace}));
    EXPECT_TRUE(until([&] { return a.drawingPaths.size() == 1; })) << "Ctrl+Я undoes a stroke";
    ASSERT_TRUE(run({"key", std::string("ctrl+shift+") + kZPlace}));
    EXPECT_TRUE(until([&] { return a.drawingPaths.size() == 2; })) << "Ctrl+Shift+Я redoes it";
    view.removeKeyboardMonitor();
}
