// Drawing the atlas sheet while its tiles are still being made: each tile is
// drawn as it comes, and each row of tiles, once all of them are there, is
// drawn and compressed as two bands of the PNG, its tiles then let go. So the
// drawing keeps the cores busy while the last rules run, and holds a few rows
// of pictures at a time rather than all of them.
#pragma once

#include <string>

#include "Drawing.h"
#include "FieldPicture.h"

namespace cli {

// The sheet's PNG bytes, on up to `threads` threads (the calling one among
// them). Throws std::runtime_error when a picture cannot be encoded; it
// still takes every tile from `sheet.nextTile` first.
std::string DrawSheet(const AtlasSheet& sheet, const fieldpicture::LiveCellPainter& painter,
                      int threads);

}  // namespace cli
