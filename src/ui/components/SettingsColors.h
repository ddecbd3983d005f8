#pragma once
// The fixed colours of the settings window in the light and dark appearance.
#include <QColor>

namespace orvessa::SettingsColors {

// The window's and the tab area's background: white, or the dark palette's window colour.
inline QColor background(bool dark) { return dark ? QColor(0x2B, 0x2B, 0x2D) : QColor(Qt::white); }
// The tab bar and the button cards.
inline QColor card(bool dark) { return dark ? QColor(0x2A, 0x2A, 0x2A) : QColor(0xF5, 0xF5, 0xF5); }
// Headings and row titles.
inline QColor heading(bool dark) { return dark ? QColor(Qt::white) : QColor(0x33, 0x33, 0x33); }
// Text fields.
inline QColor field(bool dark) { return dark ? QColor(255, 255, 255, 38) : QColor(0xEE, 0xEE, 0xEE); }
// Body text, and explanations at half strength.
inline QColor primaryText(bool dark) { return dark ? QColor(0xF2, 0xF2, 0xF7) : QColor(0x1D, 0x1D, 0x1F); }
inline QColor secondaryText(bool dark) { return dark ? QColor(255, 255, 255, 140) : QColor(0, 0, 0, 128); }
// Destructive actions and errors; the camera's approval request.
inline QColor red(bool dark) { return dark ? QColor(0xFF, 0x45, 0x3A) : QColor(0xFF, 0x3B, 0x30); }
// The grey of the application lists' secondary marks (icons without a picture, ticks, ids).
inline QColor gray() { return QColor(0x8E, 0x8E, 0x93); }
inline QColor orange(bool dark) { return dark ? QColor(0xFF, 0x9F, 0x0A) : QColor(0xFF, 0x95, 0x00); }

} // namespace orvessa::SettingsColors
