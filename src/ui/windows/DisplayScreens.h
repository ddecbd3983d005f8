#pragma once
// Where a display lies among Qt's screens.
#include "platform/display/DisplayList.h"

#include <QRect>

#include <optional>

namespace orvessa {

// The screen frame (Qt's global coordinates) of a display: its QScreen by RandR monitor name, else
// its rectangle on the root (Qt's coordinates on X11); nothing when the display is gone.
std::optional<QRect> screenGeometry(const DisplaySnapshot& displays, DisplayID display);

} // namespace orvessa
