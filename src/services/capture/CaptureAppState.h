#pragma once
// What the capture controller reads from the application state and reports to it. The application
// state implements it; every call is on the main thread.
#include "models/AppRules.h"
#include "models/SettingEnums.h"
#include "platform/display/DisplayList.h"
#include "platform/display/Rects.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvessa {

class PartialScreenCaptureController;

class CaptureAppState {
public:
    // The capture frame rate in frames per second (15, 24, 30, 60 or 120).
    virtual int captureFPS() const = 0;
    virtual bool virtualCameraEnabled() const = 0;
    virtual bool isMirroring() const = 0;
    // Caps the camera picture's longer side (1280, 1920 or none).
    virtual CameraOutputQuality cameraOutputQuality() const = 0;
    virtual bool blurContent() const = 0;
    virtual bool blurSpecificApps() const = 0;
    virtual std::vector<BlurredApp> blurredApps() const = 0;
    // The preview window: one point per point when the capture rectangle fits the screen; the
    // window's title; parked above the top edge of its display.
    virtual bool usePreviewScale1x1() const = 0;
    virtual std::string previewWindowTitle() const = 0;
    virtual bool hidePreviewWindow() const = 0;
    virtual bool excludeAppsFromMirroring() const = 0;
    virtual std::vector<ExcludedApp> excludedApps() const = 0;
    virtual std::vector<CustomExcludeRule> customExcludeRules() const = 0;
    virtual bool showPipWindow() const = 0;
    // The picture-in-picture window's width in points, and its origin per display (global points,
    // y up); nothing for a display where it never was.
    virtual double pipWindowWidth() const = 0;
    virtual void setPipWindowWidth(double width) = 0;
    virtual std::optional<PointD> pipWindowOrigin(DisplayID display) const = 0;
    virtual void setPipWindowOrigin(DisplayID display, PointD origin) = 0;
    // Writes the settings soon (debounced).
    virtual void saveSettings() = 0;
    // The window number of the frame overlay's window; nothing without an overlay or its window.
    virtual std::optional<std::int64_t> frameOverlayWindowNumber() const = 0;
    // The pause the user asked for; the controller sets it back when a pause cannot be made.
    virtual bool isMirroringPaused() const = 0;
    virtual void setMirroringPaused(bool paused) = 0;
    // The window tracker's rectangles to blur now, in the frame's space; nothing when none.
    virtual std::optional<std::vector<RectL>> getVisibleIntersection() = 0;
    // `controller` could not set up its capture, or its capture stopped by itself: the session ends
    // the run with an error, unless `controller` no longer runs it.
    virtual void captureDidFail(const PartialScreenCaptureController& controller, const std::string& error) = 0;

protected:
    ~CaptureAppState() = default;
};

} // namespace orvessa
