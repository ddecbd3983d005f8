#include "DisplayList.h"

#include "platform/foundation/Published.h"

namespace orvessa {

const Display* DisplaySnapshot::find(DisplayID id) const {
    for (const auto& display : displays)
        if (display.id == id) return &display;
    return nullptr;
}

const Display* DisplaySnapshot::main() const {
    if (const auto* display = find(mainDisplayID)) return display;
    return displays.empty() ? nullptr : &displays.front();
}

struct DisplayList::Observers {
    detail::SubscriberList<> list;
};

DisplayList::DisplayList() : observers_(std::make_shared<Observers>()) {}
DisplayList::~DisplayList() = default;

double DisplayList::backingScale(DisplayID) const {
    // One scale for the whole X screen; kept per display for callers that ask by display.
    const double scale = snapshot().scale;
    return scale > 0 ? scale : 1.0;
}

Cancellable DisplayList::onChanged(std::function<void()> block) { return observers_->list.add(std::move(block)); }

void DisplayList::notifyChanged() { observers_->list.send(); }

FakeDisplayList::FakeDisplayList(DisplaySnapshot snapshot) : snapshot_(std::move(snapshot)) {}

DisplaySnapshot FakeDisplayList::snapshot() const { return snapshot_; }

void FakeDisplayList::set(DisplaySnapshot snapshot, bool notify) {
    snapshot_ = std::move(snapshot);
    if (notify) notifyChanged();
}

DisplaySnapshot FakeDisplayList::single(DisplayID id, double width, double height, double scale) {
    Display display{id, "fake", RectR(0, 0, width * scale, height * scale), RectG(0, 0, width, height), {width, height}};
    return {{display}, id, scale};
}

} // namespace orvessa
