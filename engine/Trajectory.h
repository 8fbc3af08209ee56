// Long runs of the step in bit form. The field is finite and the step
// deterministic, so every run ends in a cycle; these find it on the packed
// rows with Brent's method, which keeps two states whatever the length.
#pragma once

#include <cstdint>

#include "RowBits.h"

namespace life {

// A run stepped in place: the current state and how many steps led to it.
class RowsRun {
  public:
    RowsRun(const RowBits& start, const RuleTable& rules) : rules_(rules), buffers_{start, {}} {}

    const RowBits& State() const { return buffers_[current_]; }
    std::uint64_t Generation() const { return generation_; }

    void Step() {
        StepRows(buffers_[current_], buffers_[current_ ^ 1], rules_);
        current_ ^= 1;
        ++generation_;
    }
    void Step(std::uint64_t count) {
        for (std::uint64_t i = 0; i < count; ++i) Step();
    }

  private:
    RuleTable rules_;
    RowBits buffers_[2];
    int current_ = 0;
    std::uint64_t generation_ = 0;
};

// Advances `bits` by exactly `generations` steps. Once a state repeats, the
// whole cycles left are skipped and only the remainder is stepped; the cost
// is then at most about four times the generations up to the repeat. Memory
// is a few states, whatever `generations`.
void FastForwardRows(RowBits& bits, std::uint64_t generations, const RuleTable& rules);

// The same by plain stepping, for comparison.
void StepRowsRepeatedly(RowBits& bits, std::uint64_t generations, const RuleTable& rules);

}  // namespace life
