// Blur inside the picture: the rectangles of the windows to blur, kept for the camera picture and
// turned into the masks of the blurred copies over the preview and picture-in-picture pictures.
#include "PartialScreenCaptureController.h"

#include "services/capture/OffscreenWindow.h"
#include "services/capture/PipWindowBase.h"

#include <QPainterPath>

#include <algorithm>

namespace orvessa {

namespace {
constexpr double blurSpecificAppsDelay = 0.01;

// Whether `outer` holds all of `inner`.
bool holds(const RectD& outer, const RectD& inner) {
    return outer.minX() <= inner.minX() && outer.minY() <= inner.minY() && outer.maxX() >= inner.maxX() &&
           outer.maxY() >= inner.maxY();
}

bool anyEnabled(const std::vector<BlurredApp>& apps) {
    return std::any_of(apps.begin(), apps.end(), [](const BlurredApp& app) { return app.enabled; });
}
} // namespace

void PartialScreenCaptureController::onVisibleRectsDidUpdate(const Notification& notification) {
    const auto* rects = notification.value<std::vector<RectL>>("visibleRects");
    if (rects && !rects->empty()) updateBlurRects(*rects);
    else updateBlurRects(std::nullopt);
}

void PartialScreenCaptureController::recalculateBlurRect() {
    updateBlurRects(appState_ ? appState_->getVisibleIntersection() : std::nullopt);
}

void PartialScreenCaptureController::updateBlurRects(std::optional<std::vector<RectL>> rects) {
    const Clock::time_point now = Clock::now();
    const Clock::time_point due = lastBlurRectUpdate_ + seconds(blurRectUpdateThrottle_);
    if (now < due) {
        // Too soon after the last accepted one: the newest waits for the end of the spacing.
        pendingBlurRects_ = std::move(rects);
        if (!pendingBlurRectsItem_) {
            std::weak_ptr<PartialScreenCaptureController> weak = weak_from_this();
            pendingBlurRectsItem_ = MainQueue::after(std::chrono::duration<double>(due - now).count(), [weak] {
                auto self = weak.lock();
                if (!self || !self->pendingBlurRects_) return;
                self->pendingBlurRectsItem_ = 0;
                auto pending = std::move(*self->pendingBlurRects_);
                self->pendingBlurRects_.reset();
                self->acceptBlurRects(std::move(pending));
            });
        }
        return;
    }
    if (pendingBlurRectsItem_) MainQueue::cancel(std::exchange(pendingBlurRectsItem_, 0));
    pendingBlurRects_.reset();
    acceptBlurRects(std::move(rects));
}

bool PartialScreenCaptureController::blursSpecificApps() const {
    return appState_ && appState_->blurSpecificApps() && anyEnabled(appState_->blurredApps());
}

void PartialScreenCaptureController::acceptBlurRects(std::optional<std::vector<RectL>> rects) {
    lastBlurRectUpdate_ = Clock::now();
    lastBlurRects_ = rects;
    updateRenderSettings();
    if (blursSpecificApps()) refreshCameraFrameWithCurrentEffects();
    std::weak_ptr<PartialScreenCaptureController> weak = weak_from_this();
    MainQueue::async([weak, rects = std::move(rects)] {
        auto self = weak.lock();
        // Under whole-picture blur the masks stay "all".
        if (!self || self->blurContent_) return;
        if (self->previewWindow_) {
            const RectD bounds{0, 0, double(self->previewWindow_->width()), double(self->previewWindow_->height())};
            self->applyBlurMask(*self->previewWindow_, bounds, rects, self->captureRect_);
        }
        // A paused picture-in-picture window keeps the blur of its last picture.
        if (self->pipContentView_ && self->pipWindow_ && !self->isPaused_)
            self->applyBlurMaskPip(*self->pipContentView_, self->pipWindow_->contentBounds(), rects, self->captureRect_);
    });
}

std::optional<QPainterPath> PartialScreenCaptureController::blurMask(const std::optional<std::vector<RectL>>& rects,
                                                                     RectL captureRect, RectD targetBounds) const {
    if (rects && !rects->empty()) {
        if (std::any_of(rects->begin(), rects->end(), [&](const RectL& r) { return holds(r, captureRect); }))
            return std::nullopt;
        if (auto path = buildBlurMaskPath(*rects, captureRect, targetBounds)) return path;
    }
    return QPainterPath();
}

void PartialScreenCaptureController::applyBlurMask(OffscreenWindow& window, RectD targetBounds,
                                                   const std::optional<std::vector<RectL>>& rects, RectL captureRect) const {
    window.setBlurMask(blurMask(rects, captureRect, targetBounds));
}

void PartialScreenCaptureController::applyBlurMaskPip(PipContentViewBase& view, RectD targetBounds,
                                                      const std::optional<std::vector<RectL>>& rects,
                                                      RectL captureRect) const {
    if (auto mask = blurMask(rects, captureRect, targetBounds)) view.setBlurMask(std::move(mask));
    else view.clearBlurMask();
}

std::optional<QPainterPath> PartialScreenCaptureController::buildBlurMaskPath(const std::vector<RectL>& rects,
                                                                              RectL captureRect, RectD targetBounds) const {
    const double sx = targetBounds.width / captureRect.width, sy = targetBounds.height / captureRect.height;
    QPainterPath path;
    bool added = false;
    for (const RectL& r : rects) {
        const double cx0 = std::max(r.minX(), captureRect.minX()), cx1 = std::min(r.maxX(), captureRect.maxX());
        const double cy0 = std::max(r.minY(), captureRect.minY()), cy1 = std::min(r.maxY(), captureRect.maxY());
        if (!(cx1 > cx0) || !(cy1 > cy0)) continue;
        // In the target, grown by the margins (target points), kept inside it.
        const double minX = sx * (cx0 - captureRect.minX()) - horizontalBlurRectBuffer_;
        const double maxX = sx * (cx1 - captureRect.minX()) + horizontalBlurRectBuffer_;
        const double minY = sy * (cy0 - captureRect.minY()) - verticalBlurRectBuffer_;
        const double maxY = sy * (cy1 - captureRect.minY()) + verticalBlurRectBuffer_;
        const double x0 = std::max(0.0, std::min(targetBounds.width, minX));
        const double y0 = std::max(0.0, std::min(targetBounds.height, minY));
        const double x1 = std::max(0.0, std::min(targetBounds.width, maxX));
        const double y1 = std::max(0.0, std::min(targetBounds.height, maxY));
        if (!(x1 > x0) || !(y1 > y0)) continue;
        path.addRoundedRect(QRectF(x0, y0, x1 - x0, y1 - y0), blurRectCornerRadius_, blurRectCornerRadius_);
        added = true;
    }
    if (!added) return std::nullopt;
    return path;
}

void PartialScreenCaptureController::updateBlurMode() {
    std::weak_ptr<PartialScreenCaptureController> weak = weak_from_this();
    MainQueue::async([weak] {
        auto self = weak.lock();
        // Without a preview there is no blurred copy to show (the camera picture is blurred itself).
        if (!self || !self->previewWindow_) return;
        const bool pipFollows = self->pipContentView_ && !self->isPaused_;
        if (!self->blurContent_ && !self->blursSpecificApps()) {
            self->previewWindow_->setBlurVisible(false);
            if (pipFollows) self->pipContentView_->setBlurVisible(false);
            return;
        }
        self->previewWindow_->setBlurVisible(true);
        if (pipFollows) self->pipContentView_->setBlurVisible(true);
        if (self->blurContent_) self->previewWindow_->setBlurMask(std::nullopt);
        else if (self->appState_ && self->appState_->blurSpecificApps()) self->recalculateBlurRect();
    });
}

void PartialScreenCaptureController::updateBlur(bool enabled) {
    blurContent_ = enabled;
    updateRenderSettings();
    updateBlurMode();
    refreshCameraFrameWithCurrentEffects();
}

void PartialScreenCaptureController::updateBlurSpecificApps() {
    std::weak_ptr<PartialScreenCaptureController> weak = weak_from_this();
    MainQueue::after(blurSpecificAppsDelay, [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->updateRenderSettings();
        self->updateBlurMode();
        self->refreshCameraFrameWithCurrentEffects();
    });
}

void PartialScreenCaptureController::updateBlurEffect(bool enabled) {
    if (!previewWindow_) return;
    std::weak_ptr<PartialScreenCaptureController> weak = weak_from_this();
    MainQueue::async([weak, enabled] {
        auto self = weak.lock();
        if (!self || !self->previewWindow_) return;
        self->previewWindow_->setPictureBlurred(enabled);
        if (!self->pipContentView_ || self->isPaused_) return;
        self->pipContentView_->setBlurVisible(enabled);
        if (enabled) self->pipContentView_->clearBlurMask();
    });
}

} // namespace orvessa
