#include "Trajectory.h"

namespace life {

void FastForwardRows(RowBits& bits, std::uint64_t generations, const RuleTable& rules) {
    RowsRun run(bits, rules);
    CycleWatch watch(bits);
    while (run.Generation() < generations) {
        run.Step();
        if (const std::uint64_t period = watch.Observe(run.State())) {
            run.Step((generations - run.Generation()) % period);
            break;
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
