#include "Localization.h"

#include "platform/foundation/DefaultsStore.h"

#include <QFile>
#include <QLocale>
#include <QString>

#include <nlohmann/json.hpp>

#include <iterator>

namespace orvessa {
namespace {

constexpr const char* selectedLanguageKey = "selectedLanguage";

// In case order: the language's own name and the region of its flag.
struct LanguageInfo {
    std::string_view name;
    std::string_view region;
};
constexpr LanguageInfo languageInfo[] = {
    {"English", "US"},    {"Deutsch", "DE"},    {"Español", "ES"}, {"Français", "FR"},
    {"Italiano", "IT"},   {"Português", "PT"},  {"Nederlands", "NL"}, {"Русский", "RU"},
    {"日本語", "JP"},      {"한국어", "KR"},      {"中文", "CN"},      {"العربية", "SA"},
};
static_assert(std::size(languageInfo) == RawCases<SupportedLanguage>::table.size());

// The regional indicator symbol of a capital letter, in UTF-8.
std::string regionalIndicator(char letter) {
    const char32_t c = U'\U0001F1E6' + char32_t(letter - 'A');
    std::string out;
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
    return out;
}

// The supported language a BCP 47 tag names by its primary subtag ("de-AT" → German), if any.
std::optional<SupportedLanguage> languageOfTag(std::string_view tag) {
    const auto end = tag.find_first_of("-_");
    std::string primary(tag.substr(0, end));
    for (char& c : primary)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return fromRawValue<SupportedLanguage>(primary);
}

// The stored choice; English when it is missing or not one of the twelve codes.
SupportedLanguage storedLanguage(const DefaultsStore& store) {
    const std::string code = store.stringForKey(selectedLanguageKey).value_or("en");
    return fromRawValue<SupportedLanguage>(code).value_or(SupportedLanguage::english);
}

} // namespace

std::string_view displayName(SupportedLanguage language) { return languageInfo[std::size_t(language)].name; }

std::string flag(SupportedLanguage language) {
    std::string emoji;
    for (char letter : languageInfo[std::size_t(language)].region) emoji += regionalIndicator(letter);
    return emoji;
}

LocalizationManager& LocalizationManager::shared() {
    static LocalizationManager manager(DefaultsStore::shared(), NotificationCenter::defaultCenter(), &bundledTable,
                                       systemPreferredLanguages());
    return manager;
}

LocalizationManager::LocalizationManager(DefaultsStore& store, NotificationCenter& center, TableProvider tables,
                                         std::vector<std::string> systemLanguages)
    : store_(store), center_(center), tables_(std::move(tables)), systemLanguages_(std::move(systemLanguages)),
      currentLanguage_(storedLanguage(store), this), lookupLanguage_(currentLanguage_.get()) {
    resetObserver_ = center_.addObserver("ResetLanguage", nullptr, [this](const Notification&) { resetToDefault(); });
}

void LocalizationManager::setCurrentLanguage(SupportedLanguage language) {
    lookupLanguage_ = language;
    currentLanguage_.set(language);
    store_.setString(selectedLanguageKey, std::string(rawValue(language)));
    center_.post("languageChanged");
}

void LocalizationManager::resetToDefault() { setCurrentLanguage(SupportedLanguage::english); }

std::string LocalizationManager::localizedString(const std::string& key, const std::string& defaultValue) const {
    const auto table = lookupTable(lookupLanguage_.load());
    if (!table) return defaultValue;
    auto it = table->find(key);
    return it == table->end() ? defaultValue : it->second;
}

std::shared_ptr<const StringTable> LocalizationManager::table(SupportedLanguage language) const {
    std::lock_guard lock(mutex_);
    auto it = loaded_.find(language);
    if (it == loaded_.end()) {
        std::optional<StringTable> read = tables_ ? tables_(language) : std::nullopt;
        it = loaded_.emplace(language, read ? std::make_shared<const StringTable>(std::move(*read)) : nullptr).first;
    }
    return it->second;
}

// The chosen language's table; without one, the first system language that has one, then English.
std::shared_ptr<const StringTable> LocalizationManager::lookupTable(SupportedLanguage language) const {
    if (auto own = table(language)) return own;
    for (const auto& tag : systemLanguages_)
        if (auto preferred = languageOfTag(tag))
            if (auto found = table(*preferred)) return found;
    return table(SupportedLanguage::english);
}

std::optional<StringTable> LocalizationManager::bundledTable(SupportedLanguage language) {
    // The path is built from the fixed code of one of the twelve languages, never from outside text.
    QFile file(QStringLiteral(":/i18n/") + QString::fromUtf8(rawValue(language).data(), qsizetype(rawValue(language).size())) +
               QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    const auto object = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (object.is_discarded() || !object.is_object()) return std::nullopt;
    StringTable table;
    for (const auto& [key, text] : object.items())
        if (text.is_string()) table.emplace(key, text.get<std::string>());
    return table;
}

std::string LocalizationManager::systemLocalizedString(const std::string& key, const std::string& defaultValue,
                                                       const std::vector<std::string>& languages) {
    for (const std::string& tag : languages) {
        const auto language = languageOfTag(tag);
        if (!language) continue;
        const auto table = bundledTable(*language);
        if (!table) continue;
        const auto it = table->find(key);
        return it == table->end() ? defaultValue : it->second;
    }
    return defaultValue;
}

std::vector<std::string> LocalizationManager::systemPreferredLanguages() {
    std::vector<std::string> languages;
    for (const QString& tag : QLocale::system().uiLanguages()) languages.push_back(tag.toStdString());
    return languages;
}

std::string localizedString(const std::string& key, const std::string& defaultValue) {
    return LocalizationManager::shared().localizedString(key, defaultValue);
}

std::string fillPlaceholders(std::string_view text, const std::vector<std::string>& arguments) {
    std::string out;
    std::size_t nextArgument = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '%') {
            out += text[i++];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        std::size_t j = i + 1;
        std::optional<std::size_t> position;
        std::size_t digitsEnd = j;
        while (digitsEnd < text.size() && text[digitsEnd] >= '0' && text[digitsEnd] <= '9') ++digitsEnd;
        if (digitsEnd > j && digitsEnd - j <= 3 && digitsEnd < text.size() && text[digitsEnd] == '$') {
            position = std::stoul(std::string(text.substr(j, digitsEnd - j)));
            j = digitsEnd + 1;
        }
        while (j < text.size() && text[j] == 'l' && j - i < 6) ++j;
        const bool isMarker = j < text.size() && (text[j] == '@' || text[j] == 'd' || text[j] == 'i' || text[j] == 'u');
        const std::size_t index = position ? *position - 1 : nextArgument;
        if (!isMarker || (position && *position == 0) || index >= arguments.size()) {
            out += text[i++];
            continue;
        }
        out += arguments[index];
        if (!position) ++nextArgument;
        i = j + 1;
    }
    return out;
}

} // namespace orvessa
