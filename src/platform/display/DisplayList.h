#pragma once
// The active displays: their ids, bounds and mode sizes, the main display and the backing scale,
// with a notification when they change. The X11 backend reads RandR monitors (X11DisplayList.h);
// FakeDisplayList stands in for tests that need other layouts or a backing scale of 2.
#include "Rects.h"

#include "platform/foundation/Cancellable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvessa {

using DisplayID = std::uint32_t;

struct Display {
    DisplayID id = 0;   // never 0 for a real display
    std::string name;   // the RandR monitor name
    RectR rootBounds;   // the monitor rectangle in root pixels
    RectG bounds;       // the same in global points, y down
    SizeD modeSize;     // current mode size in points; 0 x 0 when no output of the monitor has a CRTC
    bool operator==(const Display&) const = default;
};

struct DisplaySnapshot {
    std::vector<Display> displays; // the active list, in RandR's order
    DisplayID mainDisplayID = 0;
    double scale = 1.0;            // the backing scale factor of every display

    const Display* find(DisplayID id) const;
    const Display* main() const;
    bool operator==(const DisplaySnapshot&) const = default;
};

class DisplayList {
public:
    DisplayList();
    virtual ~DisplayList();
    // The current displays. Any thread.
    virtual DisplaySnapshot snapshot() const = 0;
    // The backing scale of a display: its own, else the main display's, else 1.
    double backingScale(DisplayID id) const;
    // Calls `block` on the main queue after the displays changed (bursts coalesced). Main thread.
    Cancellable onChanged(std::function<void()> block);

protected:
    // Tells every observer; on the main queue.
    void notifyChanged();

private:
    struct Observers;
    std::shared_ptr<Observers> observers_;
};

// A display list with fixed contents that tests set; set() notifies at once unless told not to (a
// change whose notice is still on its way).
class FakeDisplayList final : public DisplayList {
public:
    explicit FakeDisplayList(DisplaySnapshot snapshot = {});
    DisplaySnapshot snapshot() const override;
    void set(DisplaySnapshot snapshot, bool notify = true);
    // One display of `width` x `height` points at the root origin with backing scale `scale`.
    static DisplaySnapshot single(DisplayID id, double width, double height, double scale);

private:
    DisplaySnapshot snapshot_;
};

} // namespace orvessa
