#pragma once
// The one accent colour that tints the interface: the system's, one of fifteen fixed colours, or
// the user's own. The choice and the custom colour are kept in the user's defaults.
#include "models/Color.h"
#include "models/RawEnum.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Published.h"

#include <functional>
#include <string_view>

namespace orvessa {

class DefaultsStore;

enum class AccentColorOption {
    systemAccent, blue, purple, pink, red, orange, yellow, green, teal, indigo, gray, charcoal, navy, slate,
    burgundy, forest, custom,
};

template <>
struct RawCases<AccentColorOption> {
    static constexpr std::array<std::pair<AccentColorOption, std::string_view>, 17> table{{
        {AccentColorOption::systemAccent, "system"}, {AccentColorOption::blue, "blue"},
        {AccentColorOption::purple, "purple"},       {AccentColorOption::pink, "pink"},
        {AccentColorOption::red, "red"},             {AccentColorOption::orange, "orange"},
        {AccentColorOption::yellow, "yellow"},       {AccentColorOption::green, "green"},
        {AccentColorOption::teal, "teal"},           {AccentColorOption::indigo, "indigo"},
        {AccentColorOption::gray, "gray"},           {AccentColorOption::charcoal, "charcoal"},
        {AccentColorOption::navy, "navy"},           {AccentColorOption::slate, "slate"},
        {AccentColorOption::burgundy, "burgundy"},   {AccentColorOption::forest, "forest"},
        {AccentColorOption::custom, "custom"},
    }};
};

// What the desktop's palette says at this moment.
struct SystemAppearance {
    Color accent;     // the palette's highlight colour
    bool dark = false; // dark window background: the named colours take their dark variants
};

class AccentColorManager : public ObservableObject {
public:
    using AppearanceSource = std::function<SystemAppearance()>;

    // The standard blue: the custom colour until the user picks one.
    static Color standardBlue();

    // Over the user's defaults store, the default notification centre and the application palette.
    static AccentColorManager& shared();

    // Loads the stored choice and custom colour and observes "ResetAccentColor" on `center`.
    // `appearance` is asked on every colour request.
    AccentColorManager(DefaultsStore& store, NotificationCenter& center, AppearanceSource appearance);
    AccentColorManager(const AccentColorManager&) = delete;
    AccentColorManager& operator=(const AccentColorManager&) = delete;

    // Assigning these directly does not store them; the operations below do.
    Published<AccentColorOption> selectedAccentColor{AccentColorOption::blue, this};
    Published<Color> customColor{standardBlue(), this};

    // The colour of the current choice, for views (`currentAccentColor`) and for drawing
    // (`currentNSAccentColor`, where gray is a plain 50 % gray).
    Color currentAccentColor() const { return color(selectedAccentColor.get()); }
    Color currentNSAccentColor() const { return nsColor(selectedAccentColor.get()); }
    Color customNSColor() const { return customColor.get(); }

    // The colour of any option, as views and as drawing use it.
    Color color(AccentColorOption option) const;
    Color nsColor(AccentColorOption option) const;

    // Sets and stores at once. The custom colour does not change the choice.
    void setAccentColor(AccentColorOption option);
    void setCustomColor(Color color);

    // Reads the desktop's palette (highlight and window lightness) of the running Qt application.
    static SystemAppearance paletteAppearance();

private:
    void saveSelectedColor();
    void loadSelectedColor();
    void saveCustomColor();
    void loadCustomColor();
    void resetToDefault();

    DefaultsStore& store_;
    AppearanceSource appearance_;
    ObserverToken resetObserver_;
};

// The colour of an option through AccentColorManager::shared().
Color color(AccentColorOption option);
Color nsColor(AccentColorOption option);

} // namespace orvessa
