// The generation step: one NextGeneration on the 8100-byte field (packing
// included), and the multi-generation advance of the batch tool.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "Life.h"
#include "RowBits.h"
#include "Trajectory.h"

namespace {

life::TCellField FirstRandomField() {
    life::RandomSeed = 0;
    life::TCellField field;
    life::RandomField(field);
    return field;
}

void SetRules(const benchmark::State& state) {
    life::ContinueLifeMin = static_cast<std::int32_t>(state.range(0));
    life::ContinueLifeMax = static_cast<std::int32_t>(state.range(1));
    life::BornCount = static_cast<std::int32_t>(state.range(2));
}

// A rule of the kind from the arguments: its survival and birth count sets.
life::RuleTable RuleOf(const benchmark::State& state) {
    return {static_cast<std::uint8_t>(state.range(0)), static_cast<std::uint8_t>(state.range(1))};
}

void BM_NextGeneration(benchmark::State& state) {
    SetRules(state);
    life::TCellField field = FirstRandomField();
    const life::TCellField start = field;
    int n = 0;
    for (auto _ : state) {
        life::NextGeneration(field);
        benchmark::DoNotOptimize(field);
        if (++n % 64 == 0) field = start;  // keep the field busy
    }
}
BENCHMARK(BM_NextGeneration)->Args({3, 3, 2})->Args({2, 4, 1})->Args({0, 6, 0})->Args({3, 2, 7});

// The step that takes any rule as an argument: B2/S3H, the default, beside
// rules that the three values cannot say. Its time must not depend on the rule.
void BM_NextGenerationAnyRule(benchmark::State& state) {
    const life::RuleTable rule = RuleOf(state);
    life::TCellField field = FirstRandomField();
    const life::TCellField start = field;
    int n = 0;
    for (auto _ : state) {
        life::NextGeneration(field, rule);
        benchmark::DoNotOptimize(field);
        if (++n % 64 == 0) field = start;
    }
}
BENCHMARK(BM_NextGenerationAnyRule)
    ->ArgNames({"S", "B"})
    ->Args({0b0001000, 0b0000100})   // B2/S3H
    ->Args({0b0101010, 0b0010100})   // B24/S135H
    ->Args({0b0011000, 0b0001100})   // B23/S34H
    ->Args({0b1011001, 0b1000110});  // B126/S0346H

void BM_AdvancePerGeneration(benchmark::State& state) {
    SetRules(state);
    life::TCellField field = FirstRandomField();
    constexpr std::uint64_t Generations = 1000;
    for (auto _ : state) {
        life::AdvanceGenerations(field, Generations);
        benchmark::DoNotOptimize(field);
    }
    state.counters["per_generation"] =
        benchmark::Counter(static_cast<double>(state.iterations() * Generations),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AdvancePerGeneration)->Args({3, 3, 2})->Args({2, 4, 1});

void BM_AdvancePerGenerationAnyRule(benchmark::State& state) {
    const life::RuleTable rule = RuleOf(state);
    life::TCellField field = FirstRandomField();
    constexpr std::uint64_t Generations = 1000;
    for (auto _ : state) {
        life::AdvanceGenerations(field, Generations, rule);
        benchmark::DoNotOptimize(field);
    }
    state.counters["per_generation"] =
        benchmark::Counter(static_cast<double>(state.iterations() * Generations),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AdvancePerGenerationAnyRule)
    ->ArgNames({"S", "B"})
    ->Args({0b0001000, 0b0000100})   // B2/S3H
    ->Args({0b0101010, 0b0010100});  // B24/S135H

// One step in bit form by each path: what the batch advance costs per generation.
template <bool Wide>
void BM_StepRows(benchmark::State& state) {
    SetRules(state);
    life::RowBits a, b;
    life::PackRows(FirstRandomField(), a);
    const life::RuleTable rules = life::CurrentRuleTable();
    if (Wide && !life::StepRowsAvx2(a, b, rules)) {
        state.SkipWithError("no AVX2 here");
        return;
    }
    for (auto _ : state) {
        if constexpr (Wide)
            life::StepRowsAvx2(a, b, rules);
        else
            life::StepRowsPortable(a, b, rules);
        std::swap(a, b);
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_StepRows<false>)->Name("BM_StepRowsPortable")->Args({3, 3, 2});
BENCHMARK(BM_StepRows<true>)->Name("BM_StepRowsAvx2")->Args({3, 3, 2});

void BM_StepRowsAnyRule(benchmark::State& state) {
    const life::RuleTable rule = RuleOf(state);
    life::RowBits a, b;
    life::PackRows(FirstRandomField(), a);
    for (auto _ : state) {
        life::StepRows(a, b, rule);
        std::swap(a, b);
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_StepRowsAnyRule)
    ->ArgNames({"S", "B"})
    ->Args({0b0001000, 0b0000100})   // B2/S3H
    ->Args({0b0101010, 0b0010100})   // B24/S135H
    ->Args({0b1011001, 0b1000110});  // B126/S0346H

// Cycles a generation, without hardware counters: runs of the step alternate
// with runs of a chain of dependent adds (one cycle each), and the median of
// the ratios of their times, times the chain's length, is the step in cycles.
// On the never-repeating field (first random field, 2 2 2) for several rules:
// the step's cost does not depend on the cells.
#if defined(__GNUC__) && defined(__x86_64__)
void AddChain(std::uint64_t rounds) {  // 8 cycles a round
    std::uint64_t x = 0;
    for (std::uint64_t i = 0; i < rounds; ++i)
        asm volatile(
            "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\t"
            "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0"
            : "+r"(x));
    benchmark::DoNotOptimize(x);
}

void BM_StepCycles(benchmark::State& state) {
    const life::RuleTable rule = RuleOf(state);
    life::RowBits a, b;
    life::PackRows(FirstRandomField(), a);
    life::StepRowsRepeatedly(a, 1000, life::MakeRuleTable({2, 2, 2}));
    constexpr int Steps = 20000;
    constexpr std::uint64_t Rounds = 250000;  // 2 million cycles
    using Clock = std::chrono::steady_clock;
    std::vector<double> ratios;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < Steps; i += 2) {  // there and back, as a run steps
            life::StepRows(a, b, rule);
            life::StepRows(b, a, rule);
            benchmark::DoNotOptimize(a);
        }
        const auto t1 = Clock::now();
        AddChain(Rounds);
        const auto t2 = Clock::now();
        ratios.push_back(std::chrono::duration<double>(t1 - t0).count() /
                         std::chrono::duration<double>(t2 - t1).count());
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["cycles"] = ratios[ratios.size() / 2] * 8.0 * Rounds / Steps;
}
BENCHMARK(BM_StepCycles)
    ->ArgNames({"S", "B"})
    ->Args({0b0000100, 0b0000100})  // B2/S2H, the never-repeating rule
    ->Args({0b0001000, 0b0000100})  // B2/S3H
    ->Args({0b0001100, 0b0001000})  // B3/S23H
    ->Args({0b0101010, 0b0010100})  // B24/S135H
    ->Args({0b1011001, 0b1000110})  // B126/S0346H
    ->Args({0b1111111, 0b0000001})  // B0/S0123456H
    ->Iterations(31)
    ->Unit(benchmark::kMillisecond);
#endif

// The conversions at the ends of every NextGeneration: the path PackRows and
// UnpackRows pick, and the portable one for comparison.
template <bool Portable>
void BM_PackRows(benchmark::State& state) {
    const life::TCellField field = FirstRandomField();
    life::RowBits bits;
    for (auto _ : state) {
        if constexpr (Portable)
            life::PackRowsPortable(field, bits);
        else
            life::PackRows(field, bits);
        benchmark::DoNotOptimize(bits);
    }
}
BENCHMARK(BM_PackRows<false>)->Name("BM_PackRows");
BENCHMARK(BM_PackRows<true>)->Name("BM_PackRowsPortable");

template <bool Portable>
void BM_UnpackRows(benchmark::State& state) {
    life::TCellField field = FirstRandomField();
    life::RowBits bits;
    life::PackRows(field, bits);
    for (auto _ : state) {
        if constexpr (Portable)
            life::UnpackRowsPortable(bits, field);
        else
            life::UnpackRows(bits, field);
        benchmark::DoNotOptimize(field);
    }
}
BENCHMARK(BM_UnpackRows<false>)->Name("BM_UnpackRows");
BENCHMARK(BM_UnpackRows<true>)->Name("BM_UnpackRowsPortable");

// The plain byte-by-byte pass, for comparison.
void BM_StepByNewState(benchmark::State& state) {
    SetRules(state);
    life::TCellField field = FirstRandomField();
    for (auto _ : state) {
        life::TCellField next;
        for (int c = 1; c <= life::CellCols; ++c)
            for (int r = 1; r <= life::CellRows; ++r) next(c, r) = life::NewState(c, r, field);
        field = next;
        benchmark::DoNotOptimize(field);
    }
}
BENCHMARK(BM_StepByNewState)->Args({3, 3, 2});

}  // namespace

BENCHMARK_MAIN();
