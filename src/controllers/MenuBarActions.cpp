#include "MenuBarActions.h"

#include "SessionActions.h"
#include "state/AppState.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace orvessa::MenuBarActions {
namespace {

// The size for `v` typed into one side with the aspect a = width / height kept, fitted into W x H.
// Sides stay at least 1.
SizeD keepAspect(double v, bool isWidth, double a, double W, double H) {
    double width, height;
    if (isWidth) {
        width = v;
        height = std::round(v / a);
        if (height > H) {
            height = H;
            width = std::min(W, std::round(a * H));
        }
    } else {
        height = v;
        width = std::round(a * v);
        if (width > W) {
            width = W;
            height = std::min(H, std::round(W / a));
        }
    }
    return {std::max(1.0, width), std::max(1.0, height)};
}

std::string wholeText(double value) { return std::to_string(static_cast<long long>(std::trunc(value))); }

bool isCustom(const AppState& s) { return s.selectedAspectRatio.get().id == "Custom"; }

// The frame rebuilt, and while mirroring the capture moved, after a typed size.
void followFrame(AppState& s, SessionActions& a) {
    if (s.showFrame.get() || s.isMirroring.get()) a.createFrameOverlay();
    if (s.isMirroring.get()) a.updateCaptureRect();
}

} // namespace

std::optional<long long> parseWholeNumber(const std::string& text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    long long value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt; // too large
    return negative ? -value : value;
}

RectL adjustFrameRectToBounds(const RectL& rect, const AppState& appState, DisplayID display) {
    const RectL bounds = appState.getDisplayBounds(display);
    const double W = bounds.width, H = bounds.height;
    double x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    if (W < w) w = W;
    if (H < h) h = H;
    if (x + w > W) x = W - w;
    if (x < 0) x = 0;
    if (y + h > H) y = H - h;
    if (y < 0) y = 0;
    return RectL(x, y, w, h);
}

void handleDimensionChange(const std::string& newValue, bool isWidth, AppState& s, SessionActions& a) {
    const RectL bounds = s.getDisplayBounds(s.selectedDisplay.get());
    const double W = std::trunc(bounds.width), H = std::trunc(bounds.height);
    const auto number = parseWholeNumber(newValue);
    if (!number || *number <= 0 || W <= 0 || H <= 0) return;
    const double v = std::min(static_cast<double>(*number), isWidth ? W : H);
    const DisplayID display = s.selectedDisplay.get();
    const std::optional<RectL> frame = s.frameRect.get();
    const bool ownRatio = isCustom(s) || s.isUserCreatedRatioSelected();

    if (s.isRatioLocked() && ownRatio && frame && frame->width > 0 && frame->height > 0) {
        const SizeD size = keepAspect(v, isWidth, frame->width / frame->height, W, H);
        s.frameRect = adjustFrameRectToBounds(RectL(frame->x, frame->y, size.width, size.height), s, display);
        followFrame(s, a);
        a.saveSettings();
        if (isCustom(s) && s.frameRect.get()) {
            s.customWidth = wholeText(s.frameRect.get()->width);
            s.customHeight = wholeText(s.frameRect.get()->height);
        }
        return;
    }
    if (isCustom(s)) {
        (isWidth ? s.customWidth : s.customHeight) = wholeText(v);
        a.updateCustomFrameIfNeeded();
        const std::optional<RectL> current = s.frameRect.get();
        if (current && (s.showFrame.get() || s.isMirroring.get())) {
            RectL edited = *current;
            (isWidth ? edited.width : edited.height) = v;
            s.frameRect = adjustFrameRectToBounds(edited, s, display);
            followFrame(s, a);
            a.saveSettings();
        }
        return;
    }
    if (!frame) return;
    if (s.isUserCreatedRatioSelected()) {
        RectL edited = *frame;
        (isWidth ? edited.width : edited.height) = v;
        const RectL adjusted = adjustFrameRectToBounds(edited, s, display);
        s.frameRect = adjusted;
        if (auto relative = s.absoluteToRelativeRect(adjusted, display)) {
            auto rects = s.frameRectByRatio.get();
            rects[s.selectedAspectRatio.get().id] = *relative;
            s.frameRectByRatio = std::move(rects);
        }
        followFrame(s, a);
        a.saveSettings();
        return;
    }
    const AspectRatio& preset = s.selectedAspectRatio.get();
    if (preset.width < 1 || preset.height < 1) return;
    const SizeD size =
        keepAspect(v, isWidth, static_cast<double>(preset.width) / static_cast<double>(preset.height), W, H);
    s.frameRect = adjustFrameRectToBounds(RectL(frame->x, frame->y, size.width, size.height), s, display);
    followFrame(s, a);
    a.saveSettings();
}

