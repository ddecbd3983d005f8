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
#include "platform/video/BgraToYuv.h"
#include "platform/video/ImageFilters.h"
#include "platform/video/PixelBuffer.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class QPainterPath;

namespace orvessa {

class LanczosScaler;
class OffscreenWindow;
class PipContentViewBase;
class PipWindowBase;
struct PipWindowParameters;
class ScreenCaptureStream;
struct ShareableContent;
class PartialScreenCaptureController;

// A display as the preview window sees it, in global points with y up.
struct PreviewScreen {
    DisplayID displayID = 0;
    RectC frame;        // the whole display
    RectC visibleFrame; // without panels and docks
    double backingScale = 1.0;
    bool operator==(const PreviewScreen&) const = default;
};

// The camera picture for a source of w × h pixels: the buffer's size and where in it the source
// goes (the rest is black).
struct CameraPictureLayout {
    int width = 0, height = 0;
    PictureArea picture;
    bool operator==(const CameraPictureLayout&) const = default;
};

// What a camera picture is rendered with: the application state's and the blur's settings, taken on
// the main thread for the frames that the capture queue renders.
struct CameraRenderSettings {
    int frameRate = 30;
    CameraOutputQuality quality = CameraOutputQuality::balanced;
    bool sharpen = true;
    bool blurAll = false;
    // The rectangles to blur while chosen applications are blurred; nothing otherwise.
    std::optional<std::vector<RectL>> blurRects;
    RectL captureRect;
    double scale = 1.0;
};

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

    // Every captured frame, on the capture queue: rendered for the camera and handed to the frame
    // writer while the camera output is on, else sharpened for the preview; then shown on the main
    // queue.
    virtual void handleSampleBuffer(const PixelBufferRef& frame);
    // Renders the camera picture again from the last source copy with the blur settings now in
    // force, unless a live frame came within 0.15 s. Any thread; the work runs on the main queue.
    virtual void refreshCameraFrameWithCurrentEffects();

    // The preview window: built for the run (only the picture-in-picture window with the camera
    // output on), refitted to a new rectangle, parked or brought back, moved to a new display,
    // ordered out while the camera output is on.
    virtual void showPreview();
    virtual void updatePreviewWindowAspectRatio(RectL rect);
    virtual void updatePreviewWindowPosition();
    virtual void repositionPreviewWindowForDisplayChange();
    virtual void hidePreviewWindowForVirtualCamera();
    virtual void showPreviewWindowForVirtualCamera();
    virtual void windowDidResize();

    // The captured display's screen; the screen a new preview window opens on (another display than
    // the captured one when there is one, else the main display); the screen of the window now.
    std::optional<PreviewScreen> getCaptureScreenInfo() const;
    std::optional<PreviewScreen> getPreviewScreenForNewWindow() const;
    std::optional<PreviewScreen> getPreviewScreen() const;
    // The preview's content size for a capture rectangle: one point per point when it fits and the
    // setting asks for it, else fitted into the visible frame. Sides under 1 count as 1.
    SizeD calculateWindowSize(RectL rect, const PreviewScreen& screen) const;
    // Window frames of a size: parked wholly above the display, its bottom edge on the display's
    // top edge, horizontally centred on the display; centred in the visible frame; kept on the centre of `current` and
    // clamped into the visible frame.
    static RectC hiddenPreviewFrame(SizeD size, const PreviewScreen& screen);
    static RectC centredPreviewFrame(SizeD size, const PreviewScreen& screen);
    static RectC keptPreviewFrame(SizeD size, RectC current, const PreviewScreen& screen);

    // Blur inside the picture (PartialScreenCaptureControllerBlur.cpp). The rectangles are in the
    // capture rectangle's space: the display's points, origin at its lower-left corner, y up.
    // The tracker's notification: its rectangles, or nothing to blur.
    virtual void onVisibleRectsDidUpdate(const Notification& notification);
    // Keeps the rectangles for the camera picture and masks the preview and picture-in-picture
    // pictures with them. Updates are at least 16 ms apart: one that comes sooner waits for the
    // end of the 16 ms, and the newest waiting one wins.
    virtual void updateBlurRects(std::optional<std::vector<RectL>> rects);
    // Asks the window tracker for the rectangles now.
    virtual void recalculateBlurRect();
    // Shows or hides the blurred copies for the blur settings now.
    virtual void updateBlurMode();
    // Whole-picture blur on or off (the tracker's binding, as the setting changes).
    virtual void updateBlur(bool enabled);
    // After the application-blur setting changed, 0.01 s later.
    virtual void updateBlurSpecificApps();
    // The whole-picture blur of the preview's own picture (the blur hotkey and option).
    virtual void updateBlurEffect(bool enabled);
    // The mask of the blurred copy for `rects` on a view of `targetBounds` showing `captureRect`:
    // nothing when one rectangle holds the whole capture rectangle (all blurred), else the
    // areas (an empty path: nothing blurred). In the view's points, y up.
    std::optional<QPainterPath> blurMask(const std::optional<std::vector<RectL>>& rects, RectL captureRect,
                                         RectD targetBounds) const;
    // The rounded areas of the rectangles inside the capture rectangle, scaled to the view, grown by
    // the margins and kept inside it; nothing when no area is left. In the view's points, y up.
    std::optional<QPainterPath> buildBlurMaskPath(const std::vector<RectL>& rects, RectL captureRect,
                                                  RectD targetBounds) const;
    const std::optional<std::vector<RectL>>& lastBlurRects() const { return lastBlurRects_; }

