// The field in bit form for the fast step: one 64-bit word per row, bit c-1
// for column c. Odd and even rows are kept apart so that each half is stepped
// by one uniform loop (their neighbours in the next column lie on opposite sides).
#pragma once

#include <array>
#include <cstdint>

#include "CellField.h"
#include "Rules.h"

namespace life {

struct RowBits {
    // A whole vector of zero words before each half, and its rows padded to a
    // multiple of eight, so that the step runs in whole vectors and may read
    // one row past either end.
    static constexpr int Pad = 8;
    static constexpr int Slots = 72;
    static constexpr int OddRows = (CellRows + 1) / 2;  // rows 1, 3, ..., 135
    static constexpr int EvenRows = CellRows / 2;       // rows 2, 4, ..., 134
    static_assert(OddRows <= Slots && EvenRows + 1 <= Slots && Slots % 8 == 0);

    // odd[Pad + k] is row 2k+1; even[Pad + k] is row 2k (k >= 1); every other
    // word is zero.
    alignas(64) std::array<std::uint64_t, Pad + Slots + 1> odd{};
    alignas(64) std::array<std::uint64_t, Pad + Slots + 1> even{};

    friend bool operator==(const RowBits&, const RowBits&) = default;

    std::uint64_t Row(int r) const { return r % 2 ? odd[Pad + r / 2] : even[Pad + r / 2]; }
    std::uint64_t& Row(int r) { return r % 2 ? odd[Pad + r / 2] : even[Pad + r / 2]; }
};

// The rule of ContinueLifeMin, ContinueLifeMax and BornCount as they stand.
RuleTable CurrentRuleTable();

// Number of live cells.
int LiveCellCount(const RowBits& bits);

// Any nonzero byte counts as alive.
void PackRows(const TCellField& field, RowBits& bits);
// Writes 0 and 1 bytes.
void UnpackRows(const RowBits& bits, TCellField& field);

// The paths of the two, for tests and benchmarks: the portable one is always
// there; the AVX-512 one (with byte permutes) returns false, doing nothing,
// where it is missing. PackRows writes only the rows' words and whatever
// padding words it likes with zeros; the others must be zero already.
void PackRowsPortable(const TCellField& field, RowBits& bits);
void UnpackRowsPortable(const RowBits& bits, TCellField& field);
bool PackRowsAvx512(const TCellField& field, RowBits& bits);
bool UnpackRowsAvx512(const RowBits& bits, TCellField& field);

// One generation from `from` into `to` (they must differ), by the widest
// path the processor has.
void StepRows(const RowBits& from, RowBits& to, const RuleTable& rules);

// The paths, for tests and benchmarks: the portable one is always there;
// the AVX2 and AVX-512 ones return false, doing nothing, where they are missing.
void StepRowsPortable(const RowBits& from, RowBits& to, const RuleTable& rules);
bool StepRowsAvx2(const RowBits& from, RowBits& to, const RuleTable& rules);
bool StepRowsAvx512(const RowBits& from, RowBits& to, const RuleTable& rules);

}  // namespace life
