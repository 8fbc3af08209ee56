// The census on one thread: soups per second per core under 3 3 2 (target
// at least 40,000, groups split into objects), beside the plain census of the
// tests (the one-cell step, cells in hash maps; target at least 20 times it),
// the groups reading, and the parts of one soup: making the field and the
// jump to a far one.
#include <benchmark/benchmark.h>

#include "Life.h"
#include "PlainCensus.h"
#include "RowBits.h"

namespace {

void BM_CensusSoups(benchmark::State& state) {
    const life::RuleValues rules{static_cast<std::int32_t>(state.range(0)),
                                 static_cast<std::int32_t>(state.range(1)),
                                 static_cast<std::int32_t>(state.range(2))};
    life::SoupCensus census(
        rules, 100'000,
        state.range(3) ? life::CensusReading::Groups : life::CensusReading::Objects);
    std::uint32_t seed = 0;
    std::uint64_t soup = 0;
    life::TCellField field;
    life::RowBits bits;
    for (auto _ : state) {
        life::RandomField(field, seed);
        life::PackRows(field, bits);
        census.Take(bits, ++soup);
    }
    state.counters["soups_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["distinct_objects"] = static_cast<double>(census.Table().objects.size());
}
BENCHMARK(BM_CensusSoups)
    ->ArgNames({"min", "max", "born", "groups"})
    ->Args({3, 3, 2, 0})
    ->Args({2, 3, 3, 0})
    ->Args({3, 3, 2, 1})
    ->Unit(benchmark::kMicrosecond);

// The same soups through the plain census, both readings at once.
void BM_PlainCensusSoups(benchmark::State& state) {
    const life::RuleValues rules{static_cast<std::int32_t>(state.range(0)),
                                 static_cast<std::int32_t>(state.range(1)),
                                 static_cast<std::int32_t>(state.range(2))};
    plain::Result objects, groups;
    std::uint32_t seed = 0;
    std::uint64_t soup = 0;
    life::TCellField field;
    for (auto _ : state) {
        life::RandomField(field, seed);
        plain::Soup(field, ++soup, 100'000, rules, &objects, groups);
    }
    state.counters["soups_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["distinct_objects"] = static_cast<double>(objects.objects.size());
}
BENCHMARK(BM_PlainCensusSoups)
    ->ArgNames({"min", "max", "born"})
    ->Args({3, 3, 2})
    ->Unit(benchmark::kMicrosecond);

void BM_RandomField(benchmark::State& state) {
    std::uint32_t seed = 0;
    life::TCellField field;
    for (auto _ : state) {
        life::RandomField(field, seed);
        benchmark::DoNotOptimize(field);
    }
}
BENCHMARK(BM_RandomField)->Unit(benchmark::kMicrosecond);

// The jump to a far field costs a few dozen steps, not a million fields.
void BM_SeedOfMillionthField(benchmark::State& state) {
    std::uint64_t nth = 1'000'000;
    for (auto _ : state) benchmark::DoNotOptimize(life::SeedOfRandomField(nth++));
}
BENCHMARK(BM_SeedOfMillionthField);

}  // namespace

BENCHMARK_MAIN();
