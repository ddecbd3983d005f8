#pragma once
// Qt's own texts (the buttons and labels of its file dialogs and message boxes) in the interface
// language, from the Qt translations the system installs (Debian's qt6-translations-l10n). One
// translator is installed at a time and replaced when the language changes; English, and a language
// whose translations are not installed, leave Qt's English texts. The interface keeps its
// left-to-right layout in every language: Qt would otherwise turn every window around when its
// Arabic texts are installed. Main thread, with the application object in place.
#include <QString>

#include <memory>
#include <string_view>

class QTranslator;

namespace orvessa {

class QtTranslations {
public:
    // The translations are read from `folder` (the system's Qt translations folder by default).
    explicit QtTranslations(QString folder = defaultFolder());
    ~QtTranslations();
    QtTranslations(const QtTranslations&) = delete;
    QtTranslations& operator=(const QtTranslations&) = delete;

    // Qt's texts in the language with this two-letter code ("de", "pt", "zh", ...). Whether Qt's
    // texts are translated now.
    bool setLanguage(std::string_view code);

    static QString defaultFolder();

private:
    QString folder_;
    std::unique_ptr<QTranslator> installed_;
};

} // namespace orvessa
