#pragma once
// The frame's aspect ratio, its eight presets, and the ratios the user saves.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvessa {

struct AspectRatio {
    std::string id;
    std::string name;
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool isFullScreen = false;

    bool operator==(const AspectRatio&) const = default;

    // Full Screen, 16:9, 4:3, 1:1, 21:9, 3:2, 9:16, Custom. The two localised names are looked up
    // once, on first use.
    static const std::vector<AspectRatio>& presets();
    // The preset with this id; nullptr when there is none.
    static const AspectRatio* preset(std::string_view id);
};

struct SavedRatio {
    std::string id;
    std::string name;
    std::int64_t width = 0;
    std::int64_t height = 0;

    bool operator==(const SavedRatio&) const = default;

    // An empty name becomes the localised placeholder "Name…", looked up now.
    AspectRatio toAspectRatio() const;
};

} // namespace orvessa
