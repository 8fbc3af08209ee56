// Our hexagonal cells in the coordinates Golly and LifeViewer use for
// hexagonal rules: a square grid on which the six neighbours of (x, y) are
// (x +- 1, y), (x, y +- 1), (x - 1, y - 1) and (x + 1, y + 1).
//
// Derivation. Number the hexagons' columns on the screen: cell (c, r) lies in
// screen column X = 2(c - 1) + (1 if r is even), so X + r is always odd. Its
// six neighbours are then exactly (X, r +- 2) and (X +- 1, r +- 1). A linear
// map from (x, y) that sends Golly's three neighbour directions (1, 0),
// (0, 1) and (1, 1) = (1, 0) + (0, 1) onto three of ours that add up the same
// way is a bijection of the neighbourhoods:
//     (1, 0) -> (X + 1, r - 1), (0, 1) -> (X, r + 2), (1, 1) -> (X + 1, r + 1).
// Hence X = x + X0 and r = 2y - x + r0; we anchor Golly's origin at cell
// (30, 68), near the middle of the field, so X0 = 59 and r0 = 68:
//     x = X - 59,  y = (r + X - 127) / 2   (r + X - 127 is even)
//     X = x + 59,  r = 2y - x + 68,  c = X / 2 + 1.
// On LifeViewer's hexagonal display this shows our patterns turned by 30
// degrees, never mirrored. The field covers x -59..60 and y -63..63.
#pragma once

#include <cstdint>
#include <optional>

#include "CellField.h"

namespace life {

struct GollyCell {
    std::int64_t x = 0, y = 0;
    friend bool operator==(const GollyCell&, const GollyCell&) = default;
};

struct FieldCell {
    int c = 0, r = 0;
    friend bool operator==(const FieldCell&, const FieldCell&) = default;
};

// The screen column of cell (c, r), 0..119: twice the column, plus one on even rows.
constexpr std::int64_t ScreenColumn(int c, int r) {
    return 2 * (std::int64_t{c} - 1) + (r % 2 == 0 ? 1 : 0);
}

inline constexpr std::int64_t GollyOriginColumn = 59;  // X of cell (30, 68)
inline constexpr std::int64_t GollyOriginRow = 68;

// The Golly cell of our cell (c, r); any int c and r, not only those of the
// field (the arithmetic is 64-bit throughout).
constexpr GollyCell ToGolly(int c, int r) {
    const std::int64_t X = ScreenColumn(c, r);
    return {X - GollyOriginColumn, (r + X - GollyOriginColumn - GollyOriginRow) / 2};
}

// Our cell at Golly's (x, y), or nothing when it lies outside the field.
// |x| and |y| up to 2^60 are safe.
constexpr std::optional<FieldCell> FromGolly(std::int64_t x, std::int64_t y) {
    const std::int64_t X = x + GollyOriginColumn;
    const std::int64_t r = 2 * y - x + GollyOriginRow;
    if (X < 0 || X >= 2 * CellCols || r < 1 || r > CellRows) return std::nullopt;
    return FieldCell{static_cast<int>(X / 2 + 1), static_cast<int>(r)};
}

// The extent of the field in Golly's coordinates: no pattern wider or taller
// than this can have all its cells on the field.
inline constexpr std::int64_t GollyFieldWidth = 2 * CellCols;  // x -59..60
inline constexpr std::int64_t GollyFieldHeight = 127;          // y -63..63

}  // namespace life
