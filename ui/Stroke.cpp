#include "Stroke.h"

namespace stroke {

void CellStroke::Begin(PointI at, bool alive, int dragDistance) {
    active_ = true;
    dragging_ = false;
    alive_ = alive;
    dragDistance_ = dragDistance;
    last_ = at;
}

int CellStroke::MoveTo(life::TCellField& field, PointI to, PixelRect shown) {
    if (!active_) return 0;
    if (!dragging_) {
        // A hand that shakes while clicking is not drawing yet; the stroke
        // still starts at the press point, so a drag loses no cell.
        const long long moved = std::llabs(static_cast<long long>(to.x) - last_.x) +
                                std::llabs(static_cast<long long>(to.y) - last_.y);
        if (moved < dragDistance_) return 0;
        dragging_ = true;
    }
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
