#pragma once
// How the popup and the settings reactions reach the session: every call that changes something
// outside the state's plain properties goes through here, named as its owner names it. The
// application's implementation forwards to the AppState, the running capture controller and the
// shared services; tests record the calls. Main thread.
#include "models/AspectRatio.h"
#include "platform/display/DisplayList.h"
#include "platform/display/Rects.h"

#include <string>

namespace orvessa {

class SessionActions {
public:
    virtual ~SessionActions() = default;

    // AppState.
    virtual void saveSettings() = 0;
    virtual void startCapture() = 0;
    virtual void stopCapture() = 0;
    virtual void toggleFrame() = 0;
    virtual void createFrameOverlay() = 0;
    virtual void removeFrameOverlay() = 0;
    virtual void disableDrawingAndPointers() = 0;
    virtual void updateCaptureRect() = 0;
    virtual void updateCaptureSettings() = 0;
    virtual void updateCustomFrameIfNeeded() = 0;
    virtual void refreshKeystrokeOverlay() = 0;
    virtual void updateExcludedAppsFilter() = 0;
    virtual void updateWindowObserverState() = 0;
    virtual void updatePreviewWindowPosition() = 0;
    virtual void updatePipWindowVisibility() = 0;
    virtual void updateDisplayWhileMirroring(DisplayID previousDisplay) = 0;
    virtual void savePreferredDisplayForCurrentSetup(DisplayID display) = 0;
    // A preset or saved ratio chosen in the grid (the hotkey's steps).
    virtual void applyRatioHotkey(const std::string& id) = 0;
    virtual void addSavedRatio() = 0;
    virtual void updateSavedRatio(const SavedRatio& ratio) = 0;
    virtual void deleteSavedRatio(const std::string& id) = 0;
    virtual void snapFrameToActiveWindow() = 0;
    virtual void toggleAutoFollowActiveWindow() = 0;

    // The running capture controller; nothing while there is none.
    virtual bool hasCaptureController() const = 0;
    virtual void updateInsets(double inset) = 0;
    virtual void updateBlurEffect(bool blur) = 0;
    // The frame overlay rebuilt in place with the state's current colours and opacity, its
    // drawings kept; nothing while there is no overlay.
    virtual bool hasFrameOverlay() const = 0;
    virtual void updateFrameOverlay() = 0;

    // Services.
    virtual void requestAccessibilityPermission(const std::string& description) = 0;
    virtual void requestScreenCapturePermission() = 0;
    // The one-time notice that no applications are chosen (it stores its flag).
    virtual void showNoAppsSelectedDialog() = 0;
    // The active window takes the frame's place and size (display points, y up).
    virtual void resizeActiveWindow(const RectL& frame) = 0;
    virtual void stopWindowTracking() = 0;
    virtual void stopPeriodicUpdateChecks() = 0;
    virtual void checkForUpdates() = 0;
    // The "Display N" badge on the display's screen for 3 s.
    virtual void showDisplayBadge(DisplayID display) = 0;

    // The application delegate.
    virtual void hideMenuWindow() = 0;
    virtual void showSettingsWindow() = 0;
    // Ends the application 0.1 s from now.
    virtual void terminateSoon() = 0;
};

} // namespace orvessa