    // Pause and picture-in-picture (PartialScreenCaptureControllerPause.cpp).
    // Applies the application state's pause flag: pausing stops the stream and freezes what the
    // preview and the picture-in-picture window show; resuming starts the same stream again.
    virtual void togglePause();
    // The picture-in-picture window is made by `factory`; without one there is none.
    void setPipWindowFactory(std::function<std::unique_ptr<PipWindowBase>(PipWindowParameters)> factory);
    virtual void setPipWindowVisible(bool visible);
    virtual void showPipWindow();
    virtual void hidePipWindow();
    // Where a new picture-in-picture window opens: 16 points inside the top-right corner of the
    // captured display's visible frame (global points, y up).
    PointD defaultPipOrigin() const;
    PipWindowBase* pipWindow() const { return pipWindow_.get(); }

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
    const std::optional<RectC>& lastProgrammaticFrame() const { return lastProgrammaticFrame_; }
    OffscreenWindow* previewWindow() const { return previewWindow_.get(); }
    // The preview window's outer frame now; nothing without a window.
    std::optional<RectC> previewWindowFrame() const;
    // Whether the window manager's answer to the last placement has been waited for: a move before
    // that counts as the window manager's, not as the user's.
    bool isPreviewPlacementSettled() const { return placementSettleItem_ == 0; }
    const PixelBufferRef& lastContents() const { return lastContents_; }
    int cameraPoolDrops() const;
    const std::set<WindowID>& excludedWindowIDs() const { return excludedWindowIDs_; }
    bool hasStream() const { return static_cast<bool>(stream_); }
    // Whether the stream is capturing now, after every command given to it so far (a pause's stop,
    // say) has run. Waits for the capture queue.
    bool isStreamCapturing() const;
    // The filter of the running stream; nothing before the stream runs.
    virtual std::shared_ptr<const ContentFilter> contentFilter() const { return contentFilter_; }
    const std::optional<StreamConfiguration>& streamConfiguration() const { return streamConfiguration_; }
    bool hasPendingContentFilterUpdate() const { return contentFilterDebounceItem_ != 0 || pendingContentFilterTask_; }

    // The camera picture of a w × h source: a 16:9 landscape picture whose longer side the quality
    // caps, the whole source in it (scaled, centred at even offsets) with black bars.
    static CameraPictureLayout cameraPictureLayout(int width, int height, CameraOutputQuality quality);

protected:
    explicit PartialScreenCaptureController(DisplayList& displays);

    // The displays with their visible frames (from the screens Qt reports, else the whole display).
    virtual std::vector<PreviewScreen> screens() const;

    // Frame handling and camera rendering. The camera rendering's state is under renderMutex_: the
    // calls below without settings take it and read the application state (main thread).
    CameraOutputQuality cameraOutputQuality() const;
    // The render settings from the application state now (main thread), and the ones taken last
    // (any thread; nothing before the first).
    CameraRenderSettings currentRenderSettings() const;
    void updateRenderSettings();
    std::shared_ptr<const CameraRenderSettings> renderSettings() const;
    // A buffer of the captured size for preview pictures and source copies. Any thread.
    PixelBufferRef scratchBuffer(int width, int height);
    // A camera buffer; none while 8 are out, a drop counted and logged at the 1st and every 60th.
    // renderMutex_ held.
    PixelBufferRef cameraBuffer(int width, int height, PixelFormat format);
    // The camera picture of `picture` in `format`, sharpened on the picture area when asked.
    PixelBufferRef renderCameraBuffer(const PixelBufferRef& picture, int sourceWidth, int sourceHeight, bool sharpen,
                                      PixelFormat format);
    PixelBufferRef applyCameraEffects(const PixelBufferRef& picture);
    // White inside the blur rectangles (grown and rounded), black elsewhere, for a picture of
    // `width` × `height` pixels; cached by (rectangles, capture rectangle).
    std::shared_ptr<const Mask8> cameraBlurMaskImage(const std::vector<RectL>& rects, int width, int height);
    // The same with given settings; renderMutex_ held.
    PixelBufferRef renderCameraBuffer(const PixelBufferRef& picture, int sourceWidth, int sourceHeight, bool sharpen,
                                      PixelFormat format, CameraOutputQuality quality);
    PixelBufferRef applyCameraEffects(const PixelBufferRef& picture, const CameraRenderSettings& settings);
    std::shared_ptr<const Mask8> cameraBlurMaskImage(const std::vector<RectL>& rects, RectL captureRect, double scale,
                                                     int width, int height);
    // Hands a camera picture to the frame writer.
    virtual void publishCameraFrame(const PixelBufferRef& buffer, int frameRate);
    // The picture form the frame writer wants now (YUV while its encoder is open).
    virtual PixelFormat cameraPixelFormat() const;

