#include "QtTranslations.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace orvessa {
namespace {

// The file name's locale part for a language code; empty for Qt's own English.
QString fileLocale(std::string_view code) {
    if (code == "en") return {};
    // Qt's base texts come in Brazilian Portuguese and in simplified Chinese only.
    if (code == "pt") return QStringLiteral("pt_BR");
    if (code == "zh") return QStringLiteral("zh_CN");
    return QString::fromLatin1(code.data(), qsizetype(code.size()));
}

} // namespace

QString QtTranslations::defaultFolder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

QtTranslations::QtTranslations(QString folder) : folder_(std::move(folder)) {
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

QtTranslations::~QtTranslations() {
    if (installed_) QCoreApplication::removeTranslator(installed_.get());
}

bool QtTranslations::setLanguage(std::string_view code) {
    std::unique_ptr<QTranslator> next;
    if (const QString locale = fileLocale(code); !locale.isEmpty()) {
        next = std::make_unique<QTranslator>();
        if (!next->load(QStringLiteral("qtbase_") + locale, folder_)) next.reset();
    }
    if (installed_) QCoreApplication::removeTranslator(installed_.get());
    installed_ = std::move(next);
    if (installed_) QCoreApplication::installTranslator(installed_.get());
    return installed_ != nullptr;
}

} // namespace orvessa
