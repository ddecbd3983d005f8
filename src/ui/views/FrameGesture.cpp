#include "FrameGesture.h"

#include "FrameViewParts.h"

#include "models/FrameGeometry.h"
#include "models/Localization.h"
#include "platform/foundation/NotificationCenter.h"
#include "services/notifications/NotificationManager.h"
#include "state/AppState.h"

#include <cmath>
#include <string>

namespace orvessa {
namespace {

bool isFinite(const RectL& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

// The custom size fields show whole points, halves rounded away from zero.
std::string roundedText(double value) { return std::to_string(static_cast<long long>(std::round(value))); }

} // namespace

FrameGesture::FrameGesture(AppState& appState, NotificationCenter& center, FrameAnnotations& annotations, RectL displayBounds,
                           AspectRatio targetAspectRatio, Host& host)
    : appState_(appState), center_(center), annotations_(annotations), displayBounds_(displayBounds),
      targetAspectRatio_(std::move(targetAspectRatio)), host_(host) {}

void FrameGesture::press(PointD p, Edge edge, bool optionPressed) {
    if (targetAspectRatio_.id == "Full Screen") return;
    if (appState_.lockFrame.get()) {
        NotificationManager::shared().showNotification(
            appState_.localization().localizedString("frame_locked_warning", "Frame is locked. Please unlock first."),
            NotificationManager::errorBackgroundColor, NotificationManager::errorTextColor);
        return;
    }
    const RectL frame = host_.calculateFrameRect();
    annotations_.currentDrawingPath.reset();
    annotations_.placeInFrame(frame);
    const bool move = isCornerEdge(edge) && !optionPressed;
    isDragging = move;
    isResizing = !move;
    resizeEdge = edge;
    lastDragPoint = p;
    initialFrameRect = frame;
    if (!appState_.frameRect.get()) appState_.frameRect = frame;
    if (move) host_.setClosedHandCursor();
    center_.post(highFrequencyEnable);
    host_.updateInteractivity(p);
}

void FrameGesture::drag(PointD p) {
    const std::optional<RectL> stored = appState_.frameRect.get();
    if (!stored) return;
    RectL r = *stored;
    const double dx = p.x - lastDragPoint.x, dy = p.y - lastDragPoint.y;
    if (isDragging) {
        host_.setClosedHandCursor();
        r.x += dx;
        r.y += dy;
    } else if (isResizing) {
        host_.updateCursorForEdge(resizeEdge, false);
        r = resizedByEdge(r, resizeEdge, dx, dy);
        if (const auto ratio = resizeRatio()) {
            // A ratio taken from a frame without height cannot be kept: the step is dropped.
            if (!(*ratio > 0) || !std::isfinite(*ratio)) return;
            r = applyRatio(r, resizeEdge, *ratio, initialFrameRect, displayBounds_);
        }
    }
    // A step that leads nowhere finite never reaches the stored frame.
    if (!isFinite(r)) return;
    const RectL clamped = clampRectToDisplayBounds(r, displayBounds_);
    storingStep_ = true;
    appState_.frameRect = clamped;
    storingStep_ = false;
    if (appState_.useCustomSize.get()) {
        appState_.customWidth = roundedText(clamped.width);
        appState_.customHeight = roundedText(clamped.height);
    }
    const Clock::time_point now = Clock::now();
    const bool due = !lastDragDisplayUpdateTime || now - *lastDragDisplayUpdateTime >= seconds(dragDisplayUpdateInterval);
    if (due) annotations_.placeInFrame(clamped);
    lastDragPoint = p;
    if (due) {
        host_.setNeedsDisplay();
        lastDragDisplayUpdateTime = now;
        center_.post(framePositionChanged);
    }
}

void FrameGesture::release(PointD p, const RectL& frameAtRelease) {
    if (isDragging || isResizing) {
        // The annotations end exactly where the stored frame is.
        if (const auto stored = appState_.frameRect.get()) annotations_.placeInFrame(*stored);
        isDragging = false;
        isResizing = false;
        resizeEdge = Edge::none;
        appState_.saveSettings();
        if (FrameToolbarWindow* toolbar = host_.toolbarWindow()) toolbar->updateFrameRect(frameAtRelease);
        center_.post(framePositionChanged);
        center_.post(highFrequencyDisable);
        lastDragDisplayUpdateTime.reset();
        host_.setNeedsDisplay();
        if (host_.isHoveringBorder()) host_.updateCursorForEdge(edgeForPoint(p, host_.calculateFrameRect()), false);
        else host_.setArrowCursor();
    }
    appState_.saveSettings();
}

std::optional<double> FrameGesture::resizeRatio() const {
    const bool custom = appState_.useCustomSize.get();
    const bool userCreated = appState_.isUserCreatedRatioSelected();
    const bool preset = !custom && !userCreated && !targetAspectRatio_.isFullScreen;
    auto presetRatio = [&] {
        // "Custom" carries no size: its default frame is 500 x 500.
        if (targetAspectRatio_.width <= 0 || targetAspectRatio_.height <= 0) return 1.0;
        return static_cast<double>(targetAspectRatio_.width) / static_cast<double>(targetAspectRatio_.height);
    };
    auto initialRatio = [&] { return initialFrameRect.height > 0 ? initialFrameRect.width / initialFrameRect.height : 0.0; };
    if (!appState_.isRatioLocked()) {
        if (preset) return presetRatio();
        return std::nullopt;
    }
    if (custom) return initialRatio();
    if (preset) return presetRatio();
    if (userCreated) return initialRatio();
    return std::nullopt;
}

RectL FrameGesture::resizedByEdge(RectL r, Edge edge, double dx, double dy) {
    switch (edge) {
    case Edge::top: r.height += dy; break;
    case Edge::bottom: r.y += dy, r.height -= dy; break;
    case Edge::left: r.x += dx, r.width -= dx; break;
    case Edge::right: r.width += dx; break;
    case Edge::topLeft: r.x += dx, r.width -= dx, r.height += dy; break;
    case Edge::topRight: r.width += dx, r.height += dy; break;
    case Edge::bottomLeft: r.x += dx, r.width -= dx, r.y += dy, r.height -= dy; break;
    case Edge::bottomRight: r.width += dx, r.y += dy, r.height -= dy; break;
    case Edge::none: break;
    }
    return r;
}

RectL FrameGesture::applyRatio(RectL r, Edge edge, double ratio, const RectL& initial, const RectL& display) {
    const double DW = display.width, DH = display.height;
    if (isCornerEdge(edge)) {
        const double dw = std::abs(r.width - initial.width), dh = std::abs(r.height - initial.height);
        if (dh < dw) {
            // The width leads; the top edge stays for the bottom corners.
            const double h = r.width / ratio;
            if (edge == Edge::bottomLeft || edge == Edge::bottomRight) r.y -= h - r.height;
            r.height = h;
        } else {
            // The height leads; the right edge stays for the left corners.
            const double w = r.height * ratio;
            if (edge == Edge::topLeft || edge == Edge::bottomLeft) r.x -= w - r.width;
            r.width = w;
        }
    } else if (edge == Edge::top || edge == Edge::bottom) {
        r.width = r.height * ratio;
        if (DW - r.x < r.width) {
            r.width = DW - r.x;
            r.height = (DW - r.x) / ratio;
        }
    } else if (edge == Edge::left || edge == Edge::right) {
        r.height = r.width / ratio;
        if (DH - r.y < r.height) {
            r.height = DH - r.y;
            r.width = (DH - r.y) * ratio;
        }
    }
    return r;
}

} // namespace orvessa