std::string positionSymbol(int index) {
    static const char* const symbols[9] = {"↖", "↑", "↗", "←", "•", "→", "↙", "↓", "↘"};
    return index >= 0 && index < 9 ? symbols[index] : "";
}

PointD positionOrigin(int index, const RectL& f, const RectL& b) {
    if (index < 0 || index > 8) return {f.x, f.y};
    const double xs[3] = {0, (b.width - f.width) / 2, b.width - f.width};
    const double ys[3] = {b.height - f.height, (b.height - f.height) / 2, 0};
    return {xs[index % 3], ys[index / 3]};
}

void applyPositionToFrame(int index, AppState& s, SessionActions& a) {
    const std::optional<RectL> frame = s.frameRect.get();
    if (!frame) return;
    const PointD origin = positionOrigin(index, *frame, s.getDisplayBounds(s.selectedDisplay.get()));
    s.frameRect = RectL(origin.x, origin.y, frame->width, frame->height);
    if (s.showFrame.get() || s.isMirroring.get()) a.createFrameOverlay();
    if (s.isMirroring.get()) a.updateCaptureRect();
    a.saveSettings();
}

void selectDisplay(DisplayID display, AppState& s, SessionActions& a) {
    const DisplayID previous = s.selectedDisplay.get();
    s.selectedDisplay = display;
    s.lastSelectedDisplayID = display;
    a.savePreferredDisplayForCurrentSetup(display);
    const std::string& ratio = s.selectedAspectRatio.get().id;
    const auto stored = s.frameRectByRatio.get().find(ratio);
    if (stored != s.frameRectByRatio.get().end()) {
        s.frameRect = s.relativeToAbsoluteRect(stored->second, display);
        if (ratio == "Custom" && s.frameRect.get()) {
            s.customWidth = wholeText(s.frameRect.get()->width);
            s.customHeight = wholeText(s.frameRect.get()->height);
        }
    }
    a.disableDrawingAndPointers();
    if (s.isMirroring.get()) a.updateDisplayWhileMirroring(previous);
    else if (s.showFrame.get()) a.createFrameOverlay();
    a.saveSettings();
    a.showDisplayBadge(display);
}

void updateInset(double inset, AppState& s, SessionActions& a) {
    s.insetInPixels = inset;
    if (a.hasCaptureController()) a.updateInsets(inset);
    a.updateCaptureRect();
    a.saveSettings();
}

void updateOpacity(double opacity, AppState& s, SessionActions& a) {
    s.frameOpacity = opacity;
    a.saveSettings();
    if (!a.hasFrameOverlay()) return;
    a.updateFrameOverlay();
}

void resizeActiveWindowToFrame(AppState& s, SessionActions& a) {
    if (!s.showFrame.get() && !s.isMirroring.get()) return;
    a.resizeActiveWindow(s.calculateCaptureRect());
}

void quitApplication(AppState& s, SessionActions& a) {
    if (s.isMirroring.get()) a.stopCapture();
    if (s.autoFollowActiveWindow.get()) a.toggleAutoFollowActiveWindow();
    a.removeFrameOverlay();
    a.stopWindowTracking();
    a.stopPeriodicUpdateChecks();
    a.saveSettings();
    a.terminateSoon();
}

} // namespace orvessa::MenuBarActions
