#pragma once
// SessionActions that record each call in order, with what the state holds at that moment where it
// matters, and answer whether a capture controller and an overlay exist as the test says.
#include "controllers/SessionActions.h"

#include <string>
#include <vector>

namespace orvessa::test {

class RecordingActions final : public SessionActions {
public:
    std::vector<std::string> log;
    bool controller = false;
    bool overlay = false;

    std::vector<std::string> take() { return std::exchange(log, {}); }

    void saveSettings() override { log.push_back("save"); }
    void startCapture() override { log.push_back("startCapture"); }
    void stopCapture() override { log.push_back("stopCapture"); }
    void toggleFrame() override { log.push_back("toggleFrame"); }
    void createFrameOverlay() override { log.push_back("createFrameOverlay"); }
    void removeFrameOverlay() override { log.push_back("removeFrameOverlay"); }
    void disableDrawingAndPointers() override { log.push_back("disableDrawingAndPointers"); }
    void updateCaptureRect() override { log.push_back("updateCaptureRect"); }
    void updateCaptureSettings() override { log.push_back("updateCaptureSettings"); }
    void updateCustomFrameIfNeeded() override { log.push_back("updateCustomFrameIfNeeded"); }
    void refreshKeystrokeOverlay() override { log.push_back("refreshKeystrokeOverlay"); }
    void updateExcludedAppsFilter() override { log.push_back("updateExcludedAppsFilter"); }
    void updateWindowObserverState() override { log.push_back("updateWindowObserverState"); }
    void updatePreviewWindowPosition() override { log.push_back("updatePreviewWindowPosition"); }
    void updatePipWindowVisibility() override { log.push_back("updatePipWindowVisibility"); }
    void updateDisplayWhileMirroring(DisplayID d) override { log.push_back("updateDisplayWhileMirroring(" + std::to_string(d) + ")"); }
    void savePreferredDisplayForCurrentSetup(DisplayID d) override { log.push_back("savePreferredDisplay(" + std::to_string(d) + ")"); }
    void applyRatioHotkey(const std::string& id) override { log.push_back("applyRatioHotkey(" + id + ")"); }
    void addSavedRatio() override { log.push_back("addSavedRatio"); }
    void updateSavedRatio(const SavedRatio& r) override { log.push_back("updateSavedRatio(" + r.name + ")"); }
    void deleteSavedRatio(const std::string& id) override { log.push_back("deleteSavedRatio(" + id + ")"); }
    void snapFrameToActiveWindow() override { log.push_back("snapFrameToActiveWindow"); }
    void toggleAutoFollowActiveWindow() override { log.push_back("toggleAutoFollowActiveWindow"); }
    bool hasCaptureController() const override { return controller; }
    void updateInsets(double) override { log.push_back("updateInsets"); }
    void updateBlurEffect(bool on) override { log.push_back(on ? "updateBlurEffect(1)" : "updateBlurEffect(0)"); }
    bool hasFrameOverlay() const override { return overlay; }
    void updateFrameOverlay() override { log.push_back("updateFrameOverlay"); }
    void requestAccessibilityPermission(const std::string& d) override { log.push_back("requestAccessibility(" + d.substr(0, 17) + ")"); }
    void requestScreenCapturePermission() override { log.push_back("requestScreenCapture"); }
    void showNoAppsSelectedDialog() override { log.push_back("noAppsNotice"); }
    void resizeActiveWindow(const RectL&) override { log.push_back("resizeActiveWindow"); }
    void stopWindowTracking() override { log.push_back("stopTracking"); }
    void stopPeriodicUpdateChecks() override { log.push_back("stopPeriodicChecks"); }
    void checkForUpdates() override { log.push_back("checkForUpdates"); }
    void showDisplayBadge(DisplayID d) override { log.push_back("badge(" + std::to_string(d) + ")"); }
    void hideMenuWindow() override { log.push_back("hideMenuWindow"); }
    void showSettingsWindow() override { log.push_back("showSettings"); }
    void terminateSoon() override { log.push_back("terminateSoon"); }
};

} // namespace orvessa::test
