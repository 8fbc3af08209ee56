#include "Trajectory.h"

#include <algorithm>

namespace life {

void FastForwardRows(RowBits& bits, std::uint64_t generations, const RuleTable& rules) {
    FastForwardRows(bits, generations, rules, {});
}

bool FastForwardRows(RowBits& bits, std::uint64_t generations, const RuleTable& rules,
                     const std::function<bool(const AdvanceProgress&)>& report) {
    constexpr std::uint64_t ReportEvery = 1 << 16;
    RowsRun run(bits, rules);
    CycleWatch watch(bits);
    while (run.Generation() < generations) {
        run.Step();
        if (const std::uint64_t period = watch.Observe(run.State())) {
            const std::uint64_t remainder = (generations - run.Generation()) % period;
            for (std::uint64_t made = 0; made < remainder;) {
                const std::uint64_t chunk = std::min(ReportEvery, remainder - made);
                run.Step(chunk);
                made += chunk;
                if (report && made < remainder &&
                    !report({run.Generation(), remainder - made, true}))
                    return false;
            }
            break;
        }
        if (report && run.Generation() % ReportEvery == 0 && run.Generation() < generations &&
            !report({run.Generation(), generations - run.Generation(), false}))
            return false;
    }
    bits = run.State();
    return true;
}

void StepRowsRepeatedly(RowBits& bits, std::uint64_t generations, const RuleTable& rules) {
    RowsRun run(bits, rules);
    run.Step(generations);
    bits = run.State();
}

}  // namespace life
