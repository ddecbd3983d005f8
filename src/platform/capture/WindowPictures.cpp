#include "WindowPictures.h"

namespace orvessa {

WindowPictures& WindowPictures::shared() {
    static WindowPictures* const pictures = new WindowPictures(); // lives as long as the process
    return *pictures;
}

void WindowPictures::publish(std::uint32_t window, Picture picture) {
    std::lock_guard lock(mutex_);
    pictures_[window] = std::move(picture);
    ++serial_;
}

void WindowPictures::withdraw(std::uint32_t window) {
    std::lock_guard lock(mutex_);
    if (pictures_.erase(window)) ++serial_;
}

std::optional<WindowPictures::Picture> WindowPictures::picture(std::uint32_t window) const {
    std::lock_guard lock(mutex_);
    const auto found = pictures_.find(window);
    if (found == pictures_.end()) return std::nullopt;
    return found->second;
}

std::uint64_t WindowPictures::serial() const {
    std::lock_guard lock(mutex_);
    return serial_;
}

} // namespace orvessa
