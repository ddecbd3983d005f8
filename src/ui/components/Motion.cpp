#include "Motion.h"

#include <algorithm>
#include <cmath>

namespace orvessa::Motion {
namespace {

// One coordinate of the Bézier from (0, 0) to (1, 1) with the control values a and b.
double bezier(double t, double a, double b) {
    const double u = 1 - t;
    return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
}

} // namespace

double easeInOut(double fraction) {
    const double x = std::clamp(fraction, 0.0, 1.0);
    if (x == 0 || x == 1) return x;
    // Find the curve's parameter for x by bisection (the x coordinate rises monotonically).
    double low = 0, high = 1, t = x;
    for (int i = 0; i < 40; ++i) {
        t = (low + high) / 2;
        if (bezier(t, 0.42, 0.58) < x) low = t;
        else high = t;
    }
    return bezier(t, 0, 1);
}

double spring(double seconds, double response, double damping) {
    if (seconds <= 0) return 0;
    const double omega = 2 * M_PI / response;
    const double decay = damping * omega;
    if (damping >= 1) return 1 - (1 + omega * seconds) * std::exp(-omega * seconds);
    const double damped = omega * std::sqrt(1 - damping * damping);
    return 1 - std::exp(-decay * seconds) * (std::cos(damped * seconds) + decay / damped * std::sin(damped * seconds));
}

double swing(double seconds, double period) {
    if (period <= 0 || seconds <= 0) return 0;
    const double cycle = std::fmod(seconds / period, 2.0);
    return easeInOut(cycle <= 1 ? cycle : 2 - cycle);
}

CheckmarkFrame checkmarkFrame(double seconds) {
    CheckmarkFrame frame;
    frame.discScale = 0.5 + 0.5 * spring(seconds, 0.5, 0.6);
    frame.tickProgress = easeInOut((seconds - 0.3) / 0.6);
    return frame;
}

} // namespace orvessa::Motion
