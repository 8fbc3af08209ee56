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

}  // namespace life
