#include "RandomFill.h"

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

namespace life {

namespace {

constexpr std::uint32_t Multiplier = 134775813u;

// u = seed / 2^32 is exact in a double, so "u > 0.75" is the same as this.
constexpr std::uint32_t ThreeQuartersOfRange = 0xC0000000u;

// First `first`, then `second`.
RandomJump Then(const RandomJump& first, const RandomJump& second) {
    return {second.multiplier * first.multiplier,
            second.multiplier * first.increment + second.increment};
}

#if defined(__GNUC__) && defined(__x86_64__)
// Sixty-four generators in four vectors, each jumping 64 draws, make 64
// cells a round: the four compares give one 64-bit mask of them, and one
// masked move turns it into bytes.
__attribute__((target("avx512f,avx512bw"))) void RandomField512(TCellField& field,
                                                                std::uint32_t seed) {
    constexpr int Lanes = 64;
    static const RandomJump stride = JumpOfDraws(Lanes);
    alignas(64) std::uint32_t start[Lanes];
    std::uint32_t s = seed;
    for (std::uint32_t& lane : start) lane = s = s * Multiplier + 1u;
    __m512i lane[4];
    for (int v = 0; v < 4; ++v) lane[v] = _mm512_load_si512(start + 16 * v);
    const __m512i multiplier = _mm512_set1_epi32(static_cast<int>(stride.multiplier));
    const __m512i increment = _mm512_set1_epi32(static_cast<int>(stride.increment));
    const __m512i threshold = _mm512_set1_epi32(static_cast<int>(ThreeQuartersOfRange));
    const __m512i ones = _mm512_set1_epi8(1);
    for (int i = 0; i < CellCount; i += Lanes) {
        std::uint64_t live = 0;
        for (int v = 0; v < 4; ++v) {
            live |= std::uint64_t{_mm512_cmpgt_epu32_mask(lane[v], threshold)} << (16 * v);
            lane[v] = _mm512_add_epi32(_mm512_mullo_epi32(lane[v], multiplier), increment);
        }
        const int left = CellCount - i;
        const __mmask64 store = left >= Lanes ? ~__mmask64{0} : (__mmask64{1} << left) - 1;
        _mm512_mask_storeu_epi8(&field.bytes[static_cast<std::size_t>(i)], store,
                                _mm512_maskz_mov_epi8(live, ones));
    }
}

bool ProcessorFills512() {
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return has;
}
#endif

}  // namespace

void RandomField(TCellField& field, std::uint32_t& seed) {
    static const RandomJump whole = JumpOfDraws(CellCount);
#if defined(__GNUC__) && defined(__x86_64__)
    if (ProcessorFills512()) {
        RandomField512(field, seed);
        seed = whole(seed);
        return;
    }
#endif
    // Eight interleaved generators, each jumping eight draws, so that the
    // multiplications do not wait on each other; the draws are the same.
    constexpr int Lanes = 8;
    static const RandomJump stride = JumpOfDraws(Lanes);
    std::uint32_t lane[Lanes];
    std::uint32_t s = seed;
    for (int k = 0; k < Lanes; ++k) lane[k] = s = s * Multiplier + 1u;
    constexpr int Whole = CellCount / Lanes * Lanes;
    for (int i = 0; i < Whole; i += Lanes)
        for (int k = 0; k < Lanes; ++k) {
            field.bytes[static_cast<std::size_t>(i + k)] = lane[k] > ThreeQuartersOfRange ? 1 : 0;
            lane[k] = stride(lane[k]);
        }
    for (int i = Whole; i < CellCount; ++i)
        field.bytes[static_cast<std::size_t>(i)] = lane[i - Whole] > ThreeQuartersOfRange ? 1 : 0;
    seed = whole(seed);
}

void FieldFromDraws(const std::uint32_t* draws, TCellField& field) {
    for (std::size_t i = 0; i < field.bytes.size(); ++i)
        field.bytes[i] = draws[i] > ThreeQuartersOfRange ? 1 : 0;
}

void RandomField(TCellField& field) {
    RandomField(field, RandomSeed);
}

RandomJump JumpOfDraws(std::uint64_t draws) {
    RandomJump result;
    RandomJump power{Multiplier, 1u};  // the map of 2^k draws
    for (; draws; draws >>= 1) {
        if (draws & 1) result = Then(result, power);
        power = Then(power, power);
    }
    return result;
}

RandomJump JumpOfFields(std::uint64_t fields) {
    // 8100 * fields may overflow, but only its value modulo 2^32 matters:
    // the generator's period divides 2^32.
    return JumpOfDraws((fields % (std::uint64_t{1} << 32)) * CellCount);
}

std::uint32_t SeedOfRandomField(std::uint64_t nth) {
    return JumpOfFields(nth - 1)(0u);
}

}  // namespace life
