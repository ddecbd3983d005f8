#pragma once
// The text styles of the interface, in logical pixels (sizes set with setPixelSize only, so that
// they do not follow the desktop's font scaling differently from our fixed layouts).
#include <QFont>

namespace orvessa::Typography {

constexpr int title2 = 17;
constexpr int title3 = 15;
constexpr int headline = 13;
constexpr int body = 13;
constexpr int subheadline = 11;
constexpr int caption = 10;

// The application's font at `pixelSize` and `weight`.
QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);
// The same with digits of one width.
QFont monospaced(int pixelSize, QFont::Weight weight = QFont::Normal);

} // namespace orvessa::Typography
