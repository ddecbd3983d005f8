// Frame handling and camera rendering: every captured frame is sharpened and shown in the preview,
// or, with the camera output on, blurred where needed, fitted into a 16:9 picture and handed to the
// camera frame writer on the capture queue, where it arrived; the main thread shows what went out.
#include "PartialScreenCaptureController.h"

#include "camera_link/CameraLink.h"
#include "camera_link/VirtualCameraFrameWriter.h"
#include "platform/foundation/Log.h"
#include "platform/video/LanczosScaler.h"
#include "services/capture/OffscreenWindow.h"
#include "services/capture/PipWindowBase.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace orvessa {

namespace {
constexpr double previewSharpenIntensity = 0.5;
constexpr double cameraSharpenIntensity = 0.7;
constexpr int cameraPoolAllocationThreshold = 8;
// Preview pictures, source copies and blur passes in use at once stay well below this.
constexpr int scratchPoolLimit = 16;
constexpr double sixteenByNine = 16.0 / 9.0;

// Whether `seconds` have not yet passed since `since` (never for the distant past).
bool within(Clock::time_point since, double seconds) {
    return since != Clock::time_point::min() && Clock::now() - since < orvessa::seconds(seconds);
}

// The nearest even number (4:2:0 chroma covers two pixels each way).
int roundToEven(double value) { return 2 * static_cast<int>(std::lround(value / 2.0)); }

} // namespace

CameraPictureLayout PartialScreenCaptureController::cameraPictureLayout(int w, int h, CameraOutputQuality quality) {
    if (w < 1 || h < 1) return {};
    const auto cap = maxDimension(quality);
    if (std::abs(double(w) / h - sixteenByNine) < 0.005) {
        int width = w, height = h;
        if (cap) {
            const double s = double(*cap) / std::max(w, h);
            if (s < 1) {
                width = std::max(1, static_cast<int>(std::lround(s * w)));
                height = std::max(1, static_cast<int>(std::lround(s * h)));
            }
        }
        return {width, height, {0, 0, width, height}};
    }
    const double limit = cap ? double(*cap) : std::numeric_limits<double>::infinity();
    const double tw = std::min(std::max(double(w), h * sixteenByNine), limit);
    const double th = tw * 9.0 / 16.0;
    const int width = std::max(1, static_cast<int>(std::lround(tw)));
    const int height = std::max(1, static_cast<int>(std::lround(th)));
    const double s = std::min(th / h, tw / w);
    const int pictureWidth = std::clamp(static_cast<int>(std::lround(s * w)), 1, width);
    const int pictureHeight = std::clamp(static_cast<int>(std::lround(s * h)), 1, height);
    // Centred, at even offsets that keep the picture inside.
    const int x = std::clamp(roundToEven((tw - s * w) / 2), 0, (width - pictureWidth) & ~1);
    const int y = std::clamp(roundToEven((th - s * h) / 2), 0, (height - pictureHeight) & ~1);
    return {width, height, {x, y, pictureWidth, pictureHeight}};
}

CameraOutputQuality PartialScreenCaptureController::cameraOutputQuality() const {
    return appState_ ? appState_->cameraOutputQuality() : CameraOutputQuality::balanced;
}

CameraRenderSettings PartialScreenCaptureController::currentRenderSettings() const {
    CameraRenderSettings settings;
    settings.frameRate = appState_ ? appState_->captureFPS() : framesPerSecondWithoutAppState;
    settings.quality = cameraOutputQuality();
    settings.sharpen = !appState_ || !appState_->blurContent();
    settings.blurAll = blurContent_;
    if (appState_ && appState_->blurSpecificApps() && lastBlurRects_ && !lastBlurRects_->empty()) {
        const auto apps = appState_->blurredApps();
        if (std::any_of(apps.begin(), apps.end(), [](const BlurredApp& app) { return app.enabled; }))
            settings.blurRects = *lastBlurRects_;
    }
    settings.captureRect = captureRect_;
    settings.scale = getCaptureScreen();
    return settings;
}

void PartialScreenCaptureController::updateRenderSettings() {
    auto settings = std::make_shared<const CameraRenderSettings>(currentRenderSettings());
    std::lock_guard guard(renderSettingsMutex_);
    renderSettings_ = std::move(settings);
}

