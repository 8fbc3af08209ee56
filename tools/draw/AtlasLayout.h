// Where the atlas sheet puts things: a title line, then the tiles in rows
// of twelve (two survival ranges of six birth counts each), every tile the
// window's picture scaled to a quarter with a two-line label below it.
#pragma once

namespace cli::atlas {

inline constexpr int Columns = 12;
inline constexpr int TileWidth = 270, TileHeight = 169;  // 1080 x 675 scaled by 1/4
inline constexpr int LabelHeight = 34;
inline constexpr int Gap = 12, Margin = 12, TitleHeight = 44;

struct Rect {
    int x, y, width, height;
};

constexpr Rect TileRect(int index) {
    return {Margin + (index % Columns) * (TileWidth + Gap),
            TitleHeight + (index / Columns) * (TileHeight + LabelHeight + Gap), TileWidth,
            TileHeight};
}

constexpr Rect LabelRect(int index) {
    const Rect tile = TileRect(index);
    return {tile.x, tile.y + TileHeight, TileWidth, LabelHeight};
}

constexpr int SheetWidth() {
    return 2 * Margin + Columns * TileWidth + (Columns - 1) * Gap;
}

constexpr int SheetHeight(int tiles) {
    const int rows = (tiles + Columns - 1) / Columns;
    return TitleHeight + rows * (TileHeight + LabelHeight + Gap) + Margin - Gap;
}

static_assert(SheetWidth() <= 4096, "the sheet stays at most 4096 pixels wide");

}  // namespace cli::atlas
