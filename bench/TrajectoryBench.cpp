// Fast-forward against plain stepping on a field that does not repeat: the
// first random field under the rules 2 2 2. The cycle check must cost little
// beside the step itself.
#include <benchmark/benchmark.h>

#include "Life.h"
#include "RowBits.h"
#include "Trajectory.h"

namespace {

// Resets the shared RandomSeed first, so every benchmark here starts from the same first random
// field, then packs it into row bits for the row steppers.
life::RowBits FirstRandomRows() {
    life::RandomSeed = 0;
    life::TCellField field;
    life::RandomField(field);
    life::RowBits bits;
    life::PackRows(field, bits);
    return bits;
}

constexpr std::uint64_t Generations = 100'000;

// The advance function is a template argument, so plain stepping and fast-forward run the same
// loop on the same field and rule.
template <void (*Advance)(life::RowBits&, std::uint64_t, const life::RuleTable&)>
void BM_NeverRepeating(benchmark::State& state) {
    const life::RowBits start = FirstRandomRows();
    const life::RuleTable rules = life::MakeRuleTable({2, 2, 2});
    for (auto _ : state) {
        // A fresh copy each iteration, so every run advances the same start by the full count
        // rather than going on from where the last one stopped.
        life::RowBits bits = start;
        Advance(bits, Generations, rules);
        benchmark::DoNotOptimize(bits);
    }
    // Rate inverted: time divided by iterations times 100,000 gives seconds per generation.
    state.counters["per_generation"] =
        benchmark::Counter(static_cast<double>(state.iterations() * Generations),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_NeverRepeating<life::StepRowsRepeatedly>)
    ->Name("BM_PlainSteps_2_2_2")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NeverRepeating<life::FastForwardRows>)
    ->Name("BM_FastForward_2_2_2")
    ->Unit(benchmark::kMillisecond);

// The first random field under the default rules, 10^18 generations.
void BM_FastForwardFarFuture(benchmark::State& state) {
    const life::RowBits start = FirstRandomRows();
    const life::RuleTable rules = life::MakeRuleTable({3, 3, 2});
    for (auto _ : state) {
        life::RowBits bits = start;
        // The count, 10^18, still fits in a 64-bit unsigned value, whose limit is about 1.8 ×
        // 10^19.
        life::FastForwardRows(bits, 1'000'000'000'000'000'000ull, rules);
        benchmark::DoNotOptimize(bits);
    }
}
BENCHMARK(BM_FastForwardFarFuture)->Unit(benchmark::kMicrosecond);

void BM_AnalyseFirstField(benchmark::State& state) {
    life::RandomSeed = 0;
    life::TCellField field;
    life::RandomField(field);
    // The field is built once, outside the timed loop; only the analysis, limited to a million
    // generations, is timed.
    for (auto _ : state) benchmark::DoNotOptimize(life::AnalyseField(field, {3, 3, 2}, 1'000'000));
}
BENCHMARK(BM_AnalyseFirstField)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
