#pragma once
// The application's appearance: light or dark, chosen by the user or following the desktop. It
// sets Qt's Fusion style with our light or dark palette, answers which one is on, gives the fixed
// named colours of that appearance and tells its readers when it changes. Main thread.
#include "models/Color.h"
#include "models/SettingEnums.h"
#include "models/SystemColors.h"
#include "platform/foundation/Published.h"

#include <functional>
#include <memory>
#include <optional>

class QPalette;

namespace orvessa {

// Where "follow the desktop" learns the desktop's colour scheme.
class ColorSchemeSource {
public:
    virtual ~ColorSchemeSource() = default;
    // Dark (true) or light (false); nothing while the source has no answer.
    virtual std::optional<bool> prefersDark() const = 0;
    // Called on the main thread whenever the answer may have changed.
    std::function<void()> changed;
};

// The desktop portal's "org.freedesktop.appearance" "color-scheme" (1 dark, 2 light, 0 no
// preference = light), read without blocking and followed through SettingChanged. Without a
// session bus it has no answer.
std::unique_ptr<ColorSchemeSource> portalColorScheme();

class Theme {
public:
    // Over the desktop portal; the platform palette as it is when first asked.
    static Theme& shared();

    // `platformDark`: whether the desktop's own palette is dark, for "system" when `source` has no
    // answer (light without either).
    Theme(std::unique_ptr<ColorSchemeSource> source, std::optional<bool> platformDark);
    ~Theme();
    Theme(const Theme&) = delete;
    Theme& operator=(const Theme&) = delete;

    // Follows `preference` from now on and, in a running application, sets the Fusion style with
    // the matching palette.
    void apply(DarkModePreference preference);
    DarkModePreference preference() const { return preference_; }
    bool isDark() const { return dark_; }

    // The fixed named colours, and the label colour (black or white at 85 %), of the current
    // appearance.
    Color color(SystemColor color) const { return systemColor(color, dark_); }
    Color labelColor() const;
    // Our palette of an appearance.
    static QPalette palette(bool dark);

    // `block` runs after every change between light and dark.
    Cancellable onChange(std::function<void()> block);

    // Whether the running application's current palette has a dark window colour.
    static std::optional<bool> applicationPaletteIsDark();

private:
    void update();

    std::unique_ptr<ColorSchemeSource> source_;
    std::optional<bool> platformDark_;
    DarkModePreference preference_ = DarkModePreference::system;
    bool dark_ = false;
    bool applied_ = false;
    detail::SubscriberList<> changed_;
};

} // namespace orvessa
