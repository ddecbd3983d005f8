#include "HotkeyFunction.h"

#include "models/Localization.h"

namespace orvessa {
namespace {

struct Names {
    std::string_view key;
    std::string_view english;
};

// In declaration order. Four keys differ from their ids.
constexpr std::array<Names, 23> kNames{{
    {"start_stop_mirroring", "Start/Stop Mirroring"},
    {"always_show_frame", "Always Show Frame"},
    {"focus_overlay", "Focus Overlay"},
    {"capture_cursor", "Capture Cursor"},
    {"show_mouse_clicks", "Show Mouse Clicks"},
    {"blur_content", "Blur Content"},
    {"blur_apps", "Blur Specific Apps"},
    {"hide_preview_window", "Hide Preview Window"},
    {"resize_frame_to_active_window_one_time", "Resize Frame To Active Window (1x)"},
    {"resize_frame_to_active_window_auto", "Resize Frame To Active Window (Auto)"},
    {"toggle_toolbar", "Open/Close Drawing Tools"},
    {"toggle_toolbar_visibility", "Show/Hide Toolbar"},
    {"rotate_position", "Rotate Toolbar Position"},
    {"toggle_spotlight", "Spotlight"},
    {"toggle_laser_pointer", "Laser Pointer"},
    {"toggle_zoom_pointer", "Zoom Pointer"},
    {"show_keystrokes", "Show Keystrokes"},
    {"toggle_timer", "Timer"},
    {"toggle_pause_play", "Pause/Play"},
    {"resizeActiveWindowToFrame", "Resize Active Window To Frame"},
    {"open_menu", "Open Menu"},
    {"lock_frame", "Lock Frame"},
    {"pip_window", "Picture-in-Picture"},
}};

const Names& names(HotkeyFunction function) { return kNames[std::size_t(function)]; }

} // namespace

std::string_view localizationKey(HotkeyFunction function) { return names(function).key; }
std::string_view englishDisplayName(HotkeyFunction function) { return names(function).english; }

std::string localizedDisplayName(HotkeyFunction function) {
    return localizedString(std::string(localizationKey(function)), std::string(englishDisplayName(function)));
}

std::optional<HotkeyFunction> hotkeyFunctionFromDisplayName(const std::string& name) {
    for (HotkeyFunction function : allCases<HotkeyFunction>())
        if (localizedDisplayName(function) == name) return function;
    return std::nullopt;
}

std::string modifierName(HotkeyModifier modifier) {
    switch (modifier) {
    case HotkeyModifier::command: return localizedString("modifier_ctrl", "Ctrl");
    case HotkeyModifier::option: return localizedString("modifier_alt", "Alt");
    case HotkeyModifier::control: return localizedString("modifier_super", "Super");
    case HotkeyModifier::shift: return localizedString("modifier_shift", "Shift");
    }
    return {};
}

std::string hotkeyDisplayText(const HotkeyModifiers& modifiers, const std::string& key) {
    if (key.empty()) return {};
    std::string text;
    const std::pair<bool, HotkeyModifier> held[] = {{modifiers.command, HotkeyModifier::command},
                                                    {modifiers.option, HotkeyModifier::option},
                                                    {modifiers.control, HotkeyModifier::control},
                                                    {modifiers.shift, HotkeyModifier::shift}};
    for (auto [down, modifier] : held)
        if (down) text += modifierName(modifier) + " + ";
    return text + key;
}

std::optional<std::string> modifierRefusal(const HotkeyModifiers& modifiers) {
    if (modifiers.command || modifiers.option || modifiers.control) return std::nullopt;
    if (modifiers.shift)
        return fillPlaceholders(localizedString("modifier_shift_alone", "%@ cannot be used alone as a modifier key"),
                                {modifierName(HotkeyModifier::shift)});
    return localizedString("modifier_none_selected", "At least one modifier key must be selected");
}

} // namespace orvessa
