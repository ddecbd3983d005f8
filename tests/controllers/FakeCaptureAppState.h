#pragma once
// The application state as the capture controller sees it, with settable values and a record of
// what the controller reported.
#include "controllers/CaptureAppState.h"

#include <mutex>

namespace orvessa::test {

class FakeCaptureAppState final : public CaptureAppState {
public:
    int fps = 60;
    bool camera = false;
    bool mirroring = true;
    CameraOutputQuality quality = CameraOutputQuality::balanced;
    bool blur = false;
    bool blurApps = false;
    std::vector<BlurredApp> blurred;
    bool scale1x1 = true;
    std::string title = "Orvessa Preview";
    bool hidePreview = false;
    bool excluding = false;
    std::vector<ExcludedApp> apps;
    std::vector<CustomExcludeRule> rules;
    bool pip = false;
    std::optional<std::int64_t> overlayWindow;
    std::optional<bool> paused;
    std::vector<std::string> failures;

    int captureFPS() const override { return fps; }
    bool virtualCameraEnabled() const override { return camera; }
    bool isMirroring() const override { return mirroring; }
    CameraOutputQuality cameraOutputQuality() const override { return quality; }
    bool blurContent() const override { return blur; }
    bool blurSpecificApps() const override { return blurApps; }
    std::vector<BlurredApp> blurredApps() const override { return blurred; }
    bool usePreviewScale1x1() const override { return scale1x1; }
    std::string previewWindowTitle() const override { return title; }
    bool hidePreviewWindow() const override { return hidePreview; }
    bool excludeAppsFromMirroring() const override { return excluding; }
    std::vector<ExcludedApp> excludedApps() const override { return apps; }
    std::vector<CustomExcludeRule> customExcludeRules() const override { return rules; }
    bool showPipWindow() const override { return pip; }
    std::optional<std::int64_t> frameOverlayWindowNumber() const override { return overlayWindow; }
    void setMirroringPaused(bool value) override { paused = value; }
    void captureDidFail(const PartialScreenCaptureController&, const std::string& error) override { failures.push_back(error); }
};

inline CustomExcludeRule excludeRule(std::string app, std::string pattern, bool enabled = true) {
    return CustomExcludeRule{Uuid::random(), std::move(app), std::move(pattern), false, enabled};
}

} // namespace orvessa::test
