#pragma once
// The registry of our own titled windows ("settings", "introduction"): at most one per identifier;
// asking for one that exists brings it to the front instead of building another. A window closed
// with its close button stays registered (hidden) and comes back as it was. Also the enlarged
// camera-introduction picture of the onboarding, one at a time. Main thread.
#include "platform/foundation/Cancellable.h"

#include <QPointer>
#include <QRect>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <map>
#include <string>


namespace orvessa {

class WindowManager {
public:
    static WindowManager& shared();

    WindowManager() = default;
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // Builds a new top-level window; the manager owns it from then on.
    using Factory = std::function<QWidget*()>;

    // Shows the window of `identifier`, built by `create` only when none is registered, and brings
    // it to the front (raised and activated as the user's request).
    void showWindow(const std::string& identifier, const Factory& create);
    // Closes and forgets the window and removes its monitor; an unknown identifier does nothing.
    void closeWindow(const std::string& identifier);
    // Closes and forgets every window, hidden ones too, and removes every monitor.
    void closeAllWindows();
    // Keeps a monitor tied to a window until the window is closed through the manager.
    void registerEventMonitor(const std::string& identifier, Cancellable monitor);

    QWidget* window(const std::string& identifier) const;

    // The enlarged picture "virtual_camera_intro" in a transient popover above `rect` of `view`;
    // an earlier one is closed first. Without the picture nothing is shown.
    void showIntroImagePreviewPopover(const QRect& rect, QWidget* view);
    QWidget* activeIntroImagePreviewPopover() const { return activePopover_; }

    // The picture's shown size for an image of `image` on a screen whose available area is
    // `visibleFrame` wide: at most 1.5 times its size and min(85 % of the width, 1200) − 48 wide,
    // keeping its aspect. The popover is 48 larger each way.
    static QSizeF introImagePreviewSize(const QSizeF& image, const QRectF& visibleFrame);

    // Where the picture comes from (a Qt resource of the application).
    static constexpr const char* kIntroImagePath = ":/images/virtual_camera_intro.png";

private:
    std::map<std::string, QPointer<QWidget>> windows_;
    std::map<std::string, Cancellable> eventMonitors_;
    QPointer<QWidget> activePopover_;
};

// The Command-key editing of text fields for a window, kept for the rest of the process.
void setupWindowKeyboardShortcuts(QWidget* window);

} // namespace orvessa