std::shared_ptr<const CameraRenderSettings> PartialScreenCaptureController::renderSettings() const {
    std::lock_guard guard(renderSettingsMutex_);
    return renderSettings_;
}

void PartialScreenCaptureController::handleSampleBuffer(const PixelBufferRef& frame) {
    if (isPaused_ || !frame) return;
    std::weak_ptr<PartialScreenCaptureController> weak = weak_from_this();
    if (cameraOutputOn_) {
        // Rendered and handed to the frame writer here, with the settings the main thread took
        // last; the main thread only shows what went out.
        auto settings = renderSettings();
        if (!settings) return;
        if (hasPreviewView_) {
            // The pause snapshot: the frame is held (it is held for re-rendering anyway).
            std::lock_guard guard(capturedImageMutex_);
            lastCapturedImage_ = frame;
        }
        PixelBufferRef buffer;
        {
            std::lock_guard guard(renderMutex_);
            lastSourceFrame_ = frame;
            buffer = renderCameraPicture(frame, *settings, cameraPixelFormat());
            if (buffer) publishCameraFrame(buffer, settings->frameRate);
        }
        if (buffer)
            MainQueue::async([weak, buffer] {
                if (auto self = weak.lock()) self->showCameraFrame(buffer);
            });
        return;
    }
    // Sharpened into a buffer of our own, so the stream has its buffer back at once.
    auto picture = scratchBuffer(frame->width(), frame->height());
    if (!picture) return;
    captureFilters_.unsharpMask(*frame, *picture, previewSharpenIntensity);
    if (hasPreviewView_) {
        std::lock_guard guard(capturedImageMutex_);
        lastCapturedImage_ = picture; // the pause snapshot
    }
    MainQueue::async([weak, picture] {
        if (auto self = weak.lock()) self->presentFrame(picture);
    });
}

void PartialScreenCaptureController::presentFrame(const PixelBufferRef& picture) {
    cameraOutputOn_ = appState_ && appState_->virtualCameraEnabled();
    if (cameraOutputOn_) {
        // The camera output came on while the picture was under way: it goes to the camera as it
        // is (the frames after it are rendered where they arrive).
        updateRenderSettings();
        PixelBufferRef buffer;
        {
            std::lock_guard guard(renderMutex_);
            lastSourceFrame_ = picture;
            buffer = renderCameraPicture(picture, currentRenderSettings(), cameraPixelFormat());
            if (buffer) publishCameraFrame(buffer, currentRenderSettings().frameRate);
        }
        if (buffer) showCameraFrame(buffer);
        return;
    }
    showContents(picture);
    lastDisplayedScratchBuffer_ = picture;
}

void PartialScreenCaptureController::showCameraFrame(const PixelBufferRef& buffer) {
    cameraOutputOn_ = appState_ && appState_->virtualCameraEnabled();
    lastCameraFrameRenderedAt_ = Clock::now();
    showContents(buffer);
    lastDisplayedCameraBuffer_ = buffer;
    // What the application state says now goes into the next frame.
    updateRenderSettings();
}

void PartialScreenCaptureController::showContents(const PixelBufferRef& contents) {
    lastContents_ = contents;
    if (previewWindow_) {
        previewWindow_->setContents(contents);
        if (previewAwaitsPicture_) orderPreviewBack();
    }
    if (pipContentView_) pipContentView_->setContents(contents);
}

void PartialScreenCaptureController::publishCameraFrame(const PixelBufferRef& buffer, int frameRate) {
    VirtualCameraFrameWriter::shared().enqueuePublish(buffer, frameRate);
}

PixelFormat PartialScreenCaptureController::cameraPixelFormat() const {
    return VirtualCameraFrameWriter::shared().preferredPixelFormat();
}

PixelBufferRef PartialScreenCaptureController::scratchBuffer(int width, int height) {
    std::lock_guard guard(scratchPoolMutex_);
    const SizeD size{double(width), double(height)};
    if (!scratchPool_ || scratchPoolSize_ != size) {
        scratchPoolSize_ = size;
        scratchPool_ = width > 0 && height > 0 ? std::make_unique<PixelBufferPool>(width, height, PixelFormat::bgra, scratchPoolLimit)
                                               : nullptr;
    }
    int status = 0;
    return scratchPool_ ? scratchPool_->create(status) : nullptr;
}

