#include "Generation.h"

#include <utility>

#include "RowBits.h"
#include "Rules.h"

namespace life {

bool NewState(int c, int r, const TCellField& field) {
    if (c <= 1 || c >= CellCols || r <= 2 || r >= CellRows - 1) return false;

    const int side = r % 2 ? c - 1 : c + 1;
    const int n = (field(c, r - 2) != 0) + (field(c, r + 2) != 0) + (field(c, r - 1) != 0) +
                  (field(c, r + 1) != 0) + (field(side, r - 1) != 0) + (field(side, r + 1) != 0);

    if (field(c, r) != 0) return ContinueLifeMin <= n && n <= ContinueLifeMax;
    return n == BornCount;
}

void NextGeneration(TCellField& field) {
    RowBits from, to;
    PackRows(field, from);
    StepRows(from, to, CurrentRuleTable());
    UnpackRows(to, field);
}

void AdvanceGenerations(TCellField& field, std::uint64_t generations) {
    if (generations == 0) return;
    RowBits a, b;
    RowBits* from = &a;
    RowBits* to = &b;
    const RuleTable rules = CurrentRuleTable();
    PackRows(field, *from);
    for (std::uint64_t i = 0; i < generations; ++i) {
        StepRows(*from, *to, rules);
        std::swap(from, to);
    }
    UnpackRows(*from, field);
}

}  // namespace life
