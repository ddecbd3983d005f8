#pragma once
// The frames of our continuous animations (glows that breathe, a background that drifts, a check
// mark drawing itself): one timer of 30 frames a second for all of them, running only while some
// shown widget listens, so that a window repaints at most 30 times a second and never while
// nothing animates. Main thread.
#include "platform/foundation/Cancellable.h"

#include <functional>

namespace orvessa::FrameTicker {

constexpr int kFramesPerSecond = 30;

// `tick` runs at every frame until the handle is dropped.
[[nodiscard]] Cancellable subscribe(std::function<void()> tick);
// Seconds on a steady clock, for the animations' own timelines.
double now();
// Whether the timer runs (someone listens).
bool isRunning();

} // namespace orvessa::FrameTicker
