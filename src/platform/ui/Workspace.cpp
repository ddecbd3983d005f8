#include "Workspace.h"

#include <QDesktopServices>
#include <QUrl>

#include <cstdio>

namespace orvessa::Workspace {

bool open(const std::string& url) {
    const QUrl address = QUrl::fromEncoded(QByteArray::fromStdString(url), QUrl::StrictMode);
    if (!address.isValid() || (address.scheme() != QLatin1String("https") && address.scheme() != QLatin1String("mailto"))) {
        std::fprintf(stderr, "orvessa: not an address to open: %s\n", url.c_str());
        return false;
    }
    if (QDesktopServices::openUrl(address)) return true;
    std::fprintf(stderr, "orvessa: the desktop cannot open %s\n", address.scheme().toUtf8().constData());
    return false;
}

} // namespace orvessa::Workspace
