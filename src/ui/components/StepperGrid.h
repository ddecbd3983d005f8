#pragma once
// The points a stepper moves between: lower + n × step inside its range. A value off the grid (an
// imported 0.75 with step 0.1) moves to the neighbouring point; bounds are compared with a
// tolerance, so that ten steps of 0.1 from 0 reach exactly 1.
#include <algorithm>
#include <cmath>

namespace orvessa {

struct StepperGrid {
    double lower = 0, upper = 1, step = 1;

    double tolerance() const { return 1e-9 * std::max(1.0, std::abs(step)); }
    // The grid point of index n, rid of the rounding of n × step.
    double point(double n) const { return std::round((lower + n * step) * 1e9) / 1e9; }
    bool canDecrease(double value) const { return value - step >= lower - tolerance(); }
    bool canIncrease(double value) const { return value + step <= upper + tolerance(); }
    double decreased(double value) const {
        const double position = (value - lower) / step;
        const double nearest = std::round(position);
        const double n = std::abs(position - nearest) * step <= tolerance() ? nearest - 1 : std::floor(position);
        return std::max(lower, point(n));
    }
    double increased(double value) const {
        const double position = (value - lower) / step;
        const double nearest = std::round(position);
        const double n = std::abs(position - nearest) * step <= tolerance() ? nearest + 1 : std::ceil(position);
        return std::min(upper, point(n));
    }
};

} // namespace orvessa
