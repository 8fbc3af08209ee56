#include "Trajectory.h"

#include <algorithm>
#include <cstddef>

namespace life {

namespace {

std::uint64_t MixWord(std::uint64_t x) {
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Each word on its own, so that the loop runs on vectors.
inline std::uint64_t DigestKernel(const RowBits& bits) {
    constexpr std::uint64_t Place = 0x9E3779B97F4A7C15ull;
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < bits.odd.size(); ++i) sum += MixWord(bits.odd[i] + Place * i);
    for (std::size_t i = 0; i < bits.even.size(); ++i)
        sum += MixWord(bits.even[i] + Place * (bits.odd.size() + i));
    return MixWord(sum);
}

#if defined(__GNUC__) && defined(__x86_64__)
// Where the processor multiplies eight 64-bit words at once, or four.
__attribute__((target("avx512f,avx512dq"))) std::uint64_t DigestAvx512(const RowBits& bits) {
    return DigestKernel(bits);
}
__attribute__((target("avx2"))) std::uint64_t DigestAvx2(const RowBits& bits) {
    return DigestKernel(bits);
}
#endif

}  // namespace

std::uint64_t StateDigest(const RowBits& bits) {
#if defined(__GNUC__) && defined(__x86_64__)
    static const int path = __builtin_cpu_supports("avx512dq") ? 2
                            : __builtin_cpu_supports("avx2")   ? 1
                                                               : 0;
    if (path == 2) return DigestAvx512(bits);
    if (path == 1) return DigestAvx2(bits);
#endif
    return DigestKernel(bits);
}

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
