#pragma once
// The presenter pointers the frame view draws: the laser dot, the spotlight, the click rings, the
// magnifier and the keystroke display, and the countdown's badge, made by PresenterParts for each
// frame view. They paint with the view's painter in its own coordinates (display-local points
// converted through the display's height). Main thread.
#include "services/pointers/KeystrokeEngine.h"

#include "models/Color.h"
#include "platform/capture/DisplayGrabber.h"
#include "platform/foundation/Cancellable.h"
#include "platform/foundation/Published.h"
#include "ui/views/FrameViewParts.h"

#include <QImage>

#include <memory>
#include <optional>

namespace orvessa {

class InputMonitor;
class KeystrokeSource;
class LanczosScaler;
class ScreenLockWatch;
class Theme;
class Timer;

class PaintedLaserPointer final : public LaserPointer {
public:
    void setLaserSize(double size) override { laserSize = size; }
    void setMouseLocation(PointD point) override { mouseLocation = point; }
    void drawLaserPointer(FrameCanvas& canvas, const RectL& frame) override;

    PointD mouseLocation;
    Color laserColor{1, 0, 0, 1};
    double laserSize = 10;
};

class PaintedSpotlightPointer final : public SpotlightPointer {
public:
    void setSpotlightRadius(double radius) override { spotlightRadius = radius; }
    void setMouseLocation(PointD point) override { mouseLocation = point; }
    void drawSpotlightOverlay(FrameCanvas& canvas, const RectL& frame) override;

    PointD mouseLocation;
    double spotlightRadius = 100;
};

// Where the pointer is on one display: root pixels turned into that display's local points.
class DisplayPointer {
public:
    DisplayPointer(DisplayList& displays, DisplayID display) : displays_(displays), display_(display) {}
    std::optional<PointD> toLocal(PointD rootPoint) const;
    // The display's height in points (0 when it is gone).
    double height() const;

private:
    DisplayList& displays_;
    DisplayID display_;
};

// Rings where a left or right button is held, from the raw button events of every application;
// the buttons are selected only while `captureMouseClicks` is on. A click released sooner than
// `minimumRingTime` keeps its ring that long: clicks made by programs (xdotool, remote sessions)
// last a few milliseconds, less than one painted, let alone one captured, frame.
class X11MouseClickPointer final : public MouseClickPointer {
public:
    static constexpr double minimumRingTime = 0.25;

    // `monitor` may be none (no X server): nothing is ever pressed.
    X11MouseClickPointer(std::function<void()> needsDisplay, InputMonitor* monitor, DisplayPointer where,
                         Published<bool>* captureMouseClicks);
    ~X11MouseClickPointer() override;

    void setClickColor(const Color& color) override { clickColor = color; }
    void setIsEnabled(std::function<bool()> enabled) override { isEnabled = std::move(enabled); }
    void updateMouseLocation(PointD point) override { mouseLocation = point; }
    void drawClickIndicator(FrameCanvas& canvas, const RectL& frame) override;

    // The handlers of the raw events (root pixels), also for tests.
    void recordMouseDown(PointD rootPoint, std::uint32_t rootChild);
    void recordMouseUp();
    void updateMouseLocationFromScreen(PointD rootPoint, bool redraw);

    PointD mouseLocation;
    Color clickColor{1, 1, 1, 1};
    double clickRadius = 12;
    bool isMousePressed = false;
    std::function<bool()> isEnabled = [] { return true; };

private:
    void setMonitoring(bool on);
    void endPress();
    void startLocationTracking();
    void stopLocationTracking();
    std::optional<PointD> pointerNow() const;

    std::function<void()> needsDisplay_;
    InputMonitor* monitor_;
    DisplayPointer where_;
    Cancellable presses_, releases_, setting_;
    std::shared_ptr<Timer> locationTimer_;
    Clock::time_point pressedAt_;
    std::shared_ptr<Timer> releaseTimer_; // a short click's ring waiting out its time
};

// The magnifier: a circle of radius `circleRadius` around the pointer showing the screen beneath,
// enlarged by `zoomLevel`, from pictures of the square around the pointer that leave the frame's
// overlay window out.
class X11ZoomPointer final : public ZoomPointer {
public:
    X11ZoomPointer(std::function<void()> needsDisplay, DisplayList& displays, DisplayID display,
                   std::function<std::optional<WindowID>()> overlayWindow);
    ~X11ZoomPointer() override;

    void setMouseLocation(PointD point) override;
    void setZoomLevel(double level) override { zoomLevel = level; }
    void startScreenshotCapture() override;
    void stopScreenshotCapture() override;
    void drawZoomPointer(FrameCanvas& canvas, const RectL& frame) override;

    // The enlarged picture for the circle at the pointer now (none without a grab), also for tests.
    std::optional<QImage> magnifiedImage();
    void checkAndCaptureIfNeeded();
    void captureDisplayScreenshot();

    PointD mouseLocation;
    double zoomLevel = 2;
    double circleRadius = 120;
    bool isCapturing = false;
    bool needsScreenshotUpdate = false;
    bool isCapturingInProgress = false;
    // The latest picture: what it shows (display points, top-left origin) and its pixels.
    std::optional<DisplayGrabber::Result> cachedScreenshot;

private:
    std::function<void()> needsDisplay_;
    DisplayList& displays_;
    DisplayID display_;
    std::function<std::optional<WindowID>()> overlayWindow_;
    std::shared_ptr<Timer> screenshotTimer_;
    std::unique_ptr<DisplayGrabber> grabber_;
    std::unique_ptr<LanczosScaler> scaler_;
    std::uint64_t generation_ = 0; // grabs of an earlier start are dropped
    bool degradedLogged_ = false;
    struct Enlarged {
        PixelBufferRef picture; // held, so that a later picture cannot take its address
        RectD crop;
        int side = 0;
        QImage image;
    } enlarged_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The keystroke display over the raw keys of every application, selected from its first draw while
// `showKeystrokes` is on and dropped as soon as it goes off or the overlay ends.
class X11KeystrokeOverlay final : public KeystrokeOverlay {
public:
    X11KeystrokeOverlay(std::function<void()> needsDisplay, InputMonitor* monitor, Published<bool>* showKeystrokes,
                        const Theme* theme);
    ~X11KeystrokeOverlay() override;

    void setIsEnabled(std::function<bool()> enabled) override;
    void drawKeystrokes(FrameCanvas& canvas, const RectL& frame) override;

    KeystrokeEngine& engine() { return engine_; }
    bool monitorsInstalled() const { return source_ != nullptr; }
    // Whether keys are dropped now: a screen saver or locker is active.
    bool isLocked() const;
    // Whether the desktop asks for less motion (XSETTINGS Gtk/EnableAnimations 0).
    static bool reduceMotion();

    void ensureMonitorsInstalled();
    void removeMonitors();

private:
    KeystrokeEngine engine_;
    InputMonitor* monitor_;
    const Theme* theme_;
    std::unique_ptr<KeystrokeSource> source_;
    std::unique_ptr<ScreenLockWatch> lockWatch_;
    Cancellable setting_;
};

// The countdown's badge in the frame's top-right corner.
void drawCountdownBadge(FrameCanvas& canvas, const RectL& frame, double remaining, double interval, const Color& accent);

} // namespace orvessa
