#pragma once
// The capture pipeline of one mirroring run: one capture stream of the region inside the frame on one
// display, with a content filter that hides our own windows (except the frame overlay) and, on
// request, chosen applications and title-matched windows. Created by the start of mirroring, dropped
// after stopCapture(). Its public operations run on the main thread; the stream's setup, restart and
// stop and each filter rebuild run as background tasks that hand their results back to the main
// queue, so every field below belongs to the main thread.
#include "CaptureAppState.h"

#include "platform/capture/ContentFilter.h"
#include "platform/capture/StreamConfiguration.h"
#include "platform/display/DisplayList.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Scheduler.h"
#include "platform/video/PixelBuffer.h"

#include <atomic>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace orvessa {

class ScreenCaptureStream;
struct ShareableContent;
class PartialScreenCaptureController;

// Receives the stream's frames on the capture queue and hands them to the controller while it lives.
class StreamOutput {
public:
    explicit StreamOutput(std::weak_ptr<PartialScreenCaptureController> controller) : controller(std::move(controller)) {}
    void didOutputSampleBuffer(const PixelBufferRef& frame);

    std::weak_ptr<PartialScreenCaptureController> controller;
};

// What the content filter is built from, read on the main thread.
struct ContentFilterInputs {
    DisplayID displayID = 0;
    bool hasAppState = false;
    bool excludeAppsFromMirroring = false;
    std::vector<ExcludedApp> excludedApps;
    std::vector<CustomExcludeRule> customExcludeRules;
    std::set<WindowID> excludedWindowIDs;
    std::optional<WindowID> frameOverlayWindowID;
};

class PartialScreenCaptureController : public std::enable_shared_from_this<PartialScreenCaptureController> {
public:
    // Registered for the window tracker's visible-rectangle notification from creation to destruction.
    static std::shared_ptr<PartialScreenCaptureController> create(DisplayList& displays);
    virtual ~PartialScreenCaptureController();
    PartialScreenCaptureController(const PartialScreenCaptureController&) = delete;
    PartialScreenCaptureController& operator=(const PartialScreenCaptureController&) = delete;

    // The application state, not owned; nullptr when there is none.
    virtual void setAppState(CaptureAppState* appState);
    virtual void updateInsets(double insetInPixels);
    virtual void updateHideTitleBar(bool hideTitleBar);
    virtual void setDisplayID(DisplayID displayID);
    virtual void setupCapture(RectL captureRect, bool captureCursor, bool captureMouseClicks, bool blurContent);
    virtual void updateCaptureSettings(bool captureCursor, bool captureMouseClicks);
    virtual void updateCaptureRect(RectL rect);
    virtual void updateFrameRate(int framesPerSecond);
    virtual void updateExcludedAppsFilter();
    virtual void updateExcludedWindows(const std::set<WindowID>& windowIDs);
    virtual void updateDisplay(DisplayID displayID, RectL captureRect);
    virtual void stopCapture();

    // Frame handling (capture queue), preview window, blur, pause and picture-in-picture: the
    // operations the capture calls into; they do nothing yet.
    virtual void handleSampleBuffer(const PixelBufferRef& frame);
    virtual void onVisibleRectsDidUpdate(const Notification& notification);
    virtual void updateBlurRects(const std::vector<RectL>& rects);
    virtual void showPreview();
    virtual void updatePreviewWindowAspectRatio(RectL rect);
    virtual void repositionPreviewWindowForDisplayChange();
    virtual void showPipWindow();
    virtual void hidePipWindow();

    // The source rectangle of a capture rectangle: inset by min(0.45 w, 0.45 h, inset) (never
    // negative), then in the display's top-left coordinates.
    RectT convertToScreenCaptureKitCoordinates(RectL rect) const;
    FrameInterval getFrameInterval() const;
    // The backing scale of the captured display, else of the main display, else 1.
    double getCaptureScreen() const;

    // The content filter of `content` for `inputs`; nothing when the display or our own application
    // is missing (the latter prints "Failed to find current application").
    static std::optional<ContentFilter> makeContentFilter(const ShareableContent& content,
                                                          const ContentFilterInputs& inputs);

