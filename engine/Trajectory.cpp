/*
 * Digests of packed row states and the fast-forward that steps a run while Brent's watch looks for
 * a repeat. StateDigest and QuickStateDigest each pick a build for the instruction set at run
 * time, and every build gives the same value for the same rows. FastForwardRows drives a RowsRun
 * and a CycleWatch side by side. Once the watch reports a period, the run steps only the
 * remainder. The caller's rows are written only when the advance completes.
 */
#include "Trajectory.h"

#include <algorithm>
#include <array>
#include <cstddef>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

namespace life {

namespace {

// The SplitMix64 finaliser. Each xor-shift and each odd multiplier can be undone, so distinct
// words always give distinct results. It is constexpr so that the key table is built at compile
// time.
constexpr std::uint64_t MixWord(std::uint64_t x) {
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Each word on its own, so that the loop runs on vectors.
inline std::uint64_t DigestKernel(const RowBits& bits) {
    // The constant is odd, so word plus Place times index gives a different term for each index;
    // the even words take the places after the odd ones.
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

// The keys of the quick digest, one a word of the rows' slots: a run of SplitMix64.
constexpr std::size_t SlotWords = RowBits::Slots;
constexpr std::array<std::uint64_t, 2 * SlotWords> MakeDigestKeys() {
    std::array<std::uint64_t, 2 * SlotWords> keys{};
    std::uint64_t x = 0;
    for (std::uint64_t& key : keys) key = MixWord(x += 0x9E3779B97F4A7C15ull);
    return keys;
}
constexpr std::array<std::uint64_t, 2 * SlotWords> DigestKeys = MakeDigestKeys();

// Both halves are widened to 64 bits, so the product is at most (2^32 - 1)^2 and never wraps; only
// the sum does.
std::uint64_t HalvesProduct(std::uint64_t a) {
    return std::uint64_t{static_cast<std::uint32_t>(a)} * static_cast<std::uint32_t>(a >> 32);
}

std::uint64_t QuickDigestPortable(const RowBits& bits) {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < SlotWords; ++i)
        sum += HalvesProduct(bits.odd[RowBits::Pad + i] ^ DigestKeys[i]) +
               HalvesProduct(bits.even[RowBits::Pad + i] ^ DigestKeys[SlotWords + i]);
    return MixWord(sum);
}

#if defined(__GNUC__) && defined(__x86_64__)
// The same in vectors: compilers build a full 64-bit multiply there, of
// three of the one that does.
static_assert(SlotWords % 8 == 0);

__attribute__((target("avx512f"))) std::uint64_t QuickDigestAvx512(const RowBits& bits) {
    __m512i sum = _mm512_setzero_si512();
    // Pass 0 takes the odd rows with the first half of the keys and pass 1 the even rows with the
    // second, as the portable loop does.
    for (const std::size_t h : {std::size_t{0}, std::size_t{1}}) {
        const std::uint64_t* words = (h ? bits.even.data() : bits.odd.data()) + RowBits::Pad;
        const std::uint64_t* keys = DigestKeys.data() + h * SlotWords;
        // Eight words a round, with no tail. mul_epu32 multiplies the low halves of a and of a
        // shifted right by 32, which is HalvesProduct lane by lane.
        for (std::size_t i = 0; i < SlotWords; i += 8) {
            const __m512i a =
                _mm512_xor_si512(_mm512_loadu_si512(words + i), _mm512_loadu_si512(keys + i));
            // The zero-masked forms: GCC 12 warns of the plain ones' undefined value.
            sum = _mm512_add_epi64(
                sum, _mm512_maskz_mul_epu32(0xFF, a, _mm512_maskz_srli_epi64(0xFF, a, 32)));
        }
    }
    // The lanes add modulo 2^64 in any order, so the digest equals the portable one.
    alignas(64) std::uint64_t lanes[8];
    _mm512_store_si512(lanes, sum);
    std::uint64_t total = 0;
    for (const std::uint64_t lane : lanes) total += lane;
    return MixWord(total);
}
#endif

}  // namespace

std::uint64_t StateDigest(const RowBits& bits) {
#if defined(__GNUC__) && defined(__x86_64__)
    // Static, so the processor is asked once per process; every path runs the same kernel.
    static const int path = __builtin_cpu_supports("avx512dq") ? 2
                            : __builtin_cpu_supports("avx2")   ? 1
                                                               : 0;
    if (path == 2) return DigestAvx512(bits);
    if (path == 1) return DigestAvx2(bits);
#endif
    return DigestKernel(bits);
}

// The choice is made on each call, so callers keep the pointer.
StateDigestFunction QuickStateDigest() {
#if defined(__GNUC__) && defined(__x86_64__)
    if (__builtin_cpu_supports("avx512f")) return QuickDigestAvx512;
#endif
    return QuickDigestPortable;
}

void FastForwardRows(RowBits& bits, std::uint64_t generations, const RuleTable& rules) {
    // An empty report is never called, so this form cannot stop early.
    FastForwardRows(bits, generations, rules, {});
}

bool FastForwardRows(RowBits& bits, std::uint64_t generations, const RuleTable& rules,
                     const std::function<bool(const AdvanceProgress&)>& report) {
    constexpr std::uint64_t ReportEvery = 1 << 16;
    RowsRun run(bits, rules);
    CycleWatch watch(bits);
    while (run.Generation() < generations) {
        run.Step();
        // A period p means the state at generation G equals the one at G - p, so only (generations
        // - G) mod p steps are left. For example, with 1000 generations, G = 80 and p = 4, 920 mod
        // 4 is 0 and nothing more is stepped.
        if (const std::uint64_t period = watch.Observe(run.State())) {
            const std::uint64_t remainder = (generations - run.Generation()) % period;
            // The remainder is under one period but may be long, so it goes in chunks with a
            // report between them and none after the last.
            for (std::uint64_t made = 0; made < remainder;) {
                const std::uint64_t chunk = std::min(ReportEvery, remainder - made);
                run.Step(chunk);
                made += chunk;
                // Returning here leaves bits unchanged.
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
    // Reached only on completion; with zero generations the start is copied back unchanged.
    bits = run.State();
    return true;
}

void StepRowsRepeatedly(RowBits& bits, std::uint64_t generations, const RuleTable& rules) {
    RowsRun run(bits, rules);
    run.Step(generations);
    bits = run.State();
}

}  // namespace life
