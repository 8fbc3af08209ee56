// What becomes of a field: it dies out, freezes, cycles, or does not repeat
// within a given number of generations; with the populations along the way.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

#include "CellField.h"
#include "Rules.h"
#include "Trajectory.h"

namespace life {

enum class Verdict {
    DiesOut,   // all dead from `generation` on
    Freezes,   // unchanged from `generation` on, with live cells
    Cycles,    // period `period` >= 2, first entered at `generation`
    NoRepeat,  // no state repeats within `maxGenerations`
};

// "dies out", "freezes", "cycles", "no repeat".
std::string VerdictName(Verdict verdict);

struct FieldAnalysis {
    Verdict verdict = Verdict::NoRepeat;
    std::uint64_t maxGenerations = 0;
    // The first generation of the cycle (g); for NoRepeat, maxGenerations.
    std::uint64_t generation = 0;
    // The least period (p): 1 when the field dies out or freezes; 0 for NoRepeat.
    std::uint64_t period = 0;
    int startPopulation = 0;
    int populationAtGeneration = 0;
    // Over the cycle, or over generations 0..maxGenerations when nothing repeats.
    int leastPopulation = 0;
    int greatestPopulation = 0;

    friend bool operator==(const FieldAnalysis&, const FieldAnalysis&) = default;
};

// Runs the field under `rules` until the first repeated state; it repeats
// within G generations when generation + period <= G. Up to G = 2^21 the
// cost is generation + period steps and a few more (G for a run that does
// not repeat), keeping a few bytes per generation; beyond, a few times
// generation + period, or 2G steps, and a few states. `reached`, when given,
// receives the field at `generation`. A repeat is told only when two whole
// states compared equal; keys and digests only find the candidates.
FieldAnalysis AnalyseField(const TCellField& field, const RuleValues& rules,
                           std::uint64_t maxGenerations, TCellField* reached = nullptr);
FieldAnalysis AnalyseField(const TCellField& field, const RuleTable& rule,
                           std::uint64_t maxGenerations, TCellField* reached = nullptr);
// The same, telling `report` about every 2^16 steps where it has come (`left`
// counts the most steps still to make); a `report` that returns false stops
// the analysis, which then tells nothing (and leaves `reached` alone).
std::optional<FieldAnalysis> AnalyseField(
    const TCellField& field, const RuleTable& rule, std::uint64_t maxGenerations,
    TCellField* reached, const std::function<bool(const AdvanceProgress&)>& report);

namespace detail {
// The same, telling runs as they go only up to G = mostDigests (tests reach
// both ways).
FieldAnalysis AnalyseField(const TCellField& field, const RuleTable& rule,
                           std::uint64_t maxGenerations, TCellField* reached,
                           std::uint64_t mostDigests);
// How a run told as it goes finds candidates for its first repeat: by the
// populations of the generations that follow, or by digests of the states.
enum class RepeatKeys { Populations, Digests };
// Tells the run each of `ways` in turn until one does (a way gives up when its
// keys mislead too often); when all give up, or G is beyond 2^21, the plain
// search on whole states tells it ({} for that search alone). AnalyseField
// takes {Populations, Digests}.
FieldAnalysis AnalyseFieldByKeys(const TCellField& field, const RuleTable& rule,
                                 std::uint64_t maxGenerations, TCellField* reached,
                                 std::initializer_list<RepeatKeys> ways);
}  // namespace detail

// One generation of a run: its live cells, and the cells born and died in
// the step that led to it (both 0 for generation 0).
struct GenerationCounts {
    std::uint64_t generation = 0;
    int live = 0;
    int born = 0;
    int died = 0;
};

// Calls `visit` for generations 0 to `last` of the run, in order.
void TraceGenerations(const TCellField& field, const RuleValues& rules, std::uint64_t last,
                      const std::function<void(const GenerationCounts&)>& visit);
void TraceGenerations(const TCellField& field, const RuleTable& rule, std::uint64_t last,
                      const std::function<void(const GenerationCounts&)>& visit);

}  // namespace life
