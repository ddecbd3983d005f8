#pragma once
// What our windows ask of the X server beyond Qt, over Qt's own connection (main thread). Each
// call does nothing, or answers nothing, when Qt does not run on X11 (tests on the offscreen
// platform).
#include "platform/foundation/Cancellable.h"

#include <QRegion>
#include <QtGui/qwindowdefs.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <xcb/xcb.h>

class QRect;
class QWidget;

namespace orvessa::x11 {

// Qt's connection, or nullptr off X11.
xcb_connection_t* connection();
xcb_window_t root();
xcb_atom_t atom(const char* name);
// The 32-bit values of a property, or nothing when it is absent or of another form.
std::vector<std::uint32_t> cardinals(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);

// Whether a compositing manager runs (it owns _NET_WM_CM_S<screen>): only then do translucent
// windows show what lies below and can windows fade. Tests may decide it.
bool compositorActive();
// Tests decide the answer; subscribers of onCompositorChanged hear of every change of it.
void setCompositorActiveForTesting(std::optional<bool> active);
// Calls `block` on the main thread after a compositing manager came or went (the owner of
// _NET_WM_CM_S<screen> changed), until the handle is dropped.
[[nodiscard]] Cancellable onCompositorChanged(std::function<void()> block);

// The parts of a top-level widget that take the mouse, in its own coordinates; an empty region lets
// every click through to what lies below.
void setInputShape(QWidget* window, const QRegion& region);

// Where the desktop's panels and docks lie, in root pixels: the windows of type
// _NET_WM_WINDOW_TYPE_DOCK and the strips that windows reserve at the screen's edges for the work
// area (_NET_WM_STRUT_PARTIAL, _NET_WM_STRUT). Read once, and again after the client list, the work
// area or a dock changed. Empty off X11.
QRegion panelArea();
// Calls `block` on the main thread after the panels may have changed, until the handle is dropped.
[[nodiscard]] Cancellable onPanelsChanged(std::function<void()> block);

// The part of a top-level widget that shows at all, in its own device pixels; elsewhere the windows
// below show through even without a compositing manager. clearBoundingShape shows the whole window
// again.
void setBoundingShape(QWidget* window, const std::vector<QRect>& pixels);
void clearBoundingShape(QWidget* window);

// Keeps one window's bounding shape as setBoundingShape would, for a window whose shape is set anew
// after every paint: only what changed since the last shape it set goes to the server, in two
// steps that never uncover what stays (a shape covering many annotations is thousands of
// rectangles, and usually little of it changes). Main thread.
class BoundingShape {
public:
    // `pixels` as setBoundingShape takes them: y-x banded, as paintedRectangles makes them.
    void set(QWidget* window, const std::vector<QRect>& pixels);

private:
    WId window_ = 0;
    std::vector<QRect> rects_; // as last set
};

// An input-only window of the X server's over a top-level widget of ours, stacked right above it
// and as large: it shows nothing, takes the pointer where its input shape lets it, and hands what it
// takes to the widget's own window as if the pointer were there (Qt then delivers it as ever). A
// window shaped to what it paints (no compositing manager) takes the mouse only there, whatever its
// input shape says; this one takes it over what lies below as well. It follows the widget's place,
// visibility and cursor. Does nothing off X11. Main thread.
class InputWindow {
public:
    explicit InputWindow(QWidget* window);
    ~InputWindow();
    InputWindow(const InputWindow&) = delete;
    InputWindow& operator=(const InputWindow&) = delete;

    // The parts that take the mouse, in the widget's coordinates; empty: every click goes through.
    void setInputShape(const QRegion& region);
    // Its X window; 0 while it has none.
    xcb_window_t id() const;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

// The child of the root window that holds a top-level widget: the widget's own window when it is
// override-redirect, else the window manager's frame around it. 0 when it has none.
xcb_window_t rootChildOf(const QWidget* window);
// Whether a root child holds one of our shown top-level widgets, or is the input-only window of one
// (the tray icon's panel is not ours).
bool isOwnRootChild(xcb_window_t window);

// Raises the window and asks the window manager to activate it as a pager would (_NET_ACTIVE_WINDOW
// with source 2), which focus-stealing prevention lets through. Off X11: Qt's activation.
void activate(QWidget* window);

// Puts the window on every desktop (sticky): as its own state before it is shown, by asking the
// window manager once it is.
void makeSticky(QWidget* window);

// Lets a managed window be moved wholly off the screen, or no longer. Window managers keep part of a
// window that asks to go there on screen (openbox a tenth of it, xfwm4 its title bar) except for
// windows that reserve space at a screen edge (panels): the window says it reserves one pixel at the
// top edge of a stretch that lies beyond every monitor, so no space is taken from any.
void allowOffScreen(QWidget* window, bool allowed);

} // namespace orvessa::x11
