#include "Trajectory.h"

namespace life {

void FastForwardRows(RowBits& bits, std::uint64_t generations, const RuleTable& rules) {
    RowsRun run(bits, rules);
    // Brent: the tortoise waits at the hare's place, and moves up to it each
    // time the distance between them reaches the next power of two. Once the
    // tortoise is inside the cycle, the hare meets it within one period, and
    // the first meeting is at the least period.
    RowBits tortoise = bits;
    std::uint64_t power = 1, distance = 0;
    while (run.Generation() < generations) {
        run.Step();
        ++distance;
        if (run.State() == tortoise) {
            run.Step((generations - run.Generation()) % distance);
            break;
        }
        if (distance == power) {
            tortoise = run.State();
            power *= 2;
            distance = 0;
        }
    }
    bits = run.State();
}

void StepRowsRepeatedly(RowBits& bits, std::uint64_t generations, const RuleTable& rules) {
    RowsRun run(bits, rules);
    run.Step(generations);
    bits = run.State();
}

}  // namespace life
