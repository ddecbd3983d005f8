#include "AccentColorManager.h"

#include "models/ColorQt.h"
#include "models/SystemColors.h"
#include "platform/foundation/DefaultsStore.h"

#include <QGuiApplication>
#include <QPalette>

namespace orvessa {
namespace {

constexpr const char* accentColorKey = "selectedAccentColor";
constexpr const char* customColorKey = "customAccentColor";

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
    case AccentColorOption::blue: return systemColor(SystemColor::blue, dark);
    case AccentColorOption::purple: return systemColor(SystemColor::purple, dark);
    case AccentColorOption::pink: return systemColor(SystemColor::pink, dark);
    case AccentColorOption::red: return systemColor(SystemColor::red, dark);
    case AccentColorOption::orange: return systemColor(SystemColor::orange, dark);
    case AccentColorOption::yellow: return Color::fromHex("#C4C412");
    case AccentColorOption::green: return Color::fromHex("#59BA82");
    case AccentColorOption::teal: return systemColor(SystemColor::teal, dark);
    case AccentColorOption::indigo: return systemColor(SystemColor::indigo, dark);
    case AccentColorOption::gray: return systemColor(SystemColor::gray, dark);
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
