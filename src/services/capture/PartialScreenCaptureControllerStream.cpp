// The stream's setup, restart and stop, and the content filter with its rebuilds.
#include "PartialScreenCaptureController.h"

#include "camera_link/VirtualCameraFrameWriter.h"
#include "platform/capture/ScreenCaptureStream.h"
#include "platform/capture/ShareableContent.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/SerialQueue.h"
#include "platform/windows/AppIdentity.h"

#include <limits>
#include <thread>

namespace orvessa {

namespace {
constexpr auto setupDelay = std::chrono::milliseconds(100);

void inBackground(std::function<void()> task) { GlobalQueue::shared().async(std::move(task)); }
} // namespace

void PartialScreenCaptureController::beginFrameServing() { VirtualCameraFrameWriter::shared().beginFrameServing(); }
void PartialScreenCaptureController::endFrameServing() { VirtualCameraFrameWriter::shared().endFrameServing(); }

void PartialScreenCaptureController::reportFailure(const std::string& error) {
    if (appState_) appState_->captureDidFail(*this, error);
}

void PartialScreenCaptureController::setupCapture(RectL captureRect, bool captureCursor, bool captureMouseClicks,
                                                  bool blurContent) {
    captureRect_ = captureRect;
    captureCursor_ = captureCursor;
    captureMouseClicks_ = captureMouseClicks;
    blurContent_ = blurContent;
    cameraOutputOn_ = appState_ && appState_->virtualCameraEnabled();
    updateRenderSettings();
    if (cameraOutputOn_) beginFrameServing();
    setupStreamCapture(++setupGeneration_);
}

// The setup waits 100 ms, builds the filter from the shareable content off the main thread, then on
// the main thread the configuration and the stream, whose output is added and capture started off it
// again. Each step that comes back to the main thread ends quietly when a later setup or the stop
// has superseded it.
void PartialScreenCaptureController::setupStreamCapture(std::uint64_t generation) {
    auto self = shared_from_this();
    inBackground([self, generation] {
        std::this_thread::sleep_for(setupDelay);
        MainQueue::async([self, generation] {
            if (generation != self->setupGeneration_) return;
            inBackground([self, generation, inputs = self->contentFilterInputs()] {
                std::string error;
                auto content = ShareableContent::current(&error);
                if (!content) {
                    printLine("Failed to setup screen capture: " + error);
                    MainQueue::async([self, error] { self->reportFailure(error); });
                    return;
                }
                auto filter = makeContentFilter(*content, inputs);
                if (!filter) {
                    printLine("Failed to create content filter");
                    MainQueue::async([self] { self->reportFailure("Failed to create content filter"); });
                    return;
                }
                MainQueue::async([self, generation, filter = std::move(*filter)]() mutable {
                    self->continueSetup(generation, std::move(filter));
                });
            });
        });
    });
}

void PartialScreenCaptureController::continueSetup(std::uint64_t generation, ContentFilter filter) {
    if (generation != setupGeneration_) return;
    contentFilter_ = std::make_shared<const ContentFilter>(filter);
    streamConfiguration_ = makeStreamConfiguration();
    auto stream = std::make_shared<ScreenCaptureStream>(std::move(filter), *streamConfiguration_);
    auto output = std::make_shared<StreamOutput>(weak_from_this());
    streamOutput_ = output;
    auto self = shared_from_this();
    inBackground([self, generation, stream, output] {
        std::weak_ptr<StreamOutput> weakOutput = output;
        if (auto error = stream->addStreamOutput([weakOutput](const PixelBufferRef& frame) {
                if (auto receiver = weakOutput.lock()) receiver->didOutputSampleBuffer(frame);
            })) {
            printLine("Failed to setup screen capture: " + *error);
            MainQueue::async([self, error = *error] { self->reportFailure(error); });
            return;
        }
        // A stream that stops by itself (the X server went away, an X error) is reported too.
        std::weak_ptr<PartialScreenCaptureController> weak = self;
        stream->setStopHandler([weak](const std::string& error) {
            MainQueue::async([weak, error] {
                if (auto owner = weak.lock()) owner->reportFailure(error);
            });
        });
        MainQueue::async([self, generation, stream] { self->finishSetup(generation, stream); });
    });
}

void PartialScreenCaptureController::finishSetup(std::uint64_t generation, std::shared_ptr<ScreenCaptureStream> stream) {
    if (generation != setupGeneration_) {
        stopStreamInBackground(std::move(stream));
        return;
    }
    stream_ = stream;
    auto self = shared_from_this();
    inBackground([self, stream] {
        if (auto error = stream->startCapture()) {
            printLine("Failed to setup screen capture: " + *error);
            MainQueue::async([self, error = *error] { self->reportFailure(error); });
        }
    });
}

void PartialScreenCaptureController::stopStreamInBackground(std::shared_ptr<ScreenCaptureStream> stream) {
    inBackground([stream]() mutable {
        stream->stopCapture();
        // The stream's queue is joined here, off the main thread.
        stream.reset();
    });
}

std::optional<WindowID> PartialScreenCaptureController::getFrameOverlayWindow() const {
    if (!appState_) return std::nullopt;
    const auto number = appState_->frameOverlayWindowNumber();
    if (!number || *number < 0 || *number > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<WindowID>(*number);
}

ContentFilterInputs PartialScreenCaptureController::contentFilterInputs() const {
    ContentFilterInputs inputs;
    inputs.displayID = displayID_;
    inputs.hasAppState = appState_ != nullptr;
    if (appState_) {
        inputs.excludeAppsFromMirroring = appState_->excludeAppsFromMirroring();
        inputs.excludedApps = appState_->excludedApps();
        inputs.customExcludeRules = appState_->customExcludeRules();
    }
    inputs.excludedWindowIDs = excludedWindowIDs_;
    inputs.frameOverlayWindowID = getFrameOverlayWindow();
    return inputs;
}

std::optional<ContentFilter> PartialScreenCaptureController::makeContentFilter(const ShareableContent& content,
                                                                              const ContentFilterInputs& inputs) {
    const Display* display = nullptr;
    for (const auto& candidate : content.displays)
        if (candidate.id == inputs.displayID) {
            display = &candidate;
            break;
        }
    if (!display) return std::nullopt;
    const RunningApplication* own = nullptr;
    for (const auto& app : content.applications)
        if (app.bundleIdentifier == AppIdentity::ownApplicationID) {
            own = &app;
            break;
        }
    if (!own) {
        printLine("Failed to find current application");
        return std::nullopt;
    }
    std::vector<RunningApplication> excluded{*own};
    std::vector<WindowID> excepted;
    auto windowExists = [&](WindowID id) {
        for (const auto& window : content.windows)
            if (window.windowID == id) return true;
        return false;
    };
    std::vector<LiveTitleRule> liveRules;
    const bool excluding = inputs.hasAppState && inputs.excludeAppsFromMirroring;
    if (excluding) {
        std::set<std::string> appsWithRules;
        for (const auto& rule : inputs.customExcludeRules)
            if (rule.enabled) {
                appsWithRules.insert(rule.appBundleIdentifier);
                liveRules.push_back({rule.appBundleIdentifier, [rule](const std::string& title) { return rule.matches(title); }});
            }
        for (const auto& app : inputs.excludedApps) {
            if (!app.enabled || appsWithRules.contains(app.identifier)) continue;
            // The filter leaves out every running instance of an application it names.
            for (const auto& running : content.applications)
                if (!running.isOwn && running.bundleIdentifier == app.identifier) {
                    excluded.push_back(running);
                    break;
                }
        }
        for (auto id : inputs.excludedWindowIDs)
            if (windowExists(id)) excepted.push_back(id);
    }
    if (inputs.frameOverlayWindowID && windowExists(*inputs.frameOverlayWindowID))
        excepted.push_back(*inputs.frameOverlayWindowID);
    ContentFilter filter(display->id, std::move(excluded), std::move(excepted));
    filter.setLiveTitleRules(std::move(liveRules));
    return filter;
}

void PartialScreenCaptureController::updateContentFilter(std::shared_ptr<FilterTask> task) {
    if (!stream_) {
        if (pendingContentFilterTask_ == task) pendingContentFilterTask_.reset();
        return;
    }
    std::weak_ptr<PartialScreenCaptureController> weak = weak_from_this();
    inBackground([weak, task, stream = stream_, inputs = contentFilterInputs()] {
        // Ends the task on the main thread; with a new filter, that filter is stored unless the task
        // was cancelled meanwhile (the stream keeps it then).
        auto finish = [&](std::optional<ContentFilter> applied) {
            MainQueue::async([weak, task, applied = std::move(applied)] {
                auto self = weak.lock();
                if (!self) return;
                if (self->pendingContentFilterTask_ == task) self->pendingContentFilterTask_.reset();
                if (applied && !task->cancelled) self->contentFilter_ = std::make_shared<const ContentFilter>(*applied);
            });
        };
        std::string error;
        auto content = ShareableContent::current(&error);
        if (!content) {
            if (!task->cancelled) printLine("Error updating content filter: " + error);
            return finish(std::nullopt);
        }
        if (task->cancelled) return finish(std::nullopt);
        auto filter = makeContentFilter(*content, inputs);
        if (!filter || task->cancelled) return finish(std::nullopt);
        if (auto failure = stream->updateContentFilter(*filter)) {
            printLine("Error updating content filter: " + *failure);
            return finish(std::nullopt);
        }
        finish(std::move(filter));
    });
}

void PartialScreenCaptureController::restartStream() {
    cancelContentFilterUpdates();
    const auto generation = ++setupGeneration_;
    auto self = shared_from_this();
    inBackground([self, generation, stream = stream_] {
        if (stream) {
            if (auto error = stream->stopCapture()) printLine("Error stopping stream: " + *error);
        }
        MainQueue::async([self, generation] {
            if (generation == self->setupGeneration_) self->setupStreamCapture(generation);
        });
    });
}

void PartialScreenCaptureController::stopCapture() {
    cancelContentFilterUpdates();
    ++setupGeneration_; // a setup still under way stops what it made
    endFrameServing();
    if (pendingBlurRectsItem_) MainQueue::cancel(std::exchange(pendingBlurRectsItem_, 0));
    // The preview goes with the run. The timer is ended here, on the main loop, because the
    // controller itself may be let go later, by background work, after the main loop has gone.
    if (aspectRatioUpdateTimer_) std::exchange(aspectRatioUpdateTimer_, nullptr)->invalidate();
    pendingCaptureRect_.reset();
    pendingBlurRects_.reset();
    lastBlurRects_.reset();
    {
        std::lock_guard guard(renderMutex_);
        cachedCameraMask_.reset();
        cachedCameraMaskKey_.reset();
        lastSourceFrame_.reset();
    }
    lastCameraFrameRenderedAt_ = Clock::time_point::min();
    isPaused_ = false;
    {
        std::lock_guard guard(capturedImageMutex_);
        lastCapturedImage_.reset();
    }
    lastDisplayedScratchBuffer_.reset();
    lastDisplayedCameraBuffer_.reset();
    lastProgrammaticFrame_.reset();
    std::weak_ptr<PartialScreenCaptureController> weak = weak_from_this();
    MainQueue::async([weak] {
        if (auto self = weak.lock(); self && self->appState_) self->appState_->setMirroringPaused(false);
    });
    auto self = shared_from_this();
    inBackground([self, stream = stream_]() mutable {
        if (stream) {
            if (auto error = stream->stopCapture()) printLine("Error stopping stream: " + *error);
        }
        stream.reset();
        MainQueue::async([self] {
            self->stream_.reset();
            self->streamOutput_.reset();
        });
    });
    // The window's observers go with it.
    closePreviewWindow();
    hidePipWindow();
}

} // namespace orvessa