    DisplayID displayID() const { return displayID_; }
    RectL captureRect() const { return captureRect_; }
    double insetInPixels() const { return insetInPixels_; }
    bool captureCursor() const { return captureCursor_; }
    bool captureMouseClicks() const { return captureMouseClicks_; }
    bool blurContent() const { return blurContent_; }
    bool hideTitleBar() const { return hideTitleBar_; }
    bool isPaused() const { return isPaused_; }
    bool hasCustomPreviewPosition() const { return hasCustomPreviewPosition_; }
    const std::set<WindowID>& excludedWindowIDs() const { return excludedWindowIDs_; }
    bool hasStream() const { return static_cast<bool>(stream_); }
    std::shared_ptr<const ContentFilter> contentFilter() const { return contentFilter_; }
    const std::optional<StreamConfiguration>& streamConfiguration() const { return streamConfiguration_; }
    bool hasPendingContentFilterUpdate() const { return contentFilterDebounceItem_ != 0 || pendingContentFilterTask_; }

protected:
    explicit PartialScreenCaptureController(DisplayList& displays);

private:
    // A filter rebuild that a newer one, a restart or the stop can cancel.
    struct FilterTask {
        std::atomic<bool> cancelled{false};
    };

    void setupStreamCapture(std::uint64_t generation);
    void continueSetup(std::uint64_t generation, ContentFilter filter);
    void finishSetup(std::uint64_t generation, std::shared_ptr<ScreenCaptureStream> stream);
    ContentFilterInputs contentFilterInputs() const;
    std::optional<WindowID> getFrameOverlayWindow() const;
    StreamConfiguration makeStreamConfiguration() const;
    void applySourceRect(StreamConfiguration& configuration) const;
    void updateStreamConfiguration(const StreamConfiguration& configuration);
    void scheduleContentFilterUpdate();
    void cancelContentFilterUpdates();
    void startContentFilterTask();
    void updateContentFilter(std::shared_ptr<FilterTask> task);
    void restartStream();
    void recalculateBlurRect();
    void applyRectToPreviewLayers(RectL rect);
    bool hasPipWindow() const;
    void reportFailure(const std::string& error);
    // Frame serving of the camera frame writer.
    void beginFrameServing();
    void endFrameServing();
    void stopStreamInBackground(std::shared_ptr<ScreenCaptureStream> stream);

    DisplayList& displays_;
    ObserverToken visibleRectsObserver_;

    DisplayID displayID_ = 0;
    std::shared_ptr<ScreenCaptureStream> stream_;
    std::shared_ptr<StreamOutput> streamOutput_;
    RectL captureRect_;
    double insetInPixels_ = 5.0;
    double blurRadius_ = 10.0;
    double horizontalBlurRectBuffer_ = 5.0;
    double verticalBlurRectBuffer_ = 5.0;
    double blurRectCornerRadius_ = 5.0;
    bool isPaused_ = false;
    PixelBufferRef lastCapturedImage_;
    CaptureAppState* appState_ = nullptr;
    std::set<WindowID> excludedWindowIDs_;
    bool captureCursor_ = true;
    bool captureMouseClicks_ = false;
    bool blurContent_ = false;
    bool hideTitleBar_ = false;
    std::shared_ptr<Timer> aspectRatioUpdateTimer_;
    std::optional<RectL> pendingCaptureRect_;
    std::optional<RectC> lastProgrammaticFrame_;
    bool hasCustomPreviewPosition_ = false;
    std::shared_ptr<const ContentFilter> contentFilter_;
    std::optional<StreamConfiguration> streamConfiguration_;
    Clock::time_point lastBlurRectUpdate_;
    double blurRectUpdateThrottle_ = 0.016;
    Scheduler::TaskId contentFilterDebounceItem_ = 0;
    std::shared_ptr<FilterTask> pendingContentFilterTask_;
    double contentFilterDebounceInterval_ = 0.3;
    std::optional<std::vector<RectL>> lastBlurRects_;
    std::optional<std::pair<std::vector<RectL>, RectL>> cachedCameraMaskKey_;
    PixelBufferRef lastSourceFrame_;
    Clock::time_point lastSourceFrameCopyAt_ = Clock::time_point::min();
    double sourceFrameCopyInterval_ = 0.1;
    Clock::time_point lastCameraFrameRenderedAt_ = Clock::time_point::min();
    double cameraFrameLiveWindow_ = 0.15;
    SizeD scratchPoolSize_;
    SizeD cameraPoolSize_;
    int cameraPoolDrops_ = 0;
    PixelBufferRef lastDisplayedScratchBuffer_;
    PixelBufferRef lastDisplayedCameraBuffer_;

    // Each setup (start or restart) has its number; one superseded by a later setup or by the stop
    // stops the stream it made instead of storing it.
    std::uint64_t setupGeneration_ = 0;
};

} // namespace orvessa