int PartialScreenCaptureController::cameraPoolDrops() const {
    std::lock_guard guard(renderMutex_);
    return cameraPoolDrops_;
}

PixelBufferRef PartialScreenCaptureController::cameraBuffer(int width, int height, PixelFormat format) {
    const SizeD size{double(width), double(height)};
    if (!cameraPool_ || cameraPoolSize_ != size || cameraPool_->pixelFormat() != format) {
        cameraPoolSize_ = size;
        cameraPool_ = width > 0 && height > 0 ? std::make_unique<PixelBufferPool>(width, height, format, cameraPoolAllocationThreshold)
                                              : nullptr;
    }
    if (!cameraPool_) return nullptr;
    int status = 0;
    auto buffer = cameraPool_->create(status);
    if (status == PixelBufferPool::outOfBuffers) {
        ++cameraPoolDrops_;
        if (cameraPoolDrops_ % 60 == 1)
            virtualCameraLog().error("camera buffer pool exhausted, dropping frame (total %d)", cameraPoolDrops_);
    }
    return buffer;
}

PixelBufferRef PartialScreenCaptureController::renderCameraBuffer(const PixelBufferRef& picture, int sourceWidth,
                                                                  int sourceHeight, bool sharpen, PixelFormat format) {
    std::lock_guard guard(renderMutex_);
    return renderCameraBuffer(picture, sourceWidth, sourceHeight, sharpen, format, cameraOutputQuality());
}

PixelBufferRef PartialScreenCaptureController::renderCameraBuffer(const PixelBufferRef& picture, int sourceWidth,
                                                                  int sourceHeight, bool sharpen, PixelFormat format,
                                                                  CameraOutputQuality quality) {
    if (!picture || sourceWidth < 1 || sourceHeight < 1) return nullptr;
    const auto layout = cameraPictureLayout(sourceWidth, sourceHeight, quality);
    auto buffer = cameraBuffer(layout.width, layout.height, format);
    if (!buffer) return nullptr;
    buffer->setPresentationTime(picture->presentationTime());
    ImageFilters::fillBlackOutside(*buffer, layout.picture);
    const double intensity = sharpen ? cameraSharpenIntensity : 0.0;
    // The usual case, a picture of its own size into YUV, in one pass with its sharpening.
    if (format == PixelFormat::yuv420p && layout.picture.width == sourceWidth && layout.picture.height == sourceHeight &&
        yuvConverter_.convert(*picture, *buffer, layout.picture, intensity))
        return buffer;
    auto& scaler = format == PixelFormat::bgra ? bgraScaler_ : yuvScaler_;
    // The raw path has no encoder to wait for: its slower BGRA scale runs on two threads.
    if (!scaler) scaler = std::make_unique<LanczosScaler>(format == PixelFormat::bgra ? 2 : 1);
    if (!scaler->scale(*picture, *buffer, layout.picture)) return nullptr;
    if (sharpen) renderFilters_.unsharpMask(*buffer, layout.picture, cameraSharpenIntensity);
    return buffer;
}

PixelBufferRef PartialScreenCaptureController::renderCameraPicture(const PixelBufferRef& source,
                                                                   const CameraRenderSettings& settings, PixelFormat format) {
    const auto processed = applyCameraEffects(source, settings);
    return renderCameraBuffer(processed, source->width(), source->height(), settings.sharpen, format, settings.quality);
}

PixelBufferRef PartialScreenCaptureController::blurred(const PixelBufferRef& picture) {
    auto buffer = scratchBuffer(picture->width(), picture->height());
    if (!buffer) return picture;
    renderFilters_.gaussianBlur(*picture, *buffer, OffscreenWindow::blurSigma);
    return buffer;
}

PixelBufferRef PartialScreenCaptureController::applyCameraEffects(const PixelBufferRef& picture) {
    std::lock_guard guard(renderMutex_);
    return applyCameraEffects(picture, currentRenderSettings());
}

