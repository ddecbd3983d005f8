#include "SymbolPainter.h"

#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace orvessa {

namespace {
// The symbols' glyphs in the Material icon font (codepoints from its variables list).
const std::map<std::string, char16_t>& glyphs() {
    static const std::map<std::string, char16_t> table{
        {"lock.fill", 0xE897},
        {"pause", 0xE034},
        {"pause.fill", 0xE034},
        {"play", 0xE037},
        {"gear", 0xE8B8},
        {"power", 0xE8AC},
        {"pencil", 0xE3C9},
        {"pencil.tip", 0xE3C9},
        {"xmark", 0xE5CD},
        {"xmark.circle.fill", 0xE5C9},
        {"checkmark", 0xE5CA},
        {"plus", 0xE145},
        {"minus", 0xE15B},
        {"chevron.right", 0xE5CC},
        {"exclamationmark.triangle.fill", 0xE002},
        // The dialogs and the introduction.
        {"checkmark.circle", 0xE92D},
        {"checkmark.circle.fill", 0xE86C},
        {"camera.fill", 0xE04B},
        {"macwindow", 0xE069},
        {"lock.shield", 0xE32A},
        {"video.badge.waveform", 0xF080},
        {"camera.badge.ellipsis", 0xE438},
        {"gearshape", 0xE8B8},
        {"lock", 0xE897},
        {"lock.rectangle", 0xE899},
        {"eye", 0xE8F4},
        {"eye.slash", 0xE8F5},
        {"rectangle.and.arrow.up.right.and.arrow.down.left", 0xEA10},
        {"square.and.arrow.down.on.square", 0xE890},
        {"target", 0xE1B3},
        {"cursorarrow", 0xE323},
        {"hand.tap", 0xE913},
        {"hand.tap.fill", 0xE925},
        {"keyboard", 0xE312},
        {"drop", 0xE798},
        {"rectangle.on.rectangle.slash", 0xE53C},
        {"rectangle.topthird.inset.filled", 0xE069},
        {"arrow.right.square", 0xE879},
        {"arrow.up.left.and.arrow.down.right", 0xF1CE},
        {"pip", 0xE911},
        {"paintbrush", 0xE3AE},
        {"arrow.uturn.left", 0xE166},
        {"arrow.uturn.right", 0xE15A},
        {"trash", 0xE872},
        {"flashlight.on.fill", 0xF00B},
        {"laser.burst", 0xE3E4},
        {"magnifyingglass", 0xE8B6},
        {"timer", 0xE425},
        {"highlighter", 0xE22B},
        // The settings window: its tabs, its rows and its buttons.
        {"command", 0xEAE7},
        {"globe", 0xE894},
        {"paintpalette", 0xE40A},
        {"info.circle", 0xE88F},
        {"textformat", 0xE165},
        {"hare.fill", 0xE9E4},
        {"rectangle.inset.filled.and.person.filled", 0xEAF0},
        {"arrow.up.arrow.down", 0xE0C3},
        {"arrow.triangle.2.circlepath", 0xE627},
        {"arrow.counterclockwise", 0xF053},
        // The settings window's Hotkeys, Appearance, Language and About tabs.
        {"square.stack.3d.up", 0xE53B},
        {"arrow.clockwise.circle", 0xE863},
        {"moon.circle", 0xE51C},
        {"slider.horizontal.3", 0xE429},
        {"sun.max.fill", 0xE518},
        {"circle.lefthalf.filled", 0xEB37},
        {"checkmark.circle.fill", 0xE86C},
        {"ant.circle", 0xE868},
        {"envelope", 0xE0E1},
        {"star", 0xE83A},
        {"questionmark.app", 0xF04C},
        {"arrow.up.right", 0xF1E1},
    };
    return table;
}

// The symbols no glyph of the font fits, drawn with paths in a unit square.
const std::set<std::string>& drawnSymbols() {
    static const std::set<std::string> names{
        "rectangle.dashed", "square.dashed", "square", "square.fill", "circle", "circle.fill", "1.circle",
        "character.textbox", "line.diagonal", "line.diagonal.arrow", "inset.filled.bottomhalf.rectangle",
        "inset.filled.lefthalf.rectangle", "inset.filled.righthalf.rectangle", "inset.filled.tophalf.rectangle",
        "rectangle", "rectangle.ratio.16.to.9", "rectangle.ratio.4.to.3", "rectangle.portrait"};
    return names;
}

void drawPathSymbol(const std::string& name, QPainter& painter, const QRectF& rect, const QColor& color, bool bold) {
    const qreal side = std::min(rect.width(), rect.height());
    const QRectF box(rect.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    const qreal line = side * (bold ? 0.12 : 0.09);
    QPen pen(color, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF inner = box.adjusted(side * 0.14, side * 0.14, -side * 0.14, -side * 0.14);
    const QRectF wide = box.adjusted(side * 0.08, side * 0.22, -side * 0.08, -side * 0.22);
    if (name == "rectangle.dashed" || name == "square.dashed") {
        pen.setStyle(Qt::DashLine);
        painter.setPen(pen);
        painter.drawRoundedRect(name == "square.dashed" ? inner : wide, side * 0.08, side * 0.08);
    } else if (name == "rectangle" || name.starts_with("rectangle.ratio") || name == "rectangle.portrait") {
        // An outline of the ratio's proportions, as wide (or, upright, as high) as `wide`.
        const qreal across = side * 0.84;
        QSizeF size(across, side * 0.56);
        if (name == "rectangle.ratio.16.to.9") size.setHeight(across * 9 / 16);
        else if (name == "rectangle.ratio.4.to.3") size.setHeight(across * 3 / 4);
        else if (name == "rectangle.portrait") size = QSizeF(side * 0.56, across);
        painter.drawRoundedRect(QRectF(box.center() - QPointF(size.width() / 2, size.height() / 2), size), side * 0.08,
                                side * 0.08);
    } else if (name == "square" || name == "square.fill") {
        if (name == "square.fill") painter.setBrush(color);
        painter.drawRoundedRect(inner, side * 0.1, side * 0.1);
    } else if (name == "circle" || name == "circle.fill") {
        if (name == "circle.fill") painter.setBrush(color);
        painter.drawEllipse(inner);
    } else if (name == "1.circle" || name == "character.textbox") {
        if (name == "1.circle") painter.drawEllipse(inner);
        else painter.drawRoundedRect(wide, side * 0.08, side * 0.08);
        QFont font = painter.font();
        font.setPixelSize(std::max(1, int(side * 0.5)));
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(inner, Qt::AlignCenter, name == "1.circle" ? QStringLiteral("1") : QStringLiteral("A"));
    } else if (name == "line.diagonal" || name == "line.diagonal.arrow") {
        const QPointF from = inner.bottomLeft(), to = inner.topRight();
        painter.drawLine(from, to);
        if (name == "line.diagonal.arrow") {
            painter.drawLine(to, to + QPointF(-side * 0.32, 0));
            painter.drawLine(to, to + QPointF(0, side * 0.32));
        }
    } else {
        // The window with one half filled: the side the toolbar goes to next.
        painter.drawRoundedRect(wide, side * 0.06, side * 0.06);
        QRectF half = wide;
        if (name == "inset.filled.bottomhalf.rectangle") half.setTop(wide.center().y());
        else if (name == "inset.filled.tophalf.rectangle") half.setBottom(wide.center().y());
        else if (name == "inset.filled.lefthalf.rectangle") half.setRight(wide.center().x());
        else half.setLeft(wide.center().x());
        painter.fillRect(half.adjusted(line, line, -line, -line), color);
    }
    painter.restore();
}

// The family of the built-in icon font, registered on first use; empty when it cannot be loaded.
const QString& iconFamily() {
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.front();
    }();
    return family;
}
} // namespace

QPixmap SymbolPainter::applicationIcon(int side) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(side / 64.0, side / 64.0);
    QPainterPath outer;
    outer.addRoundedRect(QRectF(6, 12, 52, 40), 7, 7);
    QPainterPath inner;
    inner.addRoundedRect(QRectF(18, 22, 28, 20), 3, 3);
    painter.setPen(QPen(QColor(0, 0, 0, 110), 9));
    painter.drawPath(outer);
    painter.setPen(QPen(Qt::white, 5));
    painter.drawPath(outer);
    painter.fillPath(inner, Qt::white);
    return pixmap;
}

