// The picture of the field: the empty grid made once, then the live cells
// painted over a copy of it after every change.
#pragma once

#include <QImage>
#include <QPainter>
#include <vector>

#include "CellField.h"

namespace fieldpicture {

// A 1080 x 675 picture of the grid, every cell coloured from `field`, with a
// one-pixel black frame around the money-green ground.
QImage MakeBackground(const life::TCellField& field);

// Draws cell (c, r)'s hexagon with the painter's current pen and brush.
void DrawCellPolygon(QPainter& painter, int c, int r);

// The plain way: one polygon per live cell over a copy of `background`.
// The fast painter below must match it pixel for pixel.
QImage PaintLiveCellsByPolygon(const QImage& background, const life::TCellField& field);

// Paints live cells by copying the pixels one polygon gives, drawn once,
// to each live cell's place in storage order, so later cells cover earlier
// ones exactly as the polygons would.
class LiveCellPainter {
public:
    explicit LiveCellPainter(QImage background);

    const QImage& Background() const { return background_; }

    // A new picture: the background with the live cells of `field` over it.
    QImage MakeFieldPicture(const life::TCellField& field) const;

private:
    // A horizontal run of the cell's pixels, relative to (x0, y0).
    struct Run {
        int dx, dy, length, first;  // `first` indexes colours_
    };

    QImage background_;
    std::vector<Run> runs_;
    std::vector<QRgb> colours_;
};

}  // namespace fieldpicture
