#include "RandomFill.h"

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

}  // namespace

void RandomField(TCellField& field, std::uint32_t& seed) {
    // Eight interleaved generators, each jumping eight draws, so that the
    // multiplications do not wait on each other; the draws are the same.
    constexpr int Lanes = 8;
    static const RandomJump stride = JumpOfDraws(Lanes), whole = JumpOfDraws(CellCount);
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
