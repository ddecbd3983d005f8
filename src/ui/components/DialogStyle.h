#pragma once
// The colours and fonts the dialog kit and the introduction share. Light or dark is what the
// widget's palette says (the application palette follows the appearance), so a widget that paints
// with these follows an appearance change with its next paint.
#include "models/SystemColors.h"

#include <QColor>
#include <QFont>

#include <string_view>

class QWidget;

namespace orvessa::DialogStyle {

// Whether the widget's palette has a dark window colour.
bool isDark(const QWidget& widget);
// A colour written as hexadecimal text ("#4C7BF0").
QColor hex(std::string_view text);
// `color` with its alpha multiplied by `factor`.
QColor faded(QColor color, qreal factor);
// The desktop's named colour of the appearance.
QColor named(SystemColor color, bool dark);
// Text colours: the label colour (black or white at 85 %) and the quieter secondary one.
QColor primaryLabel(bool dark);
QColor secondaryLabel(bool dark);
// The card behind grouped controls: a little lighter than the window in dark, white in light.
QColor controlBackground(bool dark);

// The blue of the dialog buttons and selection marks.
inline constexpr std::string_view kButtonBlue = "#4C7BF0";
// The dark grey of text and fills in light dialogs.
inline constexpr std::string_view kCharcoal = "#333333";

// The interface font at `pixelSize` (the desktop has no rounded design: the default face).
QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);

// Sets the colour of a label's text (and of its disabled form) without touching its other roles.
void setTextColor(QWidget& label, const QColor& color);

} // namespace orvessa::DialogStyle
