#pragma once
// The stored forms of the state's rectangles, shared by its load, save and migrations. Only finite
// rectangles are ever written.
#include "platform/display/Rects.h"
#include "platform/foundation/DefaultsStore.h"

#include <cmath>
#include <map>
#include <string>

namespace orvessa::appstate {

inline bool isFinite(const RectD& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

inline RectD fromArchived(const ArchivedRect& r) { return {r.x, r.y, r.width, r.height}; }
inline ArchivedRect archived(const RectD& r) { return {r.x, r.y, r.width, r.height}; }

inline std::map<std::string, RectD> fromArchived(const ArchivedRectMap& archivedRects) {
    std::map<std::string, RectD> rects;
    for (const auto& [id, rect] : archivedRects) rects.emplace(id, fromArchived(rect));
    return rects;
}

// The finite entries of a rectangle map.
inline ArchivedRectMap archived(const std::map<std::string, RectD>& rects) {
    ArchivedRectMap result;
    for (const auto& [id, rect] : rects)
        if (isFinite(rect)) result.emplace(id, archived(rect));
    return result;
}

} // namespace orvessa::appstate