    std::optional<std::vector<RectL>> lastBlurRects_;

private:
    // The capture rate without a store to ask.
    static constexpr int framesPerSecondWithoutAppState = 30;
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
    void applyRectToPreviewLayers(RectL rect);
    // An accepted rectangle update: kept, the camera re-rendered, the masks set on the main queue.
    void acceptBlurRects(std::optional<std::vector<RectL>> rects);
    void applyBlurMask(OffscreenWindow& window, RectD targetBounds, const std::optional<std::vector<RectL>>& rects,
                       RectL captureRect) const;
    void applyBlurMaskPip(PipContentViewBase& view, RectD targetBounds, const std::optional<std::vector<RectL>>& rects,
                          RectL captureRect) const;
    bool blursSpecificApps() const;
    void stopStreamForPause();
    double pipAspectRatio() const;
    // The main-queue steps of one frame: a preview picture shown, a camera picture that went out shown.
    void presentFrame(const PixelBufferRef& picture);
    void showCameraFrame(const PixelBufferRef& buffer);
    void showContents(const PixelBufferRef& contents);
    PixelBufferRef renderCameraPicture(const PixelBufferRef& source, const CameraRenderSettings& settings, PixelFormat format);
    PixelBufferRef blurred(const PixelBufferRef& picture);
    // Preview window placement: frames in global points, read back from the window manager.
    void setPreviewWindowFrame(RectC frame);
    // Frames the window manager gives the window within a moment are taken as the frame asked for.
    void awaitPlacement();
    // Shows the window behind every other one, without the focus.
    void orderPreviewBack();
    // The window's outer size for a content size: the decoration the window manager adds included.
    SizeD previewFrameSize(SizeD content) const;
    void previewWindowGeometryChanged();
    void closePreviewWindow();
    bool hidingPreviewWindow() const;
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
    std::atomic<bool> isPaused_{false}; // read on the capture queue
    PixelBufferRef lastCapturedImage_;  // under capturedImageMutex_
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
    // The newest update that waits for the throttle, and its scheduled acceptance.
    std::optional<std::optional<std::vector<RectL>>> pendingBlurRects_;
    Scheduler::TaskId pendingBlurRectsItem_ = 0;
    std::function<std::unique_ptr<PipWindowBase>(PipWindowParameters)> pipWindowFactory_;
    std::unique_ptr<PipWindowBase> pipWindow_;
    PipContentViewBase* pipContentView_ = nullptr; // the window's
    Scheduler::TaskId contentFilterDebounceItem_ = 0;
    std::shared_ptr<FilterTask> pendingContentFilterTask_;
    double contentFilterDebounceInterval_ = 0.3;
    PixelBufferRef lastContents_;
    Clock::time_point lastCameraFrameRenderedAt_ = Clock::time_point::min();
    double cameraFrameLiveWindow_ = 0.15;
    std::unique_ptr<PixelBufferPool> scratchPool_; // under scratchPoolMutex_ with its size
    SizeD scratchPoolSize_;
    PixelBufferRef lastDisplayedScratchBuffer_;
    PixelBufferRef lastDisplayedCameraBuffer_;

    // The preview window, deleted on the thread that owns it.
    struct WindowDeleter {
        void operator()(OffscreenWindow* window) const;
    };
    std::unique_ptr<OffscreenWindow, WindowDeleter> previewWindow_;
    // While set, frames the window manager gives the window are the result of the frame last asked
    // for, not a move by the user.
    Scheduler::TaskId placementSettleItem_ = 0;
    // The window is shown with the first picture, so that it never shows black.
    bool previewAwaitsPicture_ = false;

    // What the capture queue reads of the main thread's state.
    std::atomic<bool> cameraOutputOn_{false};
    std::atomic<bool> hasPreviewView_{false};
    mutable std::mutex renderSettingsMutex_;
    std::shared_ptr<const CameraRenderSettings> renderSettings_;
    std::mutex capturedImageMutex_;
    std::mutex scratchPoolMutex_;
    ImageFilters captureFilters_; // capture queue, preview pictures

    // Camera rendering: on the capture queue for live frames, on the main thread for a re-render.
    mutable std::mutex renderMutex_;
    // The latest frame rendered for the camera, held for re-rendering it with new effects.
    PixelBufferRef lastSourceFrame_;
    std::shared_ptr<const Mask8> cachedCameraMask_;
    std::optional<std::pair<std::vector<RectL>, RectL>> cachedCameraMaskKey_;
    std::unique_ptr<PixelBufferPool> cameraPool_;
    SizeD cameraPoolSize_;
    int cameraPoolDrops_ = 0;
    ImageFilters renderFilters_;
    BgraToYuv yuvConverter_;
    std::unique_ptr<LanczosScaler> yuvScaler_;
    std::unique_ptr<LanczosScaler> bgraScaler_;

    // Each setup (start or restart) has its number; one superseded by a later setup or by the stop
    // stops the stream it made instead of storing it.
    std::uint64_t setupGeneration_ = 0;
};

} // namespace orvessa
