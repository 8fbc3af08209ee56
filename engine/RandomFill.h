// Random filling with the program's fixed-seed linear congruential generator:
// every run produces the same sequence of fields.
#pragma once

#include <cstdint>

#include "CellField.h"

namespace life {

// Generator state; 0 at program start, never taken from the clock.
inline std::uint32_t RandomSeed = 0;

// Visits the cells in storage order and makes each alive when its draw exceeds 0.75.
void RandomField(TCellField& field);

// The same on a generator state of the caller's own (for threads).
void RandomField(TCellField& field, std::uint32_t& seed);

// The same fill from draws of the caller's own (any source of 32-bit words,
// CellCount of them, in storage order): a cell is alive when its draw, read
// as u = draw / 2^32, exceeds 0.75, so the density is that of RandomField.
void FieldFromDraws(const std::uint32_t* draws, TCellField& field);

// A run of draws as one map: each draw is seed -> 134775813 seed + 1 modulo
// 2^32, so any number of them is seed -> multiplier seed + increment.
struct RandomJump {
    std::uint32_t multiplier = 1;
    std::uint32_t increment = 0;

    std::uint32_t operator()(std::uint32_t seed) const { return multiplier * seed + increment; }
};

// The map of `draws` draws, in O(log draws) steps.
RandomJump JumpOfDraws(std::uint64_t draws);

// The map of the draws of `fields` random fields (8100 draws each).
RandomJump JumpOfFields(std::uint64_t fields);

// The generator state from which RandomField makes the nth field after
// start (nth >= 1), in O(log nth) steps.
std::uint32_t SeedOfRandomField(std::uint64_t nth);

}  // namespace life
