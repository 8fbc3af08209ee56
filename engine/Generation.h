// The generation rule. A cell's six neighbours are (c, r-2), (c, r+2),
// (c, r-1), (c, r+1) and, in the next column over, (c-1, r+-1) for odd r or
// (c+1, r+-1) for even r. Cells in columns 1 and 60 and rows 1, 2, 134, 135
// are always dead in the next generation.
//
// Each operation comes three times: under the process-wide rule values (the
// window, the files), under rule values passed in (work on several rules at
// once), and under any rule of the kind (a RuleTable, "B24/S135H"). The last
// two share one bit-parallel step, whose cost does not depend on the rule.
#pragma once

#include <cstdint>

#include "CellField.h"
#include "Rules.h"

namespace life {

// The state cell (c, r) takes in the next generation; c in 1..CellCols,
// r in 1..CellRows. The one-cell definition.
bool NewState(int c, int r, const TCellField& field);
bool NewState(int c, int r, const TCellField& field, const RuleValues& rules);
bool NewState(int c, int r, const TCellField& field, const RuleTable& rule);

// Replaces the field by its next generation (synchronous update).
void NextGeneration(TCellField& field);
void NextGeneration(TCellField& field, const RuleValues& rules);
void NextGeneration(TCellField& field, const RuleTable& rule);

// Advances the field by `generations` steps (any number up to 2^64 - 1);
// byte for byte the same as calling NextGeneration that many times. Once the
// field repeats an earlier state, whole cycles are skipped, so the cost is at
// most a few times the generations before the repeat, whatever `generations`.
void AdvanceGenerations(TCellField& field, std::uint64_t generations);
void AdvanceGenerations(TCellField& field, std::uint64_t generations, const RuleValues& rules);
void AdvanceGenerations(TCellField& field, std::uint64_t generations, const RuleTable& rule);

}  // namespace life
