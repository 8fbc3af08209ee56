// Where each cell lies in the 1080 x 675 field picture, and its colours.
// Cell (c, r) is a flat-topped hexagon 12 pixels wide and 10 high whose left
// corner is at x0 = 18 (c - 1), plus 9 on even rows, on the middle line
// y0 = 5 (r - 1). Pure geometry, so it is tested without a window.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "CellField.h"

namespace hexgeom {

inline constexpr int PictureWidth = life::CellCols * 18;  // 1080
inline constexpr int PictureHeight = life::CellRows * 5;  // 675

// The vertices relative to (x0, y0), drawn in this order and closed on vertex 0.
inline constexpr std::array<std::int8_t, 6> HexDX = {0, 3, 9, 12, 9, 3};
inline constexpr std::array<std::int8_t, 6> HexDY = {0, 5, 5, 0, -5, -5};
inline constexpr int PolygonPoints = 7;

constexpr int CellLeftX(int c, int r) {
    return 18 * (c - 1) + (r % 2 == 0 ? 9 : 0);
}
constexpr int CellMiddleY(int r) {
    return 5 * (r - 1);
}

struct PointD {
    double X = 0;
    double Y = 0;
};

struct PointI {
    int x = 0;
    int y = 0;
};

constexpr PointD CellCenter(int c, int r) {
    return {static_cast<double>(CellLeftX(c, r) + 6), static_cast<double>(CellMiddleY(r))};
}

// Vertex k (0..6; 6 is vertex 0 again) of the polygon of cell (c, r).
constexpr PointI CellVertex(int c, int r, int k) {
    const int i = k % 6;
    return {CellLeftX(c, r) + HexDX[i], CellMiddleY(r) + HexDY[i]};
}

// A click picks the cell whose centre is nearest, if its squared distance in
// pixels is below this (just under 13.97 pixels).
inline constexpr double PickRadius2 = 195.0;

struct CellRef {
    int c = 0;  // 0: no cell
    int r = 0;
    friend constexpr bool operator==(CellRef, CellRef) = default;
};

// The cell a click at picture pixel (x, y) picks: the first centre in scan
// order (column, then row) whose squared distance is strictly the least and
// below PickRadius2; {0, 0} when there is none (only off the picture).
template <typename Centres>
constexpr CellRef PickCell(const Centres& centres, double x, double y) {
    double best = PickRadius2;
    CellRef picked;
    for (int c = 1; c <= life::CellCols; ++c) {
        for (int r = 1; r <= life::CellRows; ++r) {
            const PointD& centre = centres[life::CellIndex(c, r)];
            const double dx = centre.X - x, dy = centre.Y - y;
            const double d = dx * dx + dy * dy;
            if (d < best) {  // strict: a tie goes to the earlier cell
                best = d;
                picked = {c, r};
            }
        }
    }
    return picked;
}

namespace detail {
// floor(v) for the small values of the picker below.
constexpr int Floor(double v) {
    const int i = static_cast<int>(v);
    return v < i ? i - 1 : i;
}
}  // namespace detail

// PickCell's answer over the centres CellCenter gives, found among the few
// cells near (x, y) instead of all of them: a centre within PickRadius2 lies
// closer than 14 pixels in x and in y, every other centre leaves the scan's
// best distance as it is, and the candidates are met in the same scan order
// with the same arithmetic.
constexpr CellRef PickCellNearby(double x, double y) {
    // The centres span [6, 1077] x [0, 670]; beyond 14 pixels of that, nothing.
    if (!(x > -8.0 && x < 1091.0 && y > -14.0 && y < 684.0)) return {};
    const int firstCol = std::max(1, detail::Floor((x - 29.0) / 18.0) + 1);
    const int lastCol = std::min(life::CellCols, detail::Floor((x + 8.0) / 18.0) + 2);
    const int firstRow = std::max(1, detail::Floor((y - 14.0) / 5.0) + 1);
    const int lastRow = std::min(life::CellRows, detail::Floor((y + 14.0) / 5.0) + 2);
    double best = PickRadius2;
    CellRef picked;
    for (int c = firstCol; c <= lastCol; ++c) {
        for (int r = firstRow; r <= lastRow; ++r) {
            const PointD centre = CellCenter(c, r);
            const double dx = centre.X - x, dy = centre.Y - y;
            const double d = dx * dx + dy * dy;
            if (d < best) {
                best = d;
                picked = {c, r};
            }
        }
    }
    return picked;
}

// Colours as 0xRRGGBB.
inline constexpr std::uint32_t MoneyGreen = 0xC0DCC0;  // dead cells and the picture ground
inline constexpr std::uint32_t Purple = 0x800080;      // live cells
inline constexpr std::uint32_t Green = 0x008000;       // cell outlines
inline constexpr std::uint32_t Black = 0x000000;       // frame of the picture ground

}  // namespace hexgeom
