#pragma once
// In-process notifications by name, with an optional sender object and user info. Delivery is
// synchronous, on the posting thread.
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orvessa {

using UserInfo = std::map<std::string, std::any>;

struct Notification {
    std::string name;
    const void* object = nullptr;
    UserInfo userInfo;

    // The user-info value under `key` when it holds a T.
    template <class T>
    const T* value(const std::string& key) const {
        auto it = userInfo.find(key);
        return it == userInfo.end() ? nullptr : std::any_cast<T>(&it->second);
    }
};

class NotificationCenter;

// An observer registration; dropping it (or remove()) removes the observer.
class ObserverToken {
public:
    ObserverToken() = default;
    ObserverToken(ObserverToken&& other) noexcept;
    ObserverToken& operator=(ObserverToken&& other) noexcept;
    ObserverToken(const ObserverToken&) = delete;
    ObserverToken& operator=(const ObserverToken&) = delete;
    ~ObserverToken() { remove(); }

    void remove();
    bool isActive() const { return id_ != 0; }

private:
    friend class NotificationCenter;
    struct Shared;
    ObserverToken(std::weak_ptr<Shared> center, std::uint64_t id) : center_(std::move(center)), id_(id) {}
    std::weak_ptr<Shared> center_;
    std::uint64_t id_ = 0;
};

class NotificationCenter {
public:
    using Block = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // Observes `name` (empty: every name) from `object` (nullptr: any sender).
    [[nodiscard]] ObserverToken addObserver(std::string name, const void* object, Block block);
    void post(const std::string& name, const void* object = nullptr, UserInfo userInfo = {});
    // How many observers observe exactly `name` now.
    std::size_t observerCount(const std::string& name) const;

private:
    std::shared_ptr<ObserverToken::Shared> shared_;
};

} // namespace orvessa
