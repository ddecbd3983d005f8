#pragma once
// The system symbols the interface draws, by the names the interface uses ("pause.fill"): glyphs
// of the Material icon font built into the program, tinted with one colour, or paths where no
// glyph fits. An unknown name draws nothing.
#include <QColor>
#include <QRectF>

#include <string>

class QPainter;
class QPixmap;

namespace orvessa {

class SymbolPainter {
public:
    // Draws `name` filling `rect` (the glyph's em square), in `color`; `bold` for the heavier form.
    static void draw(const std::string& name, QPainter& painter, const QRectF& rect, const QColor& color, bool bold);
    // The program's own icon, `side` pixels square: a window inside a window, the inner one filled
    // (the mirrored region); light with a dark rim, so that it shows on light and dark panels.
    static QPixmap applicationIcon(int side);
    // Whether `name` is a symbol of the set.
    static bool has(const std::string& name);
};

} // namespace orvessa
