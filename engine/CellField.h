// The cell field: 60 columns by 135 rows of hexagonal cells, one byte each,
// stored column after column. Even rows sit half a column to the right.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace life {

inline constexpr int CellCols = 60;
inline constexpr int CellRows = 135;
inline constexpr int CellCount = CellCols * CellRows;

// Byte offset of cell (c, r); c in 1..CellCols, r in 1..CellRows.
constexpr std::size_t CellIndex(int c, int r) {
    return static_cast<std::size_t>(c - 1) * CellRows + static_cast<std::size_t>(r - 1);
}

// 0 is dead, any other value alive; the program itself stores only 0 and 1.
struct TCellField {
    std::array<std::uint8_t, CellCount> bytes{};

    std::uint8_t& operator()(int c, int r) { return bytes[CellIndex(c, r)]; }
    std::uint8_t operator()(int c, int r) const { return bytes[CellIndex(c, r)]; }

    friend bool operator==(const TCellField&, const TCellField&) = default;
};

static_assert(sizeof(TCellField) == CellCount, "the field is a plain block of bytes");

// Sets every cell dead.
void ClearField(TCellField& field);

// Number of live cells.
int LiveCellCount(const TCellField& field);

}  // namespace life
