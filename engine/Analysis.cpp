#include "Analysis.h"

#include <algorithm>
#include <bit>
#include <vector>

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

// Up to this G the digest of every generation is kept (4 bytes each), so
// that a run without a repeat is told in G steps; beyond it, the last state
// is followed for up to G more steps instead.
constexpr std::uint64_t MostDigests = std::uint64_t{1} << 21;

// The run up to G: Brent's method sees most repeats on the way.
struct FirstPass {
    std::uint64_t period = 0;  // 0: none seen
    RowBits last;              // state G when none was seen
    std::vector<std::uint32_t> digests;
};

FirstPass RunToLimit(const RowBits& start, const RuleTable& rules, std::uint64_t limit,
                     std::uint64_t mostDigests, PopulationRange& populations) {
    FirstPass pass;
    const bool keepDigests = limit <= mostDigests;
    if (keepDigests) {
        pass.digests.reserve(limit + 1);
        pass.digests.push_back(MeasureRows(start).digest);
    }
    RowsRun run(start, rules);
    CycleWatch watch(start);
    while (run.Generation() < limit) {
        run.Step();
        const RowsMeasure measure = MeasureRows(run.State());
        populations.Add(measure.live);
        if ((pass.period = watch.Observe(run.State())) != 0) return pass;
        if (keepDigests) pass.digests.push_back(measure.digest);
    }
    pass.last = run.State();
    return pass;
}

// The run repeats within G exactly when state G equals an earlier state j
// (state G then lies on the cycle, and G - j for the latest such j is the
// least period). Finds that period, or 0.
std::uint64_t PeriodEndingAtLimit(const RowBits& start, const RuleTable& rules, std::uint64_t limit,
                                  const FirstPass& pass) {
    if (!pass.digests.empty()) {
        const std::uint32_t last = pass.digests[limit];
        std::uint64_t latest = 0;
        bool any = false;
        for (std::uint64_t j = 0; j < limit; ++j)
            if (pass.digests[j] == last) latest = j, any = true;
        if (!any) return 0;
        // Equal states have equal digests, but digests can collide: compare
        // the candidates in full on one replay.
        std::uint64_t period = 0;
        RowsRun replay(start, rules);
        for (std::uint64_t j = 0; j <= latest; ++j) {
            if (pass.digests[j] == last && replay.State() == pass.last) period = limit - j;
            if (j < latest) replay.Step();
        }
        return period;
    }
    RowsRun onward(pass.last, rules);
    while (onward.Generation() < limit) {
        onward.Step();
        if (onward.State() == pass.last) return onward.Generation();
    }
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

FieldAnalysis AnalyseField(const TCellField& field, const RuleValues& rules,
                           std::uint64_t maxGenerations, TCellField* reached) {
    return detail::AnalyseField(field, MakeRuleTable(rules), maxGenerations, reached, MostDigests);
}

FieldAnalysis AnalyseField(const TCellField& field, const RuleTable& rule,
                           std::uint64_t maxGenerations, TCellField* reached) {
    return detail::AnalyseField(field, rule, maxGenerations, reached, MostDigests);
}

FieldAnalysis detail::AnalyseField(const TCellField& field, const RuleTable& rules,
                                   std::uint64_t maxGenerations, TCellField* reached,
                                   std::uint64_t mostDigests) {
    RowBits start;
    PackRows(field, start);

    FieldAnalysis result;
    result.maxGenerations = maxGenerations;
    result.startPopulation = LiveCellCount(start);
    PopulationRange run{result.startPopulation, result.startPopulation};

    FirstPass pass = RunToLimit(start, rules, maxGenerations, mostDigests, run);
    std::uint64_t period = pass.period;
    if (period == 0) period = PeriodEndingAtLimit(start, rules, maxGenerations, pass);
    pass.digests = {};

    std::uint64_t generation = 0;
    PopulationRange cycle{0, 0};
    RowBits atGeneration;
    if (period != 0) {
        // g: the first generation whose state comes back `period` steps later.
        RowsRun early(start, rules), late(start, rules);
        late.Step(period);
        while (!(early.State() == late.State())) {
            early.Step();
            late.Step();
        }
        generation = early.Generation();
        atGeneration = early.State();
        cycle = {LiveCellCount(atGeneration), LiveCellCount(atGeneration)};
        for (std::uint64_t i = 1; i < period; ++i) {
            early.Step();
            cycle.Add(LiveCellCount(early.State()));
        }
    }

    if (period == 0 || generation + period > maxGenerations) {
        result.verdict = Verdict::NoRepeat;
        result.generation = maxGenerations;
        result.populationAtGeneration = LiveCellCount(pass.last);
        result.leastPopulation = run.least;
        result.greatestPopulation = run.greatest;
        if (reached) UnpackRows(pass.last, *reached);
        return result;
    }
    result.generation = generation;
    result.period = period;
    result.populationAtGeneration = LiveCellCount(atGeneration);
    result.leastPopulation = cycle.least;
    result.greatestPopulation = cycle.greatest;
    if (period >= 2)
        result.verdict = Verdict::Cycles;
    else
        result.verdict = result.populationAtGeneration == 0 ? Verdict::DiesOut : Verdict::Freezes;
    if (reached) UnpackRows(atGeneration, *reached);
    return result;
}

void TraceGenerations(const TCellField& field, const RuleValues& rules, std::uint64_t last,
                      const std::function<void(const GenerationCounts&)>& visit) {
    TraceGenerations(field, MakeRuleTable(rules), last, visit);
}

void TraceGenerations(const TCellField& field, const RuleTable& rule, std::uint64_t last,
                      const std::function<void(const GenerationCounts&)>& visit) {
    RowBits start;
    PackRows(field, start);
    RowsRun run(start, rule);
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