bool SymbolPainter::has(const std::string& name) { return glyphs().contains(name) || drawnSymbols().contains(name); }

void SymbolPainter::draw(const std::string& name, QPainter& painter, const QRectF& rect, const QColor& color, bool bold) {
    if (drawnSymbols().contains(name)) {
        if (!rect.isEmpty()) drawPathSymbol(name, painter, rect, color, bold);
        return;
    }
    const auto glyph = glyphs().find(name);
    if (glyph == glyphs().end() || rect.isEmpty() || iconFamily().isEmpty()) return;
    // The glyph in white on a clear image of the device's resolution, then tinted.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    QImage image(std::max(1, int(std::ceil(rect.width() * ratio))), std::max(1, int(std::ceil(rect.height() * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter glyphPainter(&image);
        glyphPainter.setRenderHint(QPainter::TextAntialiasing);
        QFont font(iconFamily());
        font.setPixelSize(std::max(1, int(std::lround(std::min(rect.width(), rect.height())))));
        font.setWeight(bold ? QFont::Bold : QFont::Medium);
        glyphPainter.setFont(font);
        glyphPainter.setPen(Qt::white);
        glyphPainter.drawText(QRectF(0, 0, rect.width(), rect.height()), Qt::AlignCenter, QString(QChar(glyph->second)));
        glyphPainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        glyphPainter.fillRect(QRectF(0, 0, rect.width(), rect.height()), color);
    }
    painter.drawImage(rect.topLeft(), image);
}

} // namespace orvessa
