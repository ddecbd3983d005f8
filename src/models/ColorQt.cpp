#include "ColorQt.h"

#include <QRgba64>

#include <algorithm>
#include <cmath>

namespace orvessa {
namespace {
// QColor keeps 16 bits a channel; an 8-bit value v is exactly v × 257 there.
quint16 channel(double value) {
    if (!(value > 0)) return 0; // NaN too
    return quint16(std::lround(std::min(value, 1.0) * 65535.0));
}
} // namespace

QColor toQColor(const Color& color) {
    return QColor::fromRgba64(channel(color.red), channel(color.green), channel(color.blue), channel(color.alpha));
}

Color fromQColor(const QColor& color) {
    const QRgba64 rgba = color.toRgb().rgba64();
    return {rgba.red() / 65535.0, rgba.green() / 65535.0, rgba.blue() / 65535.0, rgba.alpha() / 65535.0};
}

QColor readableColorOn(const QColor& fill) { return toQColor(readableColorOn(fromQColor(fill))); }

} // namespace orvessa
