#include "AccentColorManager.h"

#include "models/ColorQt.h"
#include "platform/foundation/DefaultsStore.h"

#include <QGuiApplication>
#include <QPalette>

namespace orvessa {
namespace {

constexpr const char* accentColorKey = "selectedAccentColor";
constexpr const char* customColorKey = "customAccentColor";

// The desktop's named colours, in their light and dark appearance.
Color named(bool dark, const char* light, const char* darkVariant) { return Color::fromHex(dark ? darkVariant : light); }

} // namespace

Color AccentColorManager::standardBlue() { return Color::fromHex("#007AFF"); }

AccentColorManager& AccentColorManager::shared() {
    static AccentColorManager manager(DefaultsStore::shared(), NotificationCenter::defaultCenter(), &paletteAppearance);
    return manager;
}

AccentColorManager::AccentColorManager(DefaultsStore& store, NotificationCenter& center, AppearanceSource appearance)
    : store_(store), appearance_(std::move(appearance)) {
    loadSelectedColor();
    loadCustomColor();
    resetObserver_ = center.addObserver("ResetAccentColor", nullptr, [this](const Notification&) { resetToDefault(); });
}

Color AccentColorManager::color(AccentColorOption option) const {
    const SystemAppearance system = appearance_();
    const bool dark = system.dark;
    switch (option) {
    case AccentColorOption::systemAccent: return system.accent;
    case AccentColorOption::blue: return named(dark, "#007AFF", "#0A84FF");
    case AccentColorOption::purple: return named(dark, "#AF52DE", "#BF5AF2");
    case AccentColorOption::pink: return named(dark, "#FF2D55", "#FF375F");
    case AccentColorOption::red: return named(dark, "#FF3B30", "#FF453A");
    case AccentColorOption::orange: return named(dark, "#FF9500", "#FF9F0A");
    case AccentColorOption::yellow: return Color::fromHex("#C4C412");
    case AccentColorOption::green: return Color::fromHex("#59BA82");
    case AccentColorOption::teal: return named(dark, "#30B0C7", "#40C8E0");
    case AccentColorOption::indigo: return named(dark, "#5856D6", "#5E5CE6");
    case AccentColorOption::gray: return named(dark, "#8E8E93", "#98989D");
    case AccentColorOption::charcoal: return Color::fromHex("#37474F");
    case AccentColorOption::navy: return Color::fromHex("#001F3F");
    case AccentColorOption::slate: return Color::fromHex("#708090");
    case AccentColorOption::burgundy: return Color::fromHex("#800020");
    case AccentColorOption::forest: return Color::fromHex("#228B22");
    case AccentColorOption::custom: return customColor.get();
    }
    return standardBlue();
}

Color AccentColorManager::nsColor(AccentColorOption option) const {
    if (option == AccentColorOption::gray) return {0.5, 0.5, 0.5, 1};
    return color(option);
}

void AccentColorManager::setAccentColor(AccentColorOption option) {
    selectedAccentColor = option;
    saveSelectedColor();
}

void AccentColorManager::setCustomColor(Color color) {
    customColor = color;
    saveCustomColor();
}

void AccentColorManager::saveSelectedColor() { store_.setString(accentColorKey, std::string(rawValue(selectedAccentColor.get()))); }

void AccentColorManager::loadSelectedColor() {
    if (auto text = store_.stringForKey(accentColorKey))
        if (auto option = fromRawValue<AccentColorOption>(*text)) selectedAccentColor = *option;
}

void AccentColorManager::saveCustomColor() { store_.set(customColorKey, customColor.get().archived()); }

void AccentColorManager::loadCustomColor() {
    if (auto archived = store_.colorForKey(customColorKey)) customColor = Color::fromArchived(*archived);
}

void AccentColorManager::resetToDefault() {
    selectedAccentColor = AccentColorOption::blue;
    customColor = standardBlue();
    saveSelectedColor();
    saveCustomColor();
}

SystemAppearance AccentColorManager::paletteAppearance() {
    if (!qGuiApp) return {standardBlue(), false};
    const QPalette palette = QGuiApplication::palette();
    return {fromQColor(palette.color(QPalette::Highlight)), palette.color(QPalette::Window).lightness() < 128};
}

Color color(AccentColorOption option) { return AccentColorManager::shared().color(option); }
Color nsColor(AccentColorOption option) { return AccentColorManager::shared().nsColor(option); }

} // namespace orvessa
