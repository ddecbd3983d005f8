#include "IconCache.h"

#include "platform/foundation/SmallFile.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace orvessa {
namespace {

constexpr int kMaxSide = 4096;  // a small file may still unpack into a huge picture
constexpr int kVectorSide = 128; // vector icons are drawn at this size, then scaled down

// The picture of `bytes` in `format`, or a null icon.
QIcon decode(const std::string& bytes, const QByteArray& format) {
    QByteArray data = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&buffer, format);
    const QSize size = reader.size();
    if (format.startsWith("svg")) {
        reader.setScaledSize((size.isValid() ? size : QSize(kVectorSide, kVectorSide))
                                 .scaled(kVectorSide, kVectorSide, Qt::KeepAspectRatio));
    } else if (!size.isValid() || size.width() > kMaxSide || size.height() > kMaxSide) {
        return {};
    }
    const QImage image = reader.read();
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

// The image format a file name's extension names (png, svg, svgz, xpm), else empty.
QByteArray imageFormat(const QString& name) {
    const QString suffix = name.section(QLatin1Char('.'), -1).toLower();
    for (const char* format : {"png", "svg", "svgz", "xpm"})
        if (name.contains(QLatin1Char('.')) && suffix == QLatin1String(format)) return format;
    return {};
}

QIcon readIconFile(const QString& path) {
    const QByteArray format = imageFormat(path);
    if (format.isEmpty()) return {};
    const SmallFile file = SmallFile::read(path.toStdString(), std::size_t(IconCache::kMaxFileSize));
    return file.status == SmallFile::Status::read ? decode(file.bytes, format) : QIcon();
}

// A plain window: what an application without an icon of its own shows.
QIcon genericIcon() {
    static const QIcon icon = [] {
        QPixmap pixmap(64, 64);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath window;
        window.addRoundedRect(QRectF(6, 10, 52, 44), 7, 7);
        painter.fillPath(window, QColor(0x8E, 0x8E, 0x93));
        painter.fillRect(QRectF(11, 22, 42, 27), QColor(0xF2, 0xF2, 0xF7));
        painter.setBrush(QColor(0xF2, 0xF2, 0xF7));
        painter.setPen(Qt::NoPen);
        for (int i = 0; i < 3; ++i) painter.drawEllipse(QPointF(13 + 6 * i, 16), 2, 2);
        painter.end();
        return QIcon(pixmap);
    }();
    return icon;
}

} // namespace

IconCache& IconCache::shared() {
    static IconCache cache;
    return cache;
}

IconCache::IconCache(QStringList pixmapFolders) : pixmapFolders_(std::move(pixmapFolders)) {
    // Without a desktop theme the lookup still has the standard one.
    if (QIcon::themeName().isEmpty()) QIcon::setThemeName(QStringLiteral("hicolor"));
    if (QIcon::fallbackThemeName().isEmpty()) QIcon::setFallbackThemeName(QStringLiteral("hicolor"));
}

QIcon IconCache::icon(const std::string& iconName) { return resolve(iconName).icon; }

IconCache::Source IconCache::source(const std::string& iconName) { return resolve(iconName).source; }

const IconCache::Resolved& IconCache::resolve(const std::string& iconName) {
    if (const auto it = cache_.find(iconName); it != cache_.end()) return it->second;
    return cache_.emplace(iconName, lookUp(iconName)).first->second;
}

IconCache::Resolved IconCache::lookUp(const std::string& iconName) const {
    const QString name = QString::fromStdString(iconName);
    if (name.startsWith(QLatin1Char('/'))) {
        // A file: read by us, never handed to Qt as a path (it could be a FIFO or a device).
        const QIcon icon = readIconFile(name);
        return icon.isNull() ? Resolved{genericIcon(), Source::generic} : Resolved{icon, Source::file};
    }
    // A theme name; a trailing image extension is no part of it, and a path is none.
    QString themeName = name;
    if (!imageFormat(name).isEmpty()) themeName = name.section(QLatin1Char('.'), 0, -2);
    if (!themeName.isEmpty() && !themeName.contains(QLatin1Char('/'))) {
        if (QIcon icon = QIcon::fromTheme(themeName); !icon.isNull()) return {icon, Source::theme};
        for (const QString& folder : pixmapFolders_)
            for (const char* suffix : {".png", ".svg", ".xpm"})
                if (QIcon icon = readIconFile(folder + QLatin1Char('/') + themeName + QLatin1String(suffix)); !icon.isNull())
                    return {icon, Source::pixmaps};
    }
    if (QIcon icon = QIcon::fromTheme(QStringLiteral("application-x-executable")); !icon.isNull())
        return {icon, Source::executable};
    return {genericIcon(), Source::generic};
}

} // namespace orvessa
