#pragma once
// Every text the user sees is fetched by key, with the English text as default, in the interface
// language chosen in the application (not the system's). The tables are compiled in, one for each
// supported language.
#include "models/RawEnum.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Published.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvessa {

class DefaultsStore;

enum class SupportedLanguage { english, german, spanish, french, italian, portuguese, dutch, russian, japanese, korean, chinese, arabic };

template <>
struct RawCases<SupportedLanguage> {
    static constexpr std::array<std::pair<SupportedLanguage, std::string_view>, 12> table{{
        {SupportedLanguage::english, "en"},
        {SupportedLanguage::german, "de"},
        {SupportedLanguage::spanish, "es"},
        {SupportedLanguage::french, "fr"},
        {SupportedLanguage::italian, "it"},
        {SupportedLanguage::portuguese, "pt"},
        {SupportedLanguage::dutch, "nl"},
        {SupportedLanguage::russian, "ru"},
        {SupportedLanguage::japanese, "ja"},
        {SupportedLanguage::korean, "ko"},
        {SupportedLanguage::chinese, "zh"},
        {SupportedLanguage::arabic, "ar"},
    }};
};

// The language's own name for itself (not translated).
std::string_view displayName(SupportedLanguage language);
// The flag emoji: two regional indicator symbols (US for English, SA for Arabic, ...).
std::string flag(SupportedLanguage language);

// One language's texts by key.
using StringTable = std::unordered_map<std::string, std::string>;

class LocalizationManager : public ObservableObject {
public:
    // The table of a language, or nothing when the application has none for it. Asked at most once
    // per language.
    using TableProvider = std::function<std::optional<StringTable>(SupportedLanguage)>;

    // Over the user's defaults store, the default notification centre and the compiled-in tables.
    static LocalizationManager& shared();

    // The language starts as the code stored under "selectedLanguage" (English when it is missing or
    // not one of the twelve), without storing or posting anything. `systemLanguages` (BCP 47 tags,
    // most preferred first) choose the table when the chosen language has none.
    LocalizationManager(DefaultsStore& store, NotificationCenter& center, TableProvider tables,
                        std::vector<std::string> systemLanguages);
    LocalizationManager(const LocalizationManager&) = delete;
    LocalizationManager& operator=(const LocalizationManager&) = delete;

    SupportedLanguage currentLanguage() const { return currentLanguage_.get(); }
    // Every assignment, of the same language too, stores its code under "selectedLanguage" and then
    // posts "languageChanged". Main thread.
    void setCurrentLanguage(SupportedLanguage language);
    Publisher<SupportedLanguage> currentLanguagePublisher() { return currentLanguage_.publisher(); }

    // The current language's text for `key`, else `defaultValue`; never another language's text.
    // Any thread.
    std::string localizedString(const std::string& key, const std::string& defaultValue) const;

    // English again, stored and announced; also on "ResetLanguage".
    void resetToDefault();

    // The compiled-in table ":/i18n/<code>.json" of a language.
    static std::optional<StringTable> bundledTable(SupportedLanguage language);
    // The system's interface languages, most preferred first.
    static std::vector<std::string> systemPreferredLanguages();
    // The text for `key` in the first of the system's languages (`languages`, most preferred
    // first) that has a table, whatever language the application has chosen; `defaultValue`
    // without one.
    static std::string systemLocalizedString(const std::string& key, const std::string& defaultValue,
                                             const std::vector<std::string>& languages = systemPreferredLanguages());

private:
    std::shared_ptr<const StringTable> table(SupportedLanguage language) const;
    std::shared_ptr<const StringTable> lookupTable(SupportedLanguage language) const;

    DefaultsStore& store_;
    NotificationCenter& center_;
    TableProvider tables_;
    std::vector<std::string> systemLanguages_;
    Published<SupportedLanguage> currentLanguage_;
    std::atomic<SupportedLanguage> lookupLanguage_;
    mutable std::mutex mutex_;
    mutable std::map<SupportedLanguage, std::shared_ptr<const StringTable>> loaded_;
    ObserverToken resetObserver_;
};

// LocalizationManager::shared().localizedString(key, defaultValue).
std::string localizedString(const std::string& key, const std::string& defaultValue);

// A looked-up text with its format markers (%@, %d, %i, %u, with l/ll length, or positional as
// %2$@) replaced by `arguments` in order, as plain text: the table's text is never used as a format
// string. "%%" becomes "%"; a marker without an argument stays as it is.
std::string fillPlaceholders(std::string_view text, const std::vector<std::string>& arguments);

} // namespace orvessa
