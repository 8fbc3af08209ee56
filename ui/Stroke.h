// A stroke of the mouse over the field picture. The press toggles the first
// cell as a click does, and that cell's new state becomes the stroke's: once
// the pointer has gone the drag distance from the press point, every cell it
// passes over from that point on, while the button stays down, is set to it.
// A shorter movement leaves the press a click of one cell.
// Plain logic over the engine's field, so it is tested without a window.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "CellField.h"
#include "HexGeometry.h"

namespace stroke {

using hexgeom::PointI;

// Pixels with left <= x < right and top <= y < bottom.
struct PixelRect {
    int left = 0;
    int top = 0;
    int right = hexgeom::PictureWidth;
    int bottom = hexgeom::PictureHeight;

    constexpr bool Contains(PointI p) const {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
};

// Pointer positions farther out than this (no screen is so large) paint nothing.
inline constexpr int Reach = 1 << 16;

// Calls visit(p) for every pixel whose square, of side 1 around p, the
// segment from a to b touches, in order from a to b. Each pixel shares a side
// with the one before; where the segment runs exactly through a corner, both
// pixels beside the corner come before the one across it.
template <typename Visit>
void WalkSegment(PointI a, PointI b, Visit&& visit) {
    const long long nx = std::llabs(static_cast<long long>(b.x) - a.x);
    const long long ny = std::llabs(static_cast<long long>(b.y) - a.y);
    const int sx = b.x > a.x ? 1 : -1, sy = b.y > a.y ? 1 : -1;
    PointI p = a;
    visit(p);
    for (long long ix = 0, iy = 0; ix < nx || iy < ny;) {
        // Which side of the current pixel the segment leaves by: it crosses
        // x = ix + 1/2 at the fraction (2 ix + 1) / (2 nx) of its length, and
        // y = iy + 1/2 at (2 iy + 1) / (2 ny).
        const long long acrossX = (2 * ix + 1) * ny, acrossY = (2 * iy + 1) * nx;
        if (acrossX == acrossY) {
            visit(PointI{p.x + sx, p.y});
            visit(PointI{p.x, p.y + sy});
            p.x += sx;
            p.y += sy;
            ++ix;
            ++iy;
        } else if (acrossX < acrossY) {
            p.x += sx;
            ++ix;
        } else {
            p.y += sy;
            ++iy;
        }
        visit(p);
    }
}

class CellStroke {
  public:
    // Starts a stroke at `at`, whose cell the press has just given `alive`.
    // It paints nothing until the pointer is `dragDistance` pixels or more
    // away from `at`, counted across plus down as the platform counts a drag.
    void Begin(PointI at, bool alive, int dragDistance = 0);
    void End() { active_ = false; }
    bool Active() const { return active_; }

    // Moves the pointer to `to`: every cell picked along the way at a pixel
    // inside `shown` takes the stroke's state. Returns how many cells
    // changed; 0 and nothing more when no stroke is on.
    int MoveTo(life::TCellField& field, PointI to, PixelRect shown);

  private:
    bool active_ = false;
    bool dragging_ = false;
    bool alive_ = false;
    int dragDistance_ = 0;
    PointI last_;
};

}  // namespace stroke