PixelBufferRef PartialScreenCaptureController::applyCameraEffects(const PixelBufferRef& picture,
                                                                  const CameraRenderSettings& settings) {
    if (settings.blurAll) return blurred(picture);
    if (!settings.blurRects) return picture;
    const auto mask = cameraBlurMaskImage(*settings.blurRects, settings.captureRect, settings.scale, picture->width(),
                                          picture->height());
    if (!mask) return picture;
    auto blurredPicture = blurred(picture);
    auto out = scratchBuffer(picture->width(), picture->height());
    if (!out || blurredPicture == picture) return picture;
    ImageFilters::blendWithMask(*blurredPicture, *picture, *mask, *out);
    return out;
}

std::shared_ptr<const Mask8> PartialScreenCaptureController::cameraBlurMaskImage(const std::vector<RectL>& rects,
                                                                                 int width, int height) {
    std::lock_guard guard(renderMutex_);
    return cameraBlurMaskImage(rects, captureRect_, getCaptureScreen(), width, height);
}

std::shared_ptr<const Mask8> PartialScreenCaptureController::cameraBlurMaskImage(const std::vector<RectL>& rects,
                                                                                 RectL captureRect, double scale,
                                                                                 int width, int height) {
    if (cachedCameraMask_ && cachedCameraMaskKey_ && cachedCameraMaskKey_->first == rects &&
        cachedCameraMaskKey_->second == captureRect)
        return cachedCameraMask_;
    if (width <= 0 || height <= 0) return nullptr;
    auto mask = std::make_shared<Mask8>(Mask8{width, height, std::vector<std::uint8_t>(std::size_t(width) * height, 0)});
    QImage image(mask->pixels.data(), width, height, width, QImage::Format_Grayscale8);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const RectD bounds{0, 0, double(width), double(height)};
    for (const auto& r : rects) {
        const double x0 = std::max(r.minX(), captureRect.minX()), x1 = std::min(r.maxX(), captureRect.maxX());
        const double y0 = std::max(r.minY(), captureRect.minY()), y1 = std::min(r.maxY(), captureRect.maxY());
        if (!(x1 > x0) || !(y1 > y0)) continue;
        // Pixels from the picture's lower-left corner, grown by the buffers, inside the picture.
        const double left = std::max(bounds.minX(), scale * (x0 - captureRect.minX()) - horizontalBlurRectBuffer_);
        const double right = std::min(bounds.maxX(), scale * (x1 - captureRect.minX()) + horizontalBlurRectBuffer_);
        const double bottom = std::max(bounds.minY(), scale * (y0 - captureRect.minY()) - verticalBlurRectBuffer_);
        const double top = std::min(bounds.maxY(), scale * (y1 - captureRect.minY()) + verticalBlurRectBuffer_);
        if (!(right > left) || !(top > bottom)) continue;
        QPainterPath path;
        // The image's rows run downward: y flips about the picture's height.
        path.addRoundedRect(QRectF(left, height - top, right - left, top - bottom), blurRectCornerRadius_, blurRectCornerRadius_);
        painter.fillPath(path, Qt::white);
    }
    painter.end();
    cachedCameraMask_ = mask;
    cachedCameraMaskKey_ = std::make_pair(rects, captureRect);
    return mask;
}

void PartialScreenCaptureController::refreshCameraFrameWithCurrentEffects() {
    std::weak_ptr<PartialScreenCaptureController> weak = weak_from_this();
    MainQueue::async([weak] {
        auto self = weak.lock();
        if (!self || self->isPaused_ || !self->appState_ || !self->appState_->virtualCameraEnabled() ||
            !self->appState_->isMirroring())
            return;
        // A live frame came in lately: the next one carries the new effects.
        if (within(self->lastCameraFrameRenderedAt_, self->cameraFrameLiveWindow_)) return;
        self->updateRenderSettings();
        const auto settings = self->currentRenderSettings();
        PixelBufferRef buffer;
        {
            std::lock_guard guard(self->renderMutex_);
            const auto source = self->lastSourceFrame_;
            if (!source || source->width() < 1 || source->height() < 1) return;
            buffer = self->renderCameraPicture(source, settings, self->cameraPixelFormat());
            if (buffer) self->publishCameraFrame(buffer, settings.frameRate);
        }
        if (buffer) self->showCameraFrame(buffer);
    });
}

} // namespace orvessa
