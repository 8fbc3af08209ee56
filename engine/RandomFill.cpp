#include "RandomFill.h"

namespace life {

namespace {

// u = seed / 2^32 is exact in a double, so "u > 0.75" is the same as this.
constexpr std::uint32_t ThreeQuartersOfRange = 0xC0000000u;

bool DrawAboveThreeQuarters() {
    RandomSeed = RandomSeed * 134775813u + 1u;  // unsigned wrap-around is the modulo 2^32
    return RandomSeed > ThreeQuartersOfRange;
}

}  // namespace

void RandomField(TCellField& field) {
    for (auto& cell : field.bytes) cell = DrawAboveThreeQuarters() ? 1 : 0;
}

}  // namespace life
