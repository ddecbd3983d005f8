#pragma once
// The application state as the capture controller sees it, with settable values and a record of
// what the controller reported.
#include "services/capture/CaptureAppState.h"

#include <map>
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
    double pipWidth = 320;
    std::map<DisplayID, PointD> pipOrigins;
    int saves = 0;
    std::optional<std::int64_t> overlayWindow;
    std::optional<bool> paused;
    std::vector<std::string> failures;
    // What the window tracker answers.
    std::optional<std::vector<RectL>> visibleRects;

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
    double pipWindowWidth() const override { return pipWidth; }
    void setPipWindowWidth(double width) override { pipWidth = width; }
    std::optional<PointD> pipWindowOrigin(DisplayID display) const override {
        auto it = pipOrigins.find(display);
        return it == pipOrigins.end() ? std::nullopt : std::optional(it->second);
    }
    void setPipWindowOrigin(DisplayID display, PointD origin) override { pipOrigins[display] = origin; }
    void saveSettings() override { ++saves; }
    std::optional<std::int64_t> frameOverlayWindowNumber() const override { return overlayWindow; }
    bool isMirroringPaused() const override { return paused.value_or(false); }
    void setMirroringPaused(bool value) override { paused = value; }
    std::optional<std::vector<RectL>> getVisibleIntersection() override { return visibleRects; }
    void captureDidFail(const PartialScreenCaptureController&, const std::string& error) override { failures.push_back(error); }
};

inline CustomExcludeRule excludeRule(std::string app, std::string pattern, bool enabled = true) {
    return CustomExcludeRule{Uuid::random(), std::move(app), std::move(pattern), false, enabled};
}

} // namespace orvessa::test
