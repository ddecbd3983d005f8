#include "AspectRatio.h"

#include "models/Localization.h"

namespace orvessa {

const std::vector<AspectRatio>& AspectRatio::presets() {
    static const std::vector<AspectRatio> presets{
        {"Full Screen", localizedString("full_screen", "Full Screen"), 0, 0, true},
        {"16:9", "16:9", 16, 9, false},
        {"4:3", "4:3", 4, 3, false},
        {"1:1", "1:1", 1, 1, false},
        {"21:9", "21:9", 21, 9, false},
        {"3:2", "3:2", 3, 2, false},
        {"9:16", "9:16", 9, 16, false},
        {"Custom", localizedString("custom", "Custom"), 0, 0, false},
    };
    return presets;
}

const AspectRatio* AspectRatio::preset(std::string_view id) {
    for (const auto& ratio : presets())
        if (ratio.id == id) return &ratio;
    return nullptr;
}

AspectRatio SavedRatio::toAspectRatio() const {
    return {id, name.empty() ? localizedString("new_position_placeholder", "Name\u2026") : name, width, height, false};
}

} // namespace orvessa
