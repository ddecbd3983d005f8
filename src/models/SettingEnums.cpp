#include "SettingEnums.h"

#include "models/Localization.h"

namespace orvessa {
namespace {
template <class E>
std::string titleFromRawValue(E value) {
    std::string title(rawValue(value));
    title[0] = char(title[0] - 'a' + 'A');
    return localizedString(std::string(rawValue(value)), title);
}
} // namespace

std::string displayName(CameraOutputMode mode) {
    switch (mode) {
    case CameraOutputMode::virtualCamera: return localizedString("output_virtual_camera", "Virtual Camera");
    case CameraOutputMode::previewWindow: return localizedString("output_preview_window", "Preview Window");
    }
    return {};
}

std::string displayName(CameraOutputQuality quality) {
    switch (quality) {
    case CameraOutputQuality::min: return localizedString("camera_output_quality_min", "720p");
    case CameraOutputQuality::balanced: return localizedString("camera_output_quality_balanced", "1080p");
    case CameraOutputQuality::max: return localizedString("camera_output_quality_max", "Max");
    }
    return {};
}

std::string localizedTitle(DarkModePreference preference) { return titleFromRawValue(preference); }
std::string localizedTitle(ToolbarSize size) { return titleFromRawValue(size); }

std::optional<int> maxDimension(CameraOutputQuality quality) {
    switch (quality) {
    case CameraOutputQuality::min: return 1280;
    case CameraOutputQuality::balanced: return 1920;
    case CameraOutputQuality::max: return std::nullopt;
    }
    return std::nullopt;
}

int size(ToolbarSize size) {
    switch (size) {
    case ToolbarSize::small: return 24;
    case ToolbarSize::medium: return 32;
    case ToolbarSize::large: return 40;
    }
    return 32;
}

} // namespace orvessa
