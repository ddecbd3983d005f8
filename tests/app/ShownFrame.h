#pragma once
// The parts of a run as the application has them today, except a frame shown at a rectangle the
// test chooses (the live frame the capture follows).
#include "app/SessionParts.h"

namespace orvessa::test {

class ShownFrame final : public SessionParts {
public:
    std::optional<RectL> calculateFrameRect() override { return rect; }
    std::optional<RectL> rect;
};

} // namespace orvessa::test
