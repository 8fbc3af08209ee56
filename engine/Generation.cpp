#include "Generation.h"

#include "RowBits.h"
#include "Trajectory.h"

namespace life {

bool NewState(int c, int r, const TCellField& field) {
    return NewState(c, r, field, CurrentRules());
}

bool NewState(int c, int r, const TCellField& field, const RuleValues& rules) {
    if (c <= 1 || c >= CellCols || r <= 2 || r >= CellRows - 1) return false;

    const int side = r % 2 ? c - 1 : c + 1;
    const int n = (field(c, r - 2) != 0) + (field(c, r + 2) != 0) + (field(c, r - 1) != 0) +
                  (field(c, r + 1) != 0) + (field(side, r - 1) != 0) + (field(side, r + 1) != 0);

    if (field(c, r) != 0) return rules.continueLifeMin <= n && n <= rules.continueLifeMax;
    return n == rules.bornCount;
}

void NextGeneration(TCellField& field) {
    NextGeneration(field, CurrentRules());
}

void NextGeneration(TCellField& field, const RuleValues& rules) {
    RowBits from, to;
    PackRows(field, from);
    StepRows(from, to, MakeRuleTable(rules));
    UnpackRows(to, field);
}

void AdvanceGenerations(TCellField& field, std::uint64_t generations) {
    AdvanceGenerations(field, generations, CurrentRules());
}

void AdvanceGenerations(TCellField& field, std::uint64_t generations, const RuleValues& rules) {
    if (generations == 0) return;
    RowBits bits;
    PackRows(field, bits);
    FastForwardRows(bits, generations, MakeRuleTable(rules));
    UnpackRows(bits, field);
}

}  // namespace life
