#pragma once
// What the frame view draws and drives besides the frame and the annotations: the presenter
// pointers (spotlight, laser, magnifier), the click ring, the keystroke display, the countdown and
// the toolbar's window. The view makes them through one factory, so the application gives the real
// ones and tests record what the view does with them. The base classes here draw nothing and do
// nothing. Each part paints into the view's painter in display-local points (y up) through the
// canvas's height, never through a flipped painter. Main thread.
#include "models/Color.h"
#include "platform/display/DisplayList.h"
#include "platform/display/Rects.h"

#include <functional>
#include <memory>

class QPainter;

namespace orvessa {

class AppState;
class DefaultsStore;
class FrameView;
class Toolbar;

// Where a part paints: the frame view's painter (widget coordinates, y down) and the height of the
// display that turns display-local points into them (FramePainting.h). Not `blended`: the window
// shows every pixel opaque or not at all (no compositing manager), so a part whose look depends on
// blending with what lies beneath paints a stand-in.
struct FrameCanvas {
    QPainter& painter;
    double displayHeight;
    bool blended = true;
};

class SpotlightPointer {
public:
    virtual ~SpotlightPointer() = default;
    virtual void setSpotlightRadius(double) {}
    virtual void setMouseLocation(PointD) {}
    // Darkens the frame outside a soft circle around the pointer.
    virtual void drawSpotlightOverlay(FrameCanvas&, const RectL& /*frame*/) {}
};

class LaserPointer {
public:
    virtual ~LaserPointer() = default;
    virtual void setLaserSize(double) {}
    virtual void setMouseLocation(PointD) {}
    virtual void drawLaserPointer(FrameCanvas&, const RectL& /*frame*/) {}
};

class ZoomPointer {
public:
    virtual ~ZoomPointer() = default;
    // A new location asks for a new picture of the display.
    virtual void setMouseLocation(PointD) {}
    virtual void setZoomLevel(double) {}
    virtual void startScreenshotCapture() {}
    virtual void stopScreenshotCapture() {}
    virtual void drawZoomPointer(FrameCanvas&, const RectL& /*frame*/) {}
};

class MouseClickPointer {
public:
    virtual ~MouseClickPointer() = default;
    virtual void setClickColor(const Color&) {}
    // Asked whether rings are wanted.
    virtual void setIsEnabled(std::function<bool()>) {}
    virtual void updateMouseLocation(PointD) {}
    virtual void drawClickIndicator(FrameCanvas&, const RectL& /*frame*/) {}
};

class KeystrokeOverlay {
public:
    virtual ~KeystrokeOverlay() = default;
    // Asked whether keystrokes are shown.
    virtual void setIsEnabled(std::function<bool()>) {}
    virtual void drawKeystrokes(FrameCanvas&, const RectL& /*frame*/) {}
};

// The toolbar's window as the frame sees it: it follows the frame and the display, and is ordered
// front and out. The real one is an override-redirect window at level 1001.
class FrameToolbarWindow {
public:
    virtual ~FrameToolbarWindow() = default;
    virtual void updateFrameRect(const RectL&) {}
    virtual void updateDisplayID(DisplayID) {}
    virtual void updateDisplayBounds(const RectL&) {}
    virtual void orderFront() {}
    virtual void orderOut() {}
};

class FrameViewParts {
public:
    virtual ~FrameViewParts() = default;

    // Each made for one view and kept for its life; `needsDisplay` redraws that view (it does nothing
    // once the view is gone).
    virtual std::unique_ptr<SpotlightPointer> makeSpotlightPointer(std::function<void()> /*needsDisplay*/) {
        return std::make_unique<SpotlightPointer>();
    }
    virtual std::unique_ptr<LaserPointer> makeLaserPointer(std::function<void()>) { return std::make_unique<LaserPointer>(); }
    virtual std::unique_ptr<ZoomPointer> makeZoomPointer(std::function<void()>, DisplayID) {
        return std::make_unique<ZoomPointer>();
    }
    virtual std::unique_ptr<MouseClickPointer> makeMouseClickPointer(std::function<void()>) {
        return std::make_unique<MouseClickPointer>();
    }
    virtual std::unique_ptr<KeystrokeOverlay> makeKeystrokeOverlay(std::function<void()>) {
        return std::make_unique<KeystrokeOverlay>();
    }
    // ToolbarWindow(toolbar:appState:displayBounds:displayID:).
    virtual std::unique_ptr<FrameToolbarWindow> makeToolbarWindow(std::shared_ptr<Toolbar>, AppState&, const RectL& /*displayBounds*/,
                                                                  DisplayID) {
        return std::make_unique<FrameToolbarWindow>();
    }

    // The application state's countdown: its back reference to the state and its tick callback
    // (run when it starts, every second and when it stops).
    virtual void bindCountdownTimer(AppState&, std::function<void()> /*onTimerTick*/) {}
    // The countdown's disc, remaining time and progress ring in the frame.
    virtual void drawTimerDisplay(FrameCanvas&, const RectL& /*frame*/, double /*remaining*/) {}

    // The one-time drawing-tools hint: sets "ToolboxHintShown" in `store` and shows the hint, unless
    // it was shown before. The base only records it.
    virtual void showToolboxHintIfNeeded(DefaultsStore& store);
};

} // namespace orvessa
