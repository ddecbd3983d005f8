#pragma once
// Applications' icons by the name their desktop entry gives: from the icon theme (with "hicolor"
// behind it), else the pixmaps folder, else the theme's generic program icon, else one we draw.
// An absolute name is a file of our own reading (a regular png, svg, svgz or xpm of at most
// 2 MiB), decoded from its bytes; one that fails gets the drawn icon. Each name is resolved once.
// GUI thread only.
#include <QIcon>
#include <QString>
#include <QStringList>

#include <map>
#include <string>

namespace orvessa {

class IconCache {
public:
    enum class Source { theme, pixmaps, file, executable, generic };

    static IconCache& shared();
    // `pixmapFolders` are searched for name.png, name.svg and name.xpm after the theme.
    explicit IconCache(QStringList pixmapFolders = {QStringLiteral("/usr/share/pixmaps")});

    QIcon icon(const std::string& iconName);
    // Where the icon of `iconName` came from.
    Source source(const std::string& iconName);

    static constexpr qint64 kMaxFileSize = 2 * 1024 * 1024;

private:
    struct Resolved {
        QIcon icon;
        Source source;
    };
    const Resolved& resolve(const std::string& iconName);
    Resolved lookUp(const std::string& iconName) const;

    QStringList pixmapFolders_;
    std::map<std::string, Resolved> cache_;
};

} // namespace orvessa
