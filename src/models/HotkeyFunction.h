#pragma once
// The functions a global hotkey can run, by id. The ids key the stored hotkey letters; an aspect
// ratio's hotkey is "ratio_" followed by the ratio's id and has no case here.
#include "RawEnum.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace orvessa {

enum class HotkeyFunction {
    mirroringShortcut, alwaysShowFrame, focusOverlay, captureCursor, showMouseClicks, blurContent, blurSpecificApps,
    hidePreviewWindow, resizeFrameToActiveWindowOneTime, resizeFrameToActiveWindowAuto, toggleToolbar,
    toggleToolbarVisibility, rotatePosition, toggleSpotlight, toggleLaserPointer, toggleZoomPointer, toggleKeystrokes,
    toggleTimer, togglePausePlay, resizeActiveWindowToFrame, openMenu, lockFrame, pipWindow,
};

template <>
struct RawCases<HotkeyFunction> {
    static constexpr std::array<std::pair<HotkeyFunction, std::string_view>, 23> table{{
        {HotkeyFunction::mirroringShortcut, "mirroring_shortcut"},
        {HotkeyFunction::alwaysShowFrame, "always_show_frame"},
        {HotkeyFunction::focusOverlay, "focus_overlay"},
        {HotkeyFunction::captureCursor, "capture_cursor"},
        {HotkeyFunction::showMouseClicks, "show_mouse_clicks"},
        {HotkeyFunction::blurContent, "blur_content"},
        {HotkeyFunction::blurSpecificApps, "blur_specific_apps"},
        {HotkeyFunction::hidePreviewWindow, "hide_preview_window"},
        {HotkeyFunction::resizeFrameToActiveWindowOneTime, "resize_frame_to_active_window_one_time"},
        {HotkeyFunction::resizeFrameToActiveWindowAuto, "resize_frame_to_active_window_auto"},
        {HotkeyFunction::toggleToolbar, "toggle_toolbar"},
        {HotkeyFunction::toggleToolbarVisibility, "toggle_toolbar_visibility"},
        {HotkeyFunction::rotatePosition, "rotate_position"},
        {HotkeyFunction::toggleSpotlight, "toggle_spotlight"},
        {HotkeyFunction::toggleLaserPointer, "toggle_laser_pointer"},
        {HotkeyFunction::toggleZoomPointer, "toggle_zoom_pointer"},
        {HotkeyFunction::toggleKeystrokes, "toggle_keystrokes"},
        {HotkeyFunction::toggleTimer, "toggle_timer"},
        {HotkeyFunction::togglePausePlay, "toggle_pause_play"},
        {HotkeyFunction::resizeActiveWindowToFrame, "resize_active_window_to_frame"},
        {HotkeyFunction::openMenu, "open_menu"},
        {HotkeyFunction::lockFrame, "lock_frame"},
        {HotkeyFunction::pipWindow, "pip_window"},
    }};
};

// The function ids in declaration order.
inline constexpr std::array<const char*, 23> hotkeyFunctionIDs = [] {
    std::array<const char*, 23> ids{};
    for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = RawCases<HotkeyFunction>::table[i].second.data();
    return ids;
}();

// The localisation key of the function's name and its English text.
std::string_view localizationKey(HotkeyFunction function);
std::string_view englishDisplayName(HotkeyFunction function);
// The name in the interface language.
std::string localizedDisplayName(HotkeyFunction function);
// The first function, in declaration order, whose localised name is exactly `name`.
std::optional<HotkeyFunction> hotkeyFunctionFromDisplayName(const std::string& name);

// The four modifier keys a hotkey can hold: Command is Ctrl here, Option is Alt, Control is Super.
enum class HotkeyModifier { command, option, control, shift };

// The modifier's name as PC keyboards print it, in the interface language: "Ctrl", "Alt", "Super",
// "Shift" ("Strg", "Alt", "Super", "Umschalt" in German).
std::string modifierName(HotkeyModifier modifier);

// The four modifier keys every hotkey shares.
struct HotkeyModifiers {
    bool command = false;
    bool option = false;
    bool control = false;
    bool shift = false;
};

// A hotkey as the settings show it: the modifiers' names in the order Ctrl, Alt, Super, Shift, then
// the key, joined by " + " ("Ctrl + Shift + M"); empty without a key.
std::string hotkeyDisplayText(const HotkeyModifiers& modifiers, const std::string& key);
// Why the modifiers cannot be every hotkey's, in the interface language; none when they can: one of
// Ctrl, Alt and Super is needed.
std::optional<std::string> modifierRefusal(const HotkeyModifiers& modifiers);

} // namespace orvessa
