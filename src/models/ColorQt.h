#pragma once
// Where our colours meet Qt: painting and palettes take a QColor.
#include "Color.h"

#include <QColor>

namespace orvessa {

QColor toQColor(const Color& color);
Color fromQColor(const QColor& color);
// Black or white for text and symbols on `fill`, by the contrast rule of Color.h.
QColor readableColorOn(const QColor& fill);

} // namespace orvessa
