#include "WindowResizer.h"

#include "models/Localization.h"
#include "services/permissions/PermissionManager.h"

#include "platform/display/CoordinateSpaces.h"
#include "platform/foundation/Log.h"
#include "platform/system/PermissionProbe.h"
#include "platform/windows/ActiveWindow.h"
#include "platform/windows/AppIdentity.h"

#include <unistd.h>

#include <charconv>
#include <cmath>

namespace orvessa {
namespace {
constexpr double kTolerance = 1.0;

// The shortest digits that read back as the same number.
std::string number(double value) {
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

std::string pair(double a, double b) {
    std::string text(1, '(');
    text.append(number(a)).append(", ").append(number(b)).push_back(')');
    return text;
}

std::string sizeText(double width, double height) {
    std::string text = number(width);
    text.append("x").append(number(height));
    return text;
}

std::string nameOr(const std::string& name) { return name.empty() ? std::string("Unknown") : name; }
} // namespace

WindowResizer::WindowResizer(Environment environment) : env_(std::move(environment)) {
    if (!env_.print) env_.print = [](const std::string& line) { printLine(line); };
    if (env_.ownProcessID == 0) env_.ownProcessID = ::getpid();
}

WindowResizer::~WindowResizer() { *alive_ = false; }

WindowResizer& WindowResizer::shared() {
    static WindowResizer* instance = [] {
        Environment environment;
        auto windows = ActiveWindow::x11(nullptr);
        auto permission = PermissionProbe::x11();
        environment.windows = windows.get();
        environment.permission = permission.get();
        environment.requestPermission = [](const std::string& description) {
            PermissionManager::shared().requestAccessibilityPermission(description);
        };
        auto* resizer = new WindowResizer(std::move(environment));
        resizer->ownWindows_ = std::move(windows);
        resizer->ownPermission_ = std::move(permission);
        return resizer;
    }();
    return *instance;
}

void WindowResizer::print(const std::string& line) const { env_.print(line); }

bool WindowResizer::isTrusted() const { return !env_.permission || env_.permission->accessibilityGranted(); }

void WindowResizer::requestPermission() const {
    if (!env_.requestPermission) return;
    env_.requestPermission(localizedString(
        "accessibility_permission_resize_windows",
        "To resize windows, Orvessa needs accessibility permissions. Please enable this as described in the setup instructions."));
}

void WindowResizer::resizeActiveWindow(SizeD size, std::optional<PointD> position, DisplayID display) {
    print("Resizing active window to size: " + pair(size.width, size.height) +
          ", position: " + (position ? pair(position->x, position->y) : std::string("none")));
    ActiveWindow* windows = env_.windows;
    auto frontmost = windows ? windows->frontmostApplication() : std::nullopt;
    if (!frontmost) {
        print("❌ No suitable frontmost application detected");
        return;
    }
    auto isOwn = [&](const FrontmostApplication& application) {
        return application.isOwn || application.bundleIdentifier == AppIdentity::ownApplicationID;
    };
    if (isOwn(*frontmost)) {
        // Our own popup or window is in front: the frontmost normal window of another process.
        if (const auto list = windows->onScreenWindows()) {
            for (const auto& window : *list) {
                if (window.layer != 0 || window.ownerPID == env_.ownProcessID) continue;
                if (window.ownerPID != 0)
                    frontmost = FrontmostApplication{window.windowID, window.ownerPID, window.ownerApplicationID,
                                                     window.ownerName, window.isOwn};
                break;
            }
        }
    }
    if (isOwn(*frontmost)) {
        print("❌ No suitable frontmost application detected");
        return;
    }
    const std::string name = nameOr(frontmost->localizedName);
    print("📱 Found frontmost app: " + name + ", PID: " + std::to_string(frontmost->processID));

    const auto list = windows->onScreenWindows();
    if (!list) {
        print("❌ Failed to get window list");
        return;
    }
    std::vector<const WindowInfo*> kept;
    for (const auto& window : *list) {
        if (window.layer != 0) continue;
        // A process we cannot name has one window for us: the active one.
        const bool ofTarget = frontmost->processID != 0 ? window.ownerPID == frontmost->processID
                                                        : window.windowID == frontmost->window;
        if (ofTarget) kept.push_back(&window);
    }
    print("📊 Found " + std::to_string(kept.size()) + " windows for " + name);
    if (kept.empty() || kept.front()->windowID == 0) {
        print("❌ No main window found");
        return;
    }
    const WindowID mainWindow = kept.front()->windowID;
    print("🔑 Found window with ID: " + std::to_string(mainWindow));

    if (!isTrusted()) {
        print("❌ Accessibility permissions not granted");
        requestPermission();
        return;
    }
    const auto applicationWindows = windows->applicationWindows(frontmost->processID);
    if (!applicationWindows || applicationWindows->empty()) {
        if (isTrusted()) {
            print("❌ Could not access any windows through accessibility API (error: 0)");
            print("This may occur if the application has no windows or doesn't support accessibility API");
        } else {
            print("❌ Could not access windows - accessibility permissions not granted");
            requestPermission();
        }
        return;
    }
    print("✅ Found " + std::to_string(applicationWindows->size()) + " accessibility windows");
    if (applicationWindows->size() >= 2) {
        for (WindowID window : *applicationWindows) {
            if (window != mainWindow) continue;
            print("✅ Found matching window by ID");
            resizeAndPositionWindow(window, size, position, display);
            return;
        }
    }
    print("Using first available window");
    resizeAndPositionWindow(applicationWindows->front(), size, position, display);
}

void WindowResizer::resizeAndPositionWindow(WindowID window, SizeD size, std::optional<PointD> position, DisplayID display) {
    std::optional<PointD> topLeft;
    if (position) {
        // The frame coordinates of the selected display, through the global space, y down.
        const DisplaySnapshot snapshot = env_.windows->displays();
        if (const Display* found = snapshot.find(display)) {
            const RectG target = CoordinateSpaces::toG(RectL(position->x, position->y, size.width, size.height), found->bounds);
            topLeft = PointD{target.x, target.y};
            print("Original position: " + pair(position->x, position->y) + ", Flipped position: " + pair(target.x, target.y));
        } else {
            print("❌ Failed to create position value");
        }
    }
    if (!std::isfinite(size.width) || !std::isfinite(size.height) || size.width < 1 || size.height < 1) {
        print("❌ Failed to create size value");
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    env_.windows->setFrame(window, topLeft, size, [this, alive, topLeft, size](std::optional<RectG> frame) {
        auto living = alive.lock();
        if (!living || !*living) return;
        if (topLeft) {
            if (!frame) print("❌ Failed to position window: the window is gone");
            else if (std::fabs(frame->x - topLeft->x) <= kTolerance && std::fabs(frame->y - topLeft->y) <= kTolerance)
                print("✅ Successfully positioned window at flipped coordinates " + pair(topLeft->x, topLeft->y));
            else
                print("❌ Failed to position window: the window manager placed it at " + pair(frame->x, frame->y));
        }
        if (!frame) print("❌ Failed to resize window: the window is gone");
        else if (std::fabs(frame->width - size.width) <= kTolerance && std::fabs(frame->height - size.height) <= kTolerance)
            print("✅ Successfully resized window to " + sizeText(size.width, size.height));
        else
            print("❌ Failed to resize window: the window manager made it " + sizeText(frame->width, frame->height));
    });
}

} // namespace orvessa
