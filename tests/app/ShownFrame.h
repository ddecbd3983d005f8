#pragma once
// The parts of a run as the application has them today, except a frame shown at a rectangle the
// test chooses (the live frame the capture follows); with or without the window tracker and
// observer over the real desktop.
#include "app/AppSessionParts.h"
#include "state/SessionParts.h"

namespace orvessa::test {

class ShownFrame final : public SessionParts {
public:
    std::optional<RectL> calculateFrameRect() override { return rect; }
    std::optional<RectL> rect;
};

// The frame hint is not shown: the window manager would place it over the windows these tests read.
class TrackedFrame final : public AppSessionParts {
public:
    using AppSessionParts::AppSessionParts;
    std::optional<RectL> calculateFrameRect() override { return rect; }
    void showFrameHintIfNeeded(DefaultsStore&) override {}
    std::optional<RectL> rect;
};

} // namespace orvessa::test
