/*
 * Clears a field by zeroing every byte, and counts live cells as its nonzero bytes.
 */
#include "CellField.h"

#include <algorithm>

namespace life {

void ClearField(TCellField& field) {
    field.bytes.fill(0);
}

int LiveCellCount(const TCellField& field) {
    // Any nonzero byte counts as live, not only 1; at most CellCount cells, so the int cannot
    // overflow.
    return static_cast<int>(std::count_if(field.bytes.begin(), field.bytes.end(),
                                          [](std::uint8_t b) { return b != 0; }));
}

}  // namespace life
