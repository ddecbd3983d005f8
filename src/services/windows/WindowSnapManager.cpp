#include "WindowSnapManager.h"

#include "platform/display/CoordinateSpaces.h"
#include "platform/foundation/Scheduler.h"
#include "platform/windows/AppIdentity.h"
#include "platform/windows/DesktopWindows.h"

#include <cmath>

namespace orvessa {
namespace {
constexpr double kPollInterval = 0.5;
constexpr double kSignificantChange = 10;
constexpr double kMinimumSide = 100;
// Owners whose windows are never followed; kept from the platform the rules were written for.
constexpr const char* kSkippedOwners[] = {"Window Server", "Dock", "SystemUIServer"};
} // namespace

WindowSnapManager::WindowSnapManager(DesktopWindows* desktop, DisplayList& displays) : desktop_(desktop), displays_(displays) {}

WindowSnapManager::~WindowSnapManager() {
    *alive_ = false;
    stopAutoFollow();
}

bool WindowSnapManager::qualifies(const WindowInfo& window) {
    if (window.layer != 0 || window.isOwn) return false;
    if (window.ownerName.empty() || window.ownerName == AppIdentity::ownApplicationName) return false;
    for (const char* skipped : kSkippedOwners)
        if (window.ownerName.find(skipped) != std::string::npos) return false;
    if (window.title.empty()) return false;
    return window.bounds.width >= kMinimumSide && window.bounds.height >= kMinimumSide;
}

bool WindowSnapManager::hasWindowChangedSignificantly(const std::optional<RectG>& old, const RectG& now) {
    if (!old) return true;
    return std::fabs(old->x - now.x) > kSignificantChange || std::fabs(old->y - now.y) > kSignificantChange ||
           std::fabs(old->width - now.width) > kSignificantChange || std::fabs(old->height - now.height) > kSignificantChange;
}

RectL WindowSnapManager::adjustWindowRectForDisplay(const RectG& window, const RectG& display) {
    return CoordinateSpaces::toL(window, display);
}

std::optional<RectG> WindowSnapManager::getActiveWindowRect() {
    if (!desktop_) return std::nullopt;
    const auto windows = desktop_->onScreenWindows();
    if (!windows) return std::nullopt;
    for (const auto& window : *windows)
        if (qualifies(window)) return window.bounds;
    return std::nullopt;
}

bool WindowSnapManager::isWindowOnDisplay(const RectG& window, DisplayID displayID) const {
    const PointD centre{window.x + window.width / 2, window.y + window.height / 2};
    for (const auto& display : displays_.snapshot().displays)
        if (display.bounds.contains(centre)) return display.id == displayID;
    return false;
}

WindowSnapManager::SnapResult WindowSnapManager::snapToActiveWindow(DisplayID displayID, bool hasFrame) {
    if (!hasFrame) return {SnapResult::Kind::noFrame, {}};
    const auto window = getActiveWindowRect();
    if (!window) return {SnapResult::Kind::noActiveWindow, {}};
    if (!isWindowOnDisplay(*window, displayID)) return {SnapResult::Kind::notOnDisplay, {}};
    const DisplaySnapshot snapshot = displays_.snapshot();
    const Display* display = snapshot.find(displayID);
    if (!display) return {SnapResult::Kind::notOnDisplay, {}};
    return {SnapResult::Kind::success, adjustWindowRectForDisplay(*window, display->bounds)};
}

void WindowSnapManager::setupAutoFollow(std::function<DisplayID()> selectedDisplay,
                                        std::function<void(const RectL&)> onWindowChanged) {
    selectedDisplay_ = std::move(selectedDisplay);
    onActiveWindowChanged_ = std::move(onWindowChanged);
}

void WindowSnapManager::startAutoFollow() {
    if (isAutoFollowEnabled_) return;
    isAutoFollowEnabled_ = true;
    lastActiveWindowRect_.reset();
    std::weak_ptr<bool> alive = alive_;
    autoFollowTimer_ = Timer::scheduled(kPollInterval, true, [this, alive](Timer&) {
        if (auto living = alive.lock(); living && *living) checkActiveWindowChange();
    });
}

void WindowSnapManager::stopAutoFollow() {
    if (!isAutoFollowEnabled_) return;
    isAutoFollowEnabled_ = false;
    if (autoFollowTimer_) autoFollowTimer_->invalidate();
    autoFollowTimer_.reset();
    lastActiveWindowRect_.reset();
}

void WindowSnapManager::checkActiveWindowChange() {
    if (!selectedDisplay_) return;
    const auto window = getActiveWindowRect();
    if (!window) return;
    const DisplayID displayID = selectedDisplay_();
    if (!isWindowOnDisplay(*window, displayID)) return;
    if (!hasWindowChangedSignificantly(lastActiveWindowRect_, *window)) return;
    const DisplaySnapshot snapshot = displays_.snapshot();
    const Display* display = snapshot.find(displayID);
    if (!display) return;
    lastActiveWindowRect_ = *window;
    const RectL local = adjustWindowRectForDisplay(*window, display->bounds);
    std::weak_ptr<bool> alive = alive_;
    MainQueue::async([this, alive, local] {
        auto living = alive.lock();
        if (living && *living && onActiveWindowChanged_) onActiveWindowChanged_(local);
    });
}

} // namespace orvessa
