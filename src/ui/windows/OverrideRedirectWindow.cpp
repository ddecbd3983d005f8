#include "OverrideRedirectWindow.h"

#include "platform/ui/X11Windows.h"

#include "platform/windows/DesktopWindows.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <set>

namespace orvessa {
namespace {

struct Leveled {
    int level = 0;
    bool overrideRedirect = false;
};

std::map<QWidget*, Leveled>& registry() {
    static std::map<QWidget*, Leveled> windows;
    return windows;
}

void configureStacking(xcb_connection_t* c, xcb_window_t window, std::uint32_t mode, xcb_window_t sibling) {
    if (sibling) {
        const std::uint32_t values[] = {sibling, mode};
        xcb_configure_window(c, window, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    } else {
        xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
    }
}

// A window manager raising a managed window over one of ours, or mapping a new one, is answered by a
// restack (at most ten a second). The desktop's window events tell us; without them (no X11 desktop
// to follow) our windows are restacked only when they are shown.
class RootStackingWatch final : public DesktopWindows::Listener {
public:
    static RootStackingWatch& shared() {
        static RootStackingWatch* const watch = new RootStackingWatch(); // lives as long as the process
        return *watch;
    }

    void follow(DesktopWindows& desktop) { subscription_ = desktop.subscribe(*this); }
    void ourWindows(std::set<xcb_window_t> windows) { ours_ = std::move(windows); }
    void restacked() { last_ = std::chrono::steady_clock::now(); }

    void windowsRearranged(std::uint32_t rootChild, std::uint32_t aboveSibling) override {
        // Another window now lies directly above one of ours, or the stacking list changed.
        const bool covered = rootChild == 0 || (!ours_.count(rootChild) && ours_.count(aboveSibling));
        if (!covered || ours_.empty() || timer_->isActive()) return;
        const auto since = std::chrono::steady_clock::now() - last_;
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::milliseconds(100) - since);
        timer_->start(std::max<std::chrono::milliseconds::rep>(0, wait.count()));
    }

private:
    RootStackingWatch() : timer_(new QTimer()) {
        timer_->setSingleShot(true);
        QObject::connect(timer_, &QTimer::timeout, [] { WindowLevels::restack(); });
    }

    Cancellable subscription_;
    QTimer* timer_;
    std::set<xcb_window_t> ours_;
    std::chrono::steady_clock::time_point last_{};
};

} // namespace

OverrideRedirectWindow::OverrideRedirectWindow(int level, bool acceptsFocus) {
    Qt::WindowFlags flags = Qt::Window | Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    if (!acceptsFocus) flags |= Qt::WindowDoesNotAcceptFocus;
    setWindowFlags(flags);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    WindowLevels::setLevel(this, level);
    registry()[this].overrideRedirect = true;
}

OverrideRedirectWindow::~OverrideRedirectWindow() { WindowLevels::remove(this); }

int OverrideRedirectWindow::level() const { return WindowLevels::level(this); }

void OverrideRedirectWindow::setLevel(int level) {
    WindowLevels::setLevel(this, level);
    if (isVisible()) WindowLevels::restack();
}

void WindowLevels::followDesktop(DesktopWindows& desktop) { RootStackingWatch::shared().follow(desktop); }

void OverrideRedirectWindow::setInputShape(const QRegion& region) {
    inputShape_ = region;
    applyInputShape();
}

void OverrideRedirectWindow::applyInputShape() {
    QRegion taking = inputShape_;
    if (!taking.isEmpty()) {
        if (!panelWatch_.isActive()) panelWatch_ = x11::onPanelsChanged([this] { applyInputShape(); });
        const double ratio = devicePixelRatioF();
        const QPoint origin = geometry().topLeft();
        for (const QRect& panel : x11::panelArea())
            taking -= QRectF(panel.x() / ratio - origin.x(), panel.y() / ratio - origin.y(), panel.width() / ratio,
                             panel.height() / ratio)
                          .toAlignedRect();
    }
    x11::setInputShape(this, taking);
    if (inputWindow_) inputWindow_->setInputShape(taking);
}

void OverrideRedirectWindow::setInputBeyondShape(bool on) {
    if (on == bool(inputWindow_)) return;
    if (!on) {
        inputWindow_.reset();
        return;
    }
    inputWindow_ = std::make_unique<x11::InputWindow>(this);
    applyInputShape();
    if (isVisible()) WindowLevels::restack();
}

std::uint32_t OverrideRedirectWindow::inputWindowID() const { return inputWindow_ ? inputWindow_->id() : 0; }

void OverrideRedirectWindow::orderFront() {
    show();
    WindowLevels::restack();
}

void WindowLevels::setLevel(QWidget* window, int level) {
    auto [entry, added] = registry().try_emplace(window);
    entry->second.level = level;
    if (added) QObject::connect(window, &QObject::destroyed, [window] { registry().erase(window); });
}

int WindowLevels::level(const QWidget* window) {
    auto it = registry().find(const_cast<QWidget*>(window));
    return it == registry().end() ? 0 : it->second.level;
}

void WindowLevels::remove(QWidget* window) { registry().erase(window); }

void WindowLevels::restack() {
    xcb_connection_t* c = x11::connection();
    if (!c) return;
    struct Shown {
        int level;
        xcb_window_t window;
        xcb_window_t input = 0; // its input-only window, kept right above it
    };
    std::vector<Shown> overrideRedirect;
    std::optional<Shown> anchor; // the highest shown managed window with a level
    QWidget* anchorWidget = nullptr;
    std::set<xcb_window_t> ours, managed;
    for (const auto& [widget, entry] : registry()) {
        if (!widget->isVisible()) continue;
        const xcb_window_t window = x11::rootChildOf(widget);
        if (!window) continue;
        ours.insert(window);
        if (entry.overrideRedirect) {
            const xcb_window_t input = static_cast<OverrideRedirectWindow*>(widget)->inputWindowID();
            if (input) ours.insert(input);
            overrideRedirect.push_back({entry.level, window, input});
            continue;
        }
        managed.insert(window);
        if (!anchor || entry.level > anchor->level) {
            anchor = Shown{entry.level, window};
            anchorWidget = widget;
        }
    }
    RootStackingWatch::shared().ourWindows(ours);
    if (overrideRedirect.empty() && managed.size() < 2) return;
    RootStackingWatch::shared().restacked();

    // The lowest foreign override-redirect window above every managed window: ours stay below it.
    xcb_window_t ceiling = 0;
    if (auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, x11::root()), nullptr)) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        const int count = xcb_query_tree_children_length(tree);
        std::vector<xcb_get_window_attributes_cookie_t> cookies;
        for (int i = 0; i < count; ++i) cookies.push_back(xcb_get_window_attributes(c, children[i]));
        int topManaged = -1;
        std::vector<std::pair<bool, bool>> mappedAndOverride(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            auto* attributes = xcb_get_window_attributes_reply(c, cookies[static_cast<std::size_t>(i)], nullptr);
            if (attributes) {
                mappedAndOverride[static_cast<std::size_t>(i)] = {attributes->map_state == XCB_MAP_STATE_VIEWABLE,
                                                                  attributes->override_redirect != 0};
            }
            std::free(attributes);
            const auto [mapped, override] = mappedAndOverride[static_cast<std::size_t>(i)];
            if (mapped && !override) topManaged = i; // ours too: the popup is a managed window
        }
        // A managed window of ours with a lower level (the picture-in-picture window, mapped after
        // the popup opened) lies above the highest one: the window manager is asked to raise that.
        // It answers with a new stacking order, and with it another restack that puts the
        // override-redirect windows below it again.
        bool anchorPassed = false;
        for (int i = 0; i < count && anchor; ++i) {
            if (children[i] == anchor->window) anchorPassed = true;
            else if (anchorPassed && managed.count(children[i])) {
                anchorWidget->raise();
                break;
            }
        }
        for (int i = topManaged + 1; i < count && !ceiling; ++i) {
            const auto [mapped, override] = mappedAndOverride[static_cast<std::size_t>(i)];
            if (mapped && override && !ours.count(children[i])) ceiling = children[i];
        }
        std::free(tree);
    }

    std::stable_sort(overrideRedirect.begin(), overrideRedirect.end(),
                     [](const Shown& a, const Shown& b) { return a.level < b.level; });
    std::vector<Shown> below, above;
    for (const Shown& shown : overrideRedirect) (anchor && shown.level < anchor->level ? below : above).push_back(shown);
    xcb_window_t previous = anchor ? anchor->window : 0;
    for (auto it = below.rbegin(); it != below.rend(); ++it) {
        if (it->input) {
            configureStacking(c, it->input, XCB_STACK_MODE_BELOW, previous);
            previous = it->input;
        }
        configureStacking(c, it->window, XCB_STACK_MODE_BELOW, previous);
        previous = it->window;
    }
    previous = 0;
    for (const Shown& shown : above) {
        if (previous) configureStacking(c, shown.window, XCB_STACK_MODE_ABOVE, previous);
        else configureStacking(c, shown.window, ceiling ? XCB_STACK_MODE_BELOW : XCB_STACK_MODE_ABOVE, ceiling);
        previous = shown.window;
        if (shown.input) {
            configureStacking(c, shown.input, XCB_STACK_MODE_ABOVE, previous);
            previous = shown.input;
        }
    }
    xcb_flush(c);
}

} // namespace orvessa
