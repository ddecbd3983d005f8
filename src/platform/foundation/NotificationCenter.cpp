#include "NotificationCenter.h"

#include <algorithm>
#include <utility>

namespace orvessa {

struct ObserverToken::Shared {
    struct Observer {
        std::uint64_t id;
        std::string name;
        const void* object;
        NotificationCenter::Block block;
        bool active = true;
    };
    std::mutex mutex;
    std::uint64_t lastId = 0;
    std::vector<std::shared_ptr<Observer>> observers;

    void remove(std::uint64_t id) {
        std::shared_ptr<Observer> removed;
        {
            std::lock_guard lock(mutex);
            auto it = std::find_if(observers.begin(), observers.end(), [id](const auto& o) { return o->id == id; });
            if (it == observers.end()) return;
            removed = *it;
            removed->active = false;
            observers.erase(it);
        }
        // The block is released here, outside the lock (it may own objects that post).
    }
};

ObserverToken::ObserverToken(ObserverToken&& other) noexcept
    : center_(std::move(other.center_)), id_(std::exchange(other.id_, 0)) {}

ObserverToken& ObserverToken::operator=(ObserverToken&& other) noexcept {
    if (this != &other) {
        remove();
        center_ = std::move(other.center_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void ObserverToken::remove() {
    const auto id = std::exchange(id_, 0);
    if (!id) return;
    if (auto center = center_.lock()) center->remove(id);
}

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

NotificationCenter::NotificationCenter() : shared_(std::make_shared<ObserverToken::Shared>()) {}
NotificationCenter::~NotificationCenter() = default;

ObserverToken NotificationCenter::addObserver(std::string name, const void* object, Block block) {
    auto observer = std::make_shared<ObserverToken::Shared::Observer>();
    observer->name = std::move(name);
    observer->object = object;
    observer->block = std::move(block);
    std::lock_guard lock(shared_->mutex);
    observer->id = ++shared_->lastId;
    shared_->observers.push_back(observer);
    return ObserverToken(shared_, observer->id);
}

std::size_t NotificationCenter::observerCount(const std::string& name) const {
    std::lock_guard lock(shared_->mutex);
    return static_cast<std::size_t>(std::count_if(shared_->observers.begin(), shared_->observers.end(),
                                                  [&](const auto& observer) { return observer->name == name; }));
}

void NotificationCenter::post(const std::string& name, const void* object, UserInfo userInfo) {
    const Notification notification{name, object, std::move(userInfo)};
    std::vector<std::shared_ptr<ObserverToken::Shared::Observer>> matching;
    {
        std::lock_guard lock(shared_->mutex);
        for (const auto& observer : shared_->observers)
            if ((observer->name.empty() || observer->name == name) && (!observer->object || observer->object == object))
                matching.push_back(observer);
    }
    for (const auto& observer : matching) {
        bool active;
        {
            std::lock_guard lock(shared_->mutex);
            active = observer->active;
        }
        // An observer removed by an earlier one during this delivery is skipped.
        if (active) observer->block(notification);
    }
}

} // namespace orvessa
