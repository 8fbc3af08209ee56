// The census on one thread: soups per second per core under 3 3 2 (target
// at least 20,000), and the parts of one soup: making the field, running it
// to its cycle, and the census as a whole.
#include <benchmark/benchmark.h>

#include "Life.h"
#include "RowBits.h"

namespace {

void BM_CensusSoups(benchmark::State& state) {
    const life::RuleValues rules{static_cast<std::int32_t>(state.range(0)),
                                 static_cast<std::int32_t>(state.range(1)),
                                 static_cast<std::int32_t>(state.range(2))};
    life::SoupCensus census(rules, 100'000);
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
BENCHMARK(BM_CensusSoups)->Args({3, 3, 2})->Args({2, 3, 3})->Unit(benchmark::kMicrosecond);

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
