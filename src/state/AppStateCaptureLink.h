#pragma once
// The application state as the capture controller reads it, and where the controller's failures
// go. One per state, for every controller of every run.
#include "AppState.h"
#include "SessionParts.h"

#include "services/capture/CaptureAppState.h"

namespace orvessa {

class AppState::CaptureLink final : public CaptureAppState {
public:
    explicit CaptureLink(AppState& state) : state_(state) {}

    int captureFPS() const override { return static_cast<int>(state_.captureFPS.get()); }
    bool virtualCameraEnabled() const override { return state_.virtualCameraEnabled.get(); }
    bool isMirroring() const override { return state_.isMirroring.get(); }
    CameraOutputQuality cameraOutputQuality() const override { return state_.cameraOutputQuality.get(); }
    bool blurContent() const override { return state_.blurContent.get(); }
    bool blurSpecificApps() const override { return state_.blurSpecificApps.get(); }
    std::vector<BlurredApp> blurredApps() const override { return state_.blurredApps.get(); }
    bool usePreviewScale1x1() const override { return state_.usePreviewScale1x1.get(); }
    std::string previewWindowTitle() const override { return state_.previewWindowTitle.get(); }
    bool hidePreviewWindow() const override { return state_.hidePreviewWindow.get(); }
    bool excludeAppsFromMirroring() const override { return state_.excludeAppsFromMirroring.get(); }
    std::vector<ExcludedApp> excludedApps() const override { return state_.excludedApps.get(); }
    std::vector<CustomExcludeRule> customExcludeRules() const override { return state_.customExcludeRules.get(); }
    bool showPipWindow() const override { return state_.showPipWindow.get(); }
    double pipWindowWidth() const override { return state_.pipWindowWidth.get(); }
    void setPipWindowWidth(double width) override { state_.pipWindowWidth = width; }
    std::optional<PointD> pipWindowOrigin(DisplayID display) const override {
        const auto& origins = state_.pipWindowOriginByDisplay;
        auto it = origins.find(display);
        return it == origins.end() ? std::nullopt : std::optional(it->second);
    }
    void setPipWindowOrigin(DisplayID display, PointD origin) override {
        state_.pipWindowOriginByDisplay.insert_or_assign(display, origin);
    }
    void saveSettings() override { state_.saveSettings(); }
    std::optional<std::int64_t> frameOverlayWindowNumber() const override {
        return state_.parts_->frameOverlayWindowNumber();
    }
    bool isMirroringPaused() const override { return state_.isMirroringPaused.get(); }
    void setMirroringPaused(bool paused) override { state_.isMirroringPaused = paused; }
    std::optional<std::vector<RectL>> getVisibleIntersection() override { return state_.parts_->getVisibleIntersection(); }
    void captureDidFail(const PartialScreenCaptureController& controller, const std::string& error) override {
        state_.captureDidFail(controller, error);
    }

private:
    AppState& state_;
};

} // namespace orvessa
