#pragma once
// Our windows that float at a level above the others (frame overlay 1000, toolbar 1001, border 1002,
// display badge and toasts 1004): X has no window levels, so these are override-redirect windows,
// never managed or focused by the window manager, which we keep stacked in level order ourselves.
// Managed windows of ours that also have a level (the picture-in-picture window 3, the open popup
// 1003) take part in the order: the override-redirect windows below the highest one's level go just
// below it, and it is kept above the others.
#include "platform/foundation/Cancellable.h"

#include <QRegion>
#include <QWidget>

#include <cstdint>
#include <memory>

namespace orvessa {

class DesktopWindows;
namespace x11 {
class InputWindow;
}

class OverrideRedirectWindow : public QWidget {
public:
    // Frameless, translucent (ARGB), shown without activation, on every desktop by nature.
    // `acceptsFocus`: the window may take the keyboard focus while the user clicks into it.
    explicit OverrideRedirectWindow(int level, bool acceptsFocus = false);
    ~OverrideRedirectWindow() override;

    int level() const;
    void setLevel(int level);

    // The parts that take the mouse, in window coordinates, except where a panel or dock of the
    // desktop lies (its clicks stay its own); empty: every click goes through.
    void setInputShape(const QRegion& region);
    // A window shaped to what it paints (no compositing manager) takes the mouse only where it
    // paints; `on` has the whole input shape take it, through an input-only window right above.
    void setInputBeyondShape(bool on);
    // That input-only window; 0 without one.
    std::uint32_t inputWindowID() const;

    // Shows the window without activating it and restacks every leveled window.
    void orderFront();
    void orderOut() { hide(); }

private:
    void applyInputShape();

    QRegion inputShape_;
    std::unique_ptr<x11::InputWindow> inputWindow_;
    Cancellable panelWatch_;
};

// The level of each of our top-level windows and their restacking. Main thread.
class WindowLevels {
public:
    // Gives a window of ours a level (again); managed windows too. Forgotten when it is destroyed.
    static void setLevel(QWidget* window, int level);
    static int level(const QWidget* window);
    static void remove(QWidget* window);

    // Puts every shown override-redirect window of ours in level order (higher above), above every
    // managed window except that the highest shown managed window with a level keeps those of lower
    // levels below it, and has the window manager raise it over our other managed windows with a
    // level. Never above another client's override-redirect window (menus, tooltips, screen
    // lockers) that lies above the managed windows. A window manager that raises a managed window
    // over ours is answered by a restack, at most ten times a second.
    static void restack();
    // Restacks when the desktop's window events show one of ours covered (see restack()).
    static void followDesktop(DesktopWindows& desktop);
};

} // namespace orvessa
