// Long runs of the step in bit form. The field is finite and the step
// deterministic, so every run ends in a cycle; these find it on the packed
// rows with Brent's method, which keeps two states whatever the length.
#pragma once

#include <cstdint>
#include <functional>

#include "RowBits.h"

namespace life {

// The digest of a state, for tables of states seen: equal states, equal
// digests, and every cell reaches every bit. Each word, offset by its place,
// goes through the finaliser of SplitMix64 (full avalanche, and one to one, so
// that a change in one word always changes the sum), and the sum through it
// again. Only a full comparison proves two states equal.
std::uint64_t StateDigest(const RowBits& bits);

// A cheaper digest for the table of one run's states, where StateDigest
// would cost about as much as the step: each word of the rows' slots (the
// padding is always zero), keyed by its place, is cut in halves that are
// multiplied (the NH hash), and the sum goes through the finaliser once.
// Weaker than StateDigest (a change can cancel), so it only finds
// candidates; equal states, equal digests. The function for this processor,
// so that a hot loop pays no choice per call.
using StateDigestFunction = std::uint64_t (*)(const RowBits&);
StateDigestFunction QuickStateDigest();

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

// Brent's watch over a run: the tortoise waits at one state and moves up to
// the hare each time the distance between them reaches the next power of
// two. Once the tortoise is inside the cycle the hare meets it within one
// period, and the first meeting is at the least period. Keeps one state.
class CycleWatch {
  public:
    explicit CycleWatch(const RowBits& start) : tortoise_(start) {}

    // Called with each new state of the run, in order; the least period at
    // the first return to the tortoise's state, else 0.
    std::uint64_t Observe(const RowBits& state) {
        ++distance_;
        if (state == tortoise_) return distance_;
        if (distance_ == power_) {
            tortoise_ = state;
            power_ *= 2;
            distance_ = 0;
        }
        return 0;
    }

  private:
    RowBits tortoise_;
    std::uint64_t power_ = 1;
    std::uint64_t distance_ = 0;
};

// Advances `bits` by exactly `generations` steps. Once a state repeats, the
// whole cycles left are skipped and only the remainder is stepped; the cost
// is then at most about four times the generations up to the repeat. Memory
// is a few states, whatever `generations`.
void FastForwardRows(RowBits& bits, std::uint64_t generations, const RuleTable& rules);

// Where a long advance has come, for a progress report.
struct AdvanceProgress {
    std::uint64_t done = 0;  // steps made so far
    std::uint64_t left = 0;  // steps still to make: all the rest until a repeat is found
    bool repeated = false;   // a repeat was found: `left` is then at most one period
};

// The same, telling `report` about every 2^16 steps where it has come; a
// `report` that returns false stops the advance, leaving `bits` as they
// were, and the call returns false.
bool FastForwardRows(RowBits& bits, std::uint64_t generations, const RuleTable& rules,
                     const std::function<bool(const AdvanceProgress&)>& report);

// The same by plain stepping, for comparison.
void StepRowsRepeatedly(RowBits& bits, std::uint64_t generations, const RuleTable& rules);

}  // namespace life
