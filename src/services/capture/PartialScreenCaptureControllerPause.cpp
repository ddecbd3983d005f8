// Pause (the stream stopped, the pictures frozen as they were shown) and the picture-in-picture
// window's life: made and dropped with its setting, at its remembered place and width.
#include "PartialScreenCaptureController.h"

#include "platform/capture/ScreenCaptureStream.h"
#include "platform/foundation/Log.h"
#include "services/capture/OffscreenWindow.h"
#include "services/capture/PipWindowBase.h"

namespace orvessa {

namespace {
constexpr double pipMargin = 16;
constexpr double pipWidthWithoutAppState = 320;
} // namespace

// MARK: - Pause

void PartialScreenCaptureController::togglePause() {
    std::weak_ptr<PartialScreenCaptureController> weak = weak_from_this();
    if (!appState_ || !appState_->isMirroringPaused()) {
        MainQueue::async([weak] {
            auto self = weak.lock();
            if (!self) return;
            self->isPaused_ = false;
            if (self->previewWindow_) self->previewWindow_->setFrozen(false);
            {
                std::lock_guard guard(self->capturedImageMutex_);
                self->lastCapturedImage_.reset();
            }
            if (self->pipContentView_) self->pipContentView_->setPaused(false);
            // The picture-in-picture blur kept still while paused catches up.
            self->updateBlurMode();
            self->recalculateBlurRect();
            if (!self->stream_) return;
            self->stream_->startCapture([weak](const std::optional<std::string>& error) {
                if (!error) return;
                printLine("Error restarting stream: " + *error);
                MainQueue::async([weak, error = *error] {
                    if (auto owner = weak.lock()) owner->reportFailure(error);
                });
            });
        });
        return;
    }

    isPaused_ = true;
    bool hasPicture = false;
    if (previewWindow_) {
        std::lock_guard guard(capturedImageMutex_);
        hasPicture = lastCapturedImage_ != nullptr;
    } else {
        hasPicture = lastContents_ != nullptr;
    }
    if (!hasPicture) {
        printLine("Warning: No frame available to pause. Reverting pause state.");
        appState_->setMirroringPaused(false);
        isPaused_ = false;
        return;
    }
    MainQueue::async([weak] {
        auto self = weak.lock();
        if (!self) return;
        // The preview freezes what it shows, blur included; frames already on their way were shown.
        if (self->previewWindow_) self->previewWindow_->setFrozen(true);
        if (self->pipContentView_) self->pipContentView_->setPaused(true);
        self->stopStreamForPause();
    });
}

bool PartialScreenCaptureController::isStreamCapturing() const { return stream_ && stream_->isRunning(); }

void PartialScreenCaptureController::stopStreamForPause() {
    if (!stream_) return;
    // Queued on the stream behind what came before, so that a resume queued later runs after it.
    stream_->stopCapture([](const std::optional<std::string>& error) {
        if (error) printLine("Error stopping stream for pause: " + *error);
    });
}

// MARK: - Picture in picture

void PartialScreenCaptureController::setPipWindowFactory(
    std::function<std::unique_ptr<PipWindowBase>(PipWindowParameters)> factory) {
    pipWindowFactory_ = std::move(factory);
}

void PartialScreenCaptureController::setPipWindowVisible(bool visible) {
    std::weak_ptr<PartialScreenCaptureController> weak = weak_from_this();
    MainQueue::async([weak, visible] {
        auto self = weak.lock();
        if (!self) return;
        if (visible) self->showPipWindow();
        else self->hidePipWindow();
    });
}

double PartialScreenCaptureController::pipAspectRatio() const {
    return captureRect_.width / (captureRect_.height <= 1 ? 1 : captureRect_.height);
}

void PartialScreenCaptureController::showPipWindow() {
    if (pipWindow_ || !appState_ || !pipWindowFactory_) return;
    const DisplayID display = displayID_;
    std::weak_ptr<PartialScreenCaptureController> weak = weak_from_this();
    PipWindowParameters parameters;
    parameters.width = appState_->pipWindowWidth();
    parameters.aspectRatio = pipAspectRatio();
    parameters.origin = appState_->pipWindowOrigin(display).value_or(defaultPipOrigin());
    parameters.displayID = display;
    parameters.onMove = [weak, display](PointD origin) {
        auto self = weak.lock();
        if (!self || !self->appState_) return;
        self->appState_->setPipWindowOrigin(display, origin);
        self->appState_->saveSettings();
    };
    // The window goes after its close button's handler has returned. The setting stays on, so the
    // window comes back with the next run or display change.
    parameters.onClose = [weak] {
        MainQueue::async([weak] {
            if (auto self = weak.lock()) self->hidePipWindow();
        });
    };
    parameters.onResize = [weak](double width) {
        auto self = weak.lock();
        if (!self || !self->appState_) return;
        self->appState_->setPipWindowWidth(width);
        self->appState_->saveSettings();
    };
    auto window = pipWindowFactory_(std::move(parameters));
    if (!window) return;
    pipContentView_ = window->contentView();
    PixelBufferRef picture = lastContents_;
    if (!picture) {
        std::lock_guard guard(capturedImageMutex_);
        picture = lastCapturedImage_;
    }
    if (pipContentView_ && picture) pipContentView_->setContents(picture);
    pipWindow_ = std::move(window);
    updateBlurMode();
    pipWindow_->orderFrontRegardless();
}

void PartialScreenCaptureController::hidePipWindow() {
    if (!pipWindow_) return;
    pipWindow_->orderOut();
    pipContentView_ = nullptr;
    pipWindow_.reset();
}

PointD PartialScreenCaptureController::defaultPipOrigin() const {
    std::optional<PreviewScreen> screen = getCaptureScreenInfo();
    if (!screen) {
        const DisplayID main = displays_.snapshot().mainDisplayID;
        for (const auto& candidate : screens())
            if (candidate.displayID == main) screen = candidate;
    }
    if (!screen) return {pipMargin, pipMargin};
    // The stored width, before the window clamps it.
    const double width = appState_ ? appState_->pipWindowWidth() : pipWidthWithoutAppState;
    const RectC& visible = screen->visibleFrame;
    return {visible.maxX() - width - pipMargin, visible.maxY() - width / pipAspectRatio() - pipMargin};
}

} // namespace orvessa
