#pragma once
// The timing curves of our animations as plain functions of time, so that what an animation shows
// at a moment is computed (and tested) without a clock: ease-in-out, a damped spring, a swing back
// and forth, and the success mark's timeline.
namespace orvessa::Motion {

// The standard ease-in-out curve (cubic Bézier 0.42, 0, 0.58, 1) at `fraction` of its duration,
// clamped to 0…1.
double easeInOut(double fraction);

// A spring from 0 to 1 released at time 0: `response` is its period in seconds, `damping` its
// damping fraction (below 1 it overshoots, then settles).
double spring(double seconds, double response, double damping);

// An ease-in-out animation of `period` seconds that repeats forever, reversing each time: 0 at 0,
// 1 at `period`, 0 again at twice it.
double swing(double seconds, double period);

// The success mark at `seconds` after it appeared: its green disc springs from half to full size
// (response 0.5 s, damping 0.6); from 0.3 s on its tick is drawn along its length over 0.6 s.
struct CheckmarkFrame {
    double discScale = 0.5;
    double tickProgress = 0; // the drawn share of the tick's length
};
CheckmarkFrame checkmarkFrame(double seconds);
// When the mark stops changing (within a hundredth of the disc's size).
constexpr double kCheckmarkDuration = 1.5;

} // namespace orvessa::Motion
