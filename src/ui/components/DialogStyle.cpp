#include "DialogStyle.h"

#include "models/ColorQt.h"
#include "Typography.h"

#include <QPalette>
#include <QWidget>

#include <algorithm>

namespace orvessa::DialogStyle {

bool isDark(const QWidget& widget) { return widget.palette().color(QPalette::Window).lightness() < 128; }

QColor hex(std::string_view text) { return toQColor(Color::fromHex(text)); }

QColor faded(QColor color, qreal factor) {
    color.setAlphaF(std::clamp<float>(float(color.alphaF() * factor), 0.0f, 1.0f));
    return color;
}

QColor named(SystemColor color, bool dark) { return toQColor(systemColor(color, dark)); }

QColor primaryLabel(bool dark) { return dark ? QColor(255, 255, 255, 217) : QColor(0, 0, 0, 217); }

QColor secondaryLabel(bool dark) { return dark ? QColor(235, 235, 245, 153) : QColor(60, 60, 67, 153); }

QColor controlBackground(bool dark) { return dark ? QColor(0x1E, 0x1E, 0x1E) : Qt::white; }

QFont font(int pixelSize, QFont::Weight weight) { return Typography::font(pixelSize, weight); }

void setTextColor(QWidget& label, const QColor& color) {
    QPalette palette = label.palette();
    if (palette.color(QPalette::Active, QPalette::WindowText) == color && label.testAttribute(Qt::WA_SetPalette)) return;
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) palette.setColor(group, QPalette::WindowText, color);
    label.setPalette(palette);
}

} // namespace orvessa::DialogStyle
