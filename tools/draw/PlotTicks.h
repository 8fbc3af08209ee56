// Where the plot's axes put their ticks. The axes count generations and
// cells, so every label is a whole number; ticks a fraction apart would print
// the same label several times ("0 0 0 1 1 1").
#pragma once

#include <cmath>

namespace plot {

struct Ticks {
    double first = 0;     // the axis starts here, on a tick
    double last = 1;      // and ends here, on a tick
    double interval = 1;  // 1, 2 or 5 times a power of ten
};

// Ticks for values from `least` to `most`, at most eight intervals apart.
inline Ticks WholeTicks(double least, double most) {
    double interval = 1;
    for (int k = 0; (most - least) / interval > 8; ++k) interval *= k % 3 == 1 ? 2.5 : 2;
    Ticks ticks;
    ticks.interval = interval;
    ticks.first = std::floor(least / interval) * interval;
    ticks.last = std::ceil(most / interval) * interval;
    if (ticks.last <= ticks.first) ticks.last = ticks.first + interval;
    return ticks;
}

}  // namespace plot
