#pragma once
// Observable values: Published<T> properties, their publishers with the operators the views use
// (removeDuplicates, filter, debounce), and an owner's objectWillChange.
#include "Cancellable.h"
#include "Scheduler.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvessa {

namespace detail {
// Subscribers of one source. Delivery works on a snapshot, so a subscriber may cancel itself or
// others, or subscribe anew, while a value is delivered.
template <class... Args>
class SubscriberList {
public:
    using Sink = std::function<void(const Args&...)>;

    Cancellable add(Sink sink) {
        auto entry = std::make_shared<Entry>(Entry{std::move(sink), true});
        entries_->push_back(entry);
        std::weak_ptr<std::vector<std::shared_ptr<Entry>>> weakList = entries_;
        std::weak_ptr<Entry> weakEntry = entry;
        return Cancellable([weakList, weakEntry] {
            auto entry = weakEntry.lock();
            if (!entry) return;
            entry->active = false;
            if (auto list = weakList.lock()) std::erase(*list, entry);
        });
    }

    void send(const Args&... args) const {
        auto snapshot = *entries_;
        for (const auto& entry : snapshot)
            if (entry->active) entry->sink(args...);
    }

    bool empty() const { return entries_->empty(); }

private:
    struct Entry {
        Sink sink;
        bool active;
    };
    std::shared_ptr<std::vector<std::shared_ptr<Entry>>> entries_ =
        std::make_shared<std::vector<std::shared_ptr<Entry>>>();
};
} // namespace detail

// A signal without a value, as an observable object's objectWillChange.
class ObjectWillChangePublisher {
public:
    Cancellable sink(std::function<void()> sink) { return subscribers_.add([sink = std::move(sink)] { sink(); }); }
    void send() const { subscribers_.send(); }

private:
    detail::SubscriberList<> subscribers_;
};

class ObservableObject {
public:
    ObjectWillChangePublisher objectWillChange;

protected:
    ObservableObject() = default;
    ~ObservableObject() = default;
};

// A stream of values: a function that attaches a sink and returns the subscription.
template <class T>
class Publisher {
public:
    using Sink = std::function<void(const T&)>;
    using Attach = std::function<Cancellable(Sink)>;

    explicit Publisher(Attach attach) : attach_(std::move(attach)) {}

    Cancellable sink(Sink sink) const { return attach_(std::move(sink)); }

    Publisher removeDuplicates() const {
        Attach upstream = attach_;
        return Publisher([upstream](Sink sink) {
            auto last = std::make_shared<std::optional<T>>();
            return upstream([last, sink](const T& value) {
                if (*last && **last == value) return;
                *last = value;
                sink(value);
            });
        });
    }

    Publisher filter(std::function<bool(const T&)> predicate) const {
        Attach upstream = attach_;
        return Publisher([upstream, predicate](Sink sink) {
            return upstream([predicate, sink](const T& value) {
                if (predicate(value)) sink(value);
            });
        });
    }

    template <class U>
    Publisher<U> map(std::function<U(const T&)> transform) const {
        Attach upstream = attach_;
        return Publisher<U>([upstream, transform](typename Publisher<U>::Sink sink) {
            return upstream([transform, sink](const T& value) { sink(transform(value)); });
        });
    }

    // Delivers the latest value once `interval` seconds pass without a new one.
    Publisher debounce(double interval, Scheduler& scheduler) const {
        Attach upstream = attach_;
        Scheduler* on = &scheduler;
        return Publisher([upstream, interval, on](Sink sink) {
            struct State {
                Scheduler::TaskId pending = 0;
                std::optional<T> latest;
            };
            auto state = std::make_shared<State>();
            std::weak_ptr<State> weak = state;
            Cancellable inner = upstream([state, weak, interval, on, sink](const T& value) {
                state->latest = value;
                if (state->pending) on->cancel(state->pending);
                state->pending = on->schedule(seconds(interval), [weak, sink] {
                    auto alive = weak.lock();
                    if (!alive || !alive->latest) return;
                    alive->pending = 0;
                    T latest = std::move(*alive->latest);
                    alive->latest.reset();
                    sink(latest);
                });
            });
            auto innerHolder = std::make_shared<Cancellable>(std::move(inner));
            return Cancellable([innerHolder, state, on] {
                innerHolder->cancel();
                if (state->pending) on->cancel(std::exchange(state->pending, 0));
                state->latest.reset();
            });
        });
    }

private:
    Attach attach_;
};

// A published property. Setting it first tells the owner's objectWillChange, then hands the new
// value to subscribers, then stores it (subscribers still read the old value from the property).
template <class T>
class Published {
public:
    explicit Published(T initial = T{}, ObservableObject* owner = nullptr)
        : value_(std::move(initial)), owner_(owner) {}
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    const T& get() const { return value_; }
    const T& operator()() const { return value_; }
    operator const T&() const { return value_; }

    void set(T value) {
        if (owner_) owner_->objectWillChange.send();
        subscribers_->send(value);
        value_ = std::move(value);
    }
    Published& operator=(T value) {
        set(std::move(value));
        return *this;
    }

    // The property's publisher: a new subscriber receives the current value at once.
    Publisher<T> publisher() {
        std::weak_ptr<detail::SubscriberList<T>> weak = subscribers_;
        const T* current = &value_;
        return Publisher<T>([weak, current](typename Publisher<T>::Sink sink) {
            auto list = weak.lock();
            if (!list) return Cancellable();
            sink(*current);
            return list->add(std::move(sink));
        });
    }
    Cancellable subscribe(typename Publisher<T>::Sink sink) { return publisher().sink(std::move(sink)); }

private:
    T value_;
    ObservableObject* owner_;
    std::shared_ptr<detail::SubscriberList<T>> subscribers_ = std::make_shared<detail::SubscriberList<T>>();
};

} // namespace orvessa
