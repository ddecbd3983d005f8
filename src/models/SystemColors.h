#pragma once
// The desktop's named colours, fixed sRGB values for the light and the dark appearance.
#include "Color.h"

namespace orvessa {

enum class SystemColor { red, orange, yellow, green, blue, purple, pink, brown, gray, teal, indigo };

Color systemColor(SystemColor color, bool dark);

} // namespace orvessa
