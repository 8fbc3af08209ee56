#include "Analysis.h"

#include <algorithm>
#include <bit>

#include "RowBits.h"
#include "Trajectory.h"

namespace life {

namespace {

struct PopulationRange {
    int least, greatest;
    void Add(int population) {
        least = std::min(least, population);
        greatest = std::max(greatest, population);
    }
};

// The least period of a run that repeats by generation `limit`, or 0. Tracks
// the population of every generation it passes.
std::uint64_t FindPeriod(const RowBits& start, const RuleTable& rules, std::uint64_t limit,
                         PopulationRange& populations, RowBits& reached) {
    RowsRun run(start, rules);
    RowBits tortoise = start;
    std::uint64_t power = 1, distance = 0;
    while (run.Generation() < limit) {
        run.Step();
        ++distance;
        populations.Add(LiveCellCount(run.State()));
        if (run.State() == tortoise) return distance;
        if (distance == power) {
            tortoise = run.State();
            power *= 2;
            distance = 0;
        }
    }
    reached = run.State();
    return 0;
}

}  // namespace

std::string VerdictName(Verdict verdict) {
    switch (verdict) {
        case Verdict::DiesOut:
            return "dies out";
        case Verdict::Freezes:
            return "freezes";
        case Verdict::Cycles:
            return "cycles";
        case Verdict::NoRepeat:
            break;
    }
    return "no repeat";
}

FieldAnalysis AnalyseField(const TCellField& field, const RuleValues& values,
                           std::uint64_t maxGenerations) {
    const RuleTable rules = MakeRuleTable(values);
    RowBits start;
    PackRows(field, start);

    FieldAnalysis result;
    result.maxGenerations = maxGenerations;
    result.startPopulation = LiveCellCount(start);
    PopulationRange run{result.startPopulation, result.startPopulation};

    // Brent finds most repeats early, but may need up to about three times
    // g + p to see one. The last state then tells exactly: the run repeats
    // within G just when state G lies on the cycle, so it comes back within
    // G further generations, and the transient before the cycle fits too.
    RowBits last = start;
    std::uint64_t period = FindPeriod(start, rules, maxGenerations, run, last);
    if (period == 0) {
        RowsRun onward(last, rules);
        while (onward.Generation() < maxGenerations) {
            onward.Step();
            if (onward.State() == last) {
                period = onward.Generation();
                break;
            }
        }
    }

    std::uint64_t generation = 0;
    PopulationRange cycle{0, 0};
    int populationAtGeneration = 0;
    if (period != 0) {
        // g: the first generation whose state comes back `period` steps later.
        RowsRun early(start, rules), late(start, rules);
        late.Step(period);
        while (!(early.State() == late.State())) {
            early.Step();
            late.Step();
        }
        generation = early.Generation();
        populationAtGeneration = LiveCellCount(early.State());
        cycle = {populationAtGeneration, populationAtGeneration};
        for (std::uint64_t i = 1; i < period; ++i) {
            early.Step();
            cycle.Add(LiveCellCount(early.State()));
        }
    }

    if (period == 0 || generation + period > maxGenerations) {
        result.verdict = Verdict::NoRepeat;
        result.generation = maxGenerations;
        result.populationAtGeneration = LiveCellCount(last);
        result.leastPopulation = run.least;
        result.greatestPopulation = run.greatest;
        return result;
    }
    result.generation = generation;
    result.period = period;
    result.populationAtGeneration = populationAtGeneration;
    result.leastPopulation = cycle.least;
    result.greatestPopulation = cycle.greatest;
    if (period >= 2)
        result.verdict = Verdict::Cycles;
    else
        result.verdict = populationAtGeneration == 0 ? Verdict::DiesOut : Verdict::Freezes;
    return result;
}

void TraceGenerations(const TCellField& field, const RuleValues& rules, std::uint64_t last,
                      const std::function<void(const GenerationCounts&)>& visit) {
    RowBits start;
    PackRows(field, start);
    RowsRun run(start, MakeRuleTable(rules));
    GenerationCounts counts;
    counts.live = LiveCellCount(start);
    visit(counts);
    while (run.Generation() < last) {
        const RowBits before = run.State();
        run.Step();
        const RowBits& after = run.State();
        counts = {run.Generation(), 0, 0, 0};
        for (std::size_t i = 0; i < after.odd.size(); ++i) {
            counts.born += std::popcount(after.odd[i] & ~before.odd[i]);
            counts.died += std::popcount(before.odd[i] & ~after.odd[i]);
        }
        for (std::size_t i = 0; i < after.even.size(); ++i) {
            counts.born += std::popcount(after.even[i] & ~before.even[i]);
            counts.died += std::popcount(before.even[i] & ~after.even[i]);
        }
        counts.live = LiveCellCount(after);
        visit(counts);
    }
}

}  // namespace life
