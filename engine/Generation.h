// The generation rule. A cell's six neighbours are (c, r-2), (c, r+2),
// (c, r-1), (c, r+1) and, in the next column over, (c-1, r+-1) for odd r or
// (c+1, r+-1) for even r. Cells in columns 1 and 60 and rows 1, 2, 134, 135
// are always dead in the next generation.
#pragma once

#include <cstdint>

#include "CellField.h"

namespace life {

// The state cell (c, r) takes in the next generation under the current rule
// values; c in 1..CellCols, r in 1..CellRows. The one-cell definition.
bool NewState(int c, int r, const TCellField& field);

// Replaces the field by its next generation (synchronous update).
void NextGeneration(TCellField& field);

// Advances the field by `generations` steps; same result as calling
// NextGeneration that many times, but converts the field only at the ends.
void AdvanceGenerations(TCellField& field, std::uint64_t generations);

}  // namespace life
