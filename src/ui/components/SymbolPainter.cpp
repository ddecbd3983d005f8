#include "SymbolPainter.h"

#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <map>

namespace orvessa {

namespace {
// The symbols' glyphs in the Material icon font (codepoints from its variables list).
const std::map<std::string, char16_t>& glyphs() {
    static const std::map<std::string, char16_t> table{
        {"lock.fill", 0xE897},
        {"pause", 0xE034},
        {"pause.fill", 0xE034},
        {"pencil", 0xE3C9},
        {"xmark.circle.fill", 0xE5C9},
    };
    return table;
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

bool SymbolPainter::has(const std::string& name) { return glyphs().contains(name); }

void SymbolPainter::draw(const std::string& name, QPainter& painter, const QRectF& rect, const QColor& color, bool bold) {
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
