// The picture of the field: the empty grid made once, then the live cells
// painted over a copy of it after every change.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <vector>

#include "CellField.h"

namespace fieldpicture {

// A 1080 x 675 picture of the grid, every cell coloured from `field`, with a
// one-pixel black frame around the money-green ground.
QImage MakeBackground(const life::TCellField& field);

// MakeBackground of an empty field, pixel for pixel, in a small part of the
// time: a few tiles are drawn and copied. As Format_Indexed8 it holds the
// same pixels in a quarter of the memory; any other format means RGB32.
QImage MakeEmptyGrid(QImage::Format format = QImage::Format_RGB32);

// Draws cell (c, r)'s hexagon with the painter's current pen and brush.
void DrawCellPolygon(QPainter& painter, int c, int r);

// The plain way: one polygon per live cell over a copy of `background`.
// The fast painter below must match it pixel for pixel.
QImage PaintLiveCellsByPolygon(const QImage& background, const life::TCellField& field);

// Paints live cells as the polygons would, fast. The picture is cut into
// tiles of one column by two rows (18 x 10 pixels); the pixels of a tile
// depend only on the few cells whose hexagons reach into it, so every
// possible content of an inner tile is made once, up front, from the pixels
// one polygon gives, and a picture is a copy of the right tile per place.
// Tiles at the picture's edges (frame, cut cells) are painted cell by cell.
class LiveCellPainter {
  public:
    // The background is kept as it comes if it is Format_Indexed8, else as RGB32.
    explicit LiveCellPainter(QImage background);

    const QImage& Background() const { return background_; }

    // What each tile of a picture shows, row of tiles after row: a kept
    // picture carries it, so that a tile is painted again only when what
    // it is to show differs.
    using TileContents = std::vector<int>;

    // A new picture: the background with the live cells of `field` over it;
    // with `shown`, what its tiles show.
    QImage MakeFieldPicture(const life::TCellField& field, TileContents* shown = nullptr) const;

    // Brings the tiles of `picture` that meet `area` to show `field`, where
    // `shown` says what each tile of `picture` shows now, and keeps `shown`
    // up to date. Tiles elsewhere stay as they are. Returns the tiles
    // painted, merged into runs along each row of tiles; empty when none.
    QRegion RepaintTiles(QImage& picture, TileContents& shown, const life::TCellField& field,
                         const QRect& area) const;

    // Brings `picture`, a MakeFieldPicture of `before`, to show `after`:
    // only the tiles that changed cells reach are painted again, with the
    // same pixels a new picture has. Returns the tiles painted, merged into
    // runs along each row of tiles; empty when no pixel changed.
    QRegion RepaintChanged(QImage& picture, const life::TCellField& before,
                           const life::TCellField& after) const;

  private:
    // A horizontal run of a live cell's pixels, relative to its (x0, y0).
    struct Run {
        int dx, dy, length, first;  // `first` indexes colours_
    };
    // A cell that reaches into a tile, relative to the tile's own cell.
    struct Reach {
        int dc, dr;
    };

    int TileVariant(const life::TCellField& field, int i, int j) const;
    void PaintTile(uchar* bits, qsizetype stride, const life::TCellField& field, int i,
                   int j) const;
    // The tiles of row j of tiles whose variant (one per column of tiles,
    // as TileVariant gives it) is not negative.
    void PaintBand(uchar* bits, qsizetype stride, const life::TCellField& field, int j,
                   const int* variants) const;

    QImage background_;
    QList<QRgb> groundColours_;  // of an indexed background
    std::vector<Run> runs_;
    std::vector<QRgb> colours_;
    std::vector<Reach> reaches_;                  // in storage order
    std::vector<std::uint16_t> windowToVariant_;  // see TileVariant; empty if it does not apply
    std::vector<QRgb> tileTable_;                 // per variant, the tile's pixels row after row
    std::vector<bool> innerTile_;                 // per tile: its background is the inner pattern
};

}  // namespace fieldpicture
