/*
 * Decides one cell's next state directly from the field, and advances whole fields by packing them
 * into RowBits, stepping or fast-forwarding the bits, then unpacking them back. Overloads without
 * a RuleTable convert their rules with MakeRuleTable and forward, so every field step ends in the
 * RuleTable versions.
 */
#include "Generation.h"

#include "RowBits.h"
#include "Trajectory.h"

namespace life {

bool NewState(int c, int r, const TCellField& field) {
    return NewState(c, r, field, CurrentRules());
}

namespace {

// The live neighbours of an interior cell.
int LiveNeighbours(int c, int r, const TCellField& field) {
    // Odd rows take their two diagonal neighbours from column c-1, even rows from c+1: cell (10,
    // 5) counts (10,3), (10,7), (10,4), (10,6), (9,4) and (9,6).
    const int side = r % 2 ? c - 1 : c + 1;
    return (field(c, r - 2) != 0) + (field(c, r + 2) != 0) + (field(c, r - 1) != 0) +
           (field(c, r + 1) != 0) + (field(side, r - 1) != 0) + (field(side, r + 1) != 0);
}

bool OnTheBorder(int c, int r) {
    // Excluding these cells keeps every neighbour LiveNeighbours reads, at r±2 and c±1, inside the
    // field.
    return c <= 1 || c >= CellCols || r <= 2 || r >= CellRows - 1;
}

}  // namespace

bool NewState(int c, int r, const TCellField& field, const RuleValues& rules) {
    if (OnTheBorder(c, r)) return false;
    const int n = LiveNeighbours(c, r, field);
    if (field(c, r) != 0) return rules.continueLifeMin <= n && n <= rules.continueLifeMax;
    return n == rules.bornCount;
}

bool NewState(int c, int r, const TCellField& field, const RuleTable& rule) {
    if (OnTheBorder(c, r)) return false;
    const int n = LiveNeighbours(c, r, field);
    // Bit n of the chosen mask says whether a cell with n live neighbours lives next; with the
    // survive mask of S135, n = 3 tests bit 3, which is set.
    return (((field(c, r) != 0 ? rule.survive : rule.born) >> n) & 1) != 0;
}

void NextGeneration(TCellField& field) {
    NextGeneration(field, CurrentRules());
}

void NextGeneration(TCellField& field, const RuleValues& rules) {
    NextGeneration(field, MakeRuleTable(rules));
}

void NextGeneration(TCellField& field, const RuleTable& rule) {
    RowBits from, to;
    PackRows(field, from);
    StepRows(from, to, rule);
    UnpackRows(to, field);
}

void AdvanceGenerations(TCellField& field, std::uint64_t generations) {
    AdvanceGenerations(field, generations, CurrentRules());
}

void AdvanceGenerations(TCellField& field, std::uint64_t generations, const RuleValues& rules) {
    AdvanceGenerations(field, generations, MakeRuleTable(rules));
}

void AdvanceGenerations(TCellField& field, std::uint64_t generations, const RuleTable& rule) {
    if (generations == 0) return;
    RowBits bits;
    PackRows(field, bits);
    FastForwardRows(bits, generations, rule);
    UnpackRows(bits, field);
}

}  // namespace life
