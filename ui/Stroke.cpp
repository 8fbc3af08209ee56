#include "Stroke.h"

namespace stroke {

void CellStroke::Begin(PointI at, bool alive) {
    active_ = true;
    alive_ = alive;
    last_ = at;
}

int CellStroke::MoveTo(life::TCellField& field, PointI to, PixelRect shown) {
    if (!active_) return 0;
    const PointI from = last_;
    last_ = to;
    const auto near = [](PointI p) {
        return p.x > -Reach && p.x < Reach && p.y > -Reach && p.y < Reach;
    };
    if (!near(from) || !near(to)) return 0;

    int changed = 0;
    hexgeom::CellRef previous;
    WalkSegment(from, to, [&](PointI p) {
        if (!shown.Contains(p)) return;
        const hexgeom::CellRef cell = hexgeom::PickCellNearby(p.x, p.y);
        if (cell.c == 0 || cell == previous) return;  // a run of pixels in one cell
        previous = cell;
        std::uint8_t& byte = field(cell.c, cell.r);
        if ((byte != 0) == alive_) return;  // already in the stroke's state
        byte = alive_ ? 1 : 0;
        ++changed;
    });
    return changed;
}

}  // namespace stroke
