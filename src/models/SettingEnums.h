#pragma once
// The closed choices of the settings: camera output, camera picture size class, capture frame
// rate, appearance and toolbar size. Stored by raw value; labels are looked up on every call, so
// they follow the interface language in force.
#include "RawEnum.h"

#include <optional>
#include <string>
#include <string_view>

namespace orvessa {

enum class CameraOutputMode { virtualCamera, previewWindow };
enum class CameraOutputQuality { min, balanced, max };
enum class CaptureFPS { fps15 = 15, fps24 = 24, fps30 = 30, fps60 = 60, fps120 = 120 };
enum class DarkModePreference { system, light, dark };
enum class ToolbarSize { small, medium, large };

template <>
struct RawCases<CameraOutputMode> {
    static constexpr std::array<std::pair<CameraOutputMode, std::string_view>, 2> table{{
        {CameraOutputMode::virtualCamera, "virtualCamera"},
        {CameraOutputMode::previewWindow, "previewWindow"},
    }};
};
template <>
struct RawCases<CameraOutputQuality> {
    static constexpr std::array<std::pair<CameraOutputQuality, std::string_view>, 3> table{{
        {CameraOutputQuality::min, "min"},
        {CameraOutputQuality::balanced, "balanced"},
        {CameraOutputQuality::max, "max"},
    }};
};
template <>
struct RawCases<CaptureFPS> {
    static constexpr std::array<std::pair<CaptureFPS, int>, 5> table{{
        {CaptureFPS::fps15, 15},
        {CaptureFPS::fps24, 24},
        {CaptureFPS::fps30, 30},
        {CaptureFPS::fps60, 60},
        {CaptureFPS::fps120, 120},
    }};
};
template <>
struct RawCases<DarkModePreference> {
    static constexpr std::array<std::pair<DarkModePreference, std::string_view>, 3> table{{
        {DarkModePreference::system, "system"},
        {DarkModePreference::light, "light"},
        {DarkModePreference::dark, "dark"},
    }};
};
template <>
struct RawCases<ToolbarSize> {
    static constexpr std::array<std::pair<ToolbarSize, std::string_view>, 3> table{{
        {ToolbarSize::small, "small"},
        {ToolbarSize::medium, "medium"},
        {ToolbarSize::large, "large"},
    }};
};

// The identity of the two output enumerations: their raw value.
inline std::string_view id(CameraOutputMode mode) { return rawValue(mode); }
inline std::string_view id(CameraOutputQuality quality) { return rawValue(quality); }

std::string displayName(CameraOutputMode mode);
std::string displayName(CameraOutputQuality quality);
// Key: the raw value; English default: the raw value with a capital first letter.
std::string localizedTitle(DarkModePreference preference);
std::string localizedTitle(ToolbarSize size);

// The longest side in pixels the camera picture may have; none for `max`.
std::optional<int> maxDimension(CameraOutputQuality quality);
// The toolbar's button size in points.
int size(ToolbarSize size);

} // namespace orvessa
