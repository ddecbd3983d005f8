#include "DisplayScreens.h"

#include <QGuiApplication>
#include <QScreen>

namespace orvessa {

std::optional<QRect> screenGeometry(const DisplaySnapshot& displays, DisplayID displayID) {
    const Display* display = displays.find(displayID);
    if (!display) return std::nullopt;
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == QString::fromStdString(display->name)) return screen->geometry();
    // A monitor Qt has no screen for: its rectangle on the root.
    const RectR& root = display->rootBounds;
    return QRect(int(root.x), int(root.y), int(root.width), int(root.height));
}

} // namespace orvessa
