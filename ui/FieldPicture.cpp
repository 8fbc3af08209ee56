#include "FieldPicture.h"

#include <QPoint>
#include <algorithm>
#include <cstring>

#include "HexGeometry.h"

namespace fieldpicture {

namespace {

QColor Colour(std::uint32_t rgb) { return QColor::fromRgb(static_cast<QRgb>(rgb)); }

QPen OutlinePen(std::uint32_t rgb) {
    QPen pen(Colour(rgb));
    pen.setWidth(1);
    return pen;
}

void PreparePainter(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(OutlinePen(hexgeom::Green));
}

// A live cell as drawn by its polygon: x0 and y0 leave room for every pixel
// the outline can touch.
constexpr int SpriteX0 = 4, SpriteY0 = 8, SpriteWidth = 21, SpriteHeight = 17;

}  // namespace

void DrawCellPolygon(QPainter& painter, int c, int r) {
    QPoint points[hexgeom::PolygonPoints];
    for (int k = 0; k < hexgeom::PolygonPoints; ++k) {
        const hexgeom::PointI v = hexgeom::CellVertex(c, r, k);
        points[k] = QPoint(v.x, v.y);
    }
    painter.drawPolygon(points, hexgeom::PolygonPoints);
}

QImage MakeBackground(const life::TCellField& field) {
    QImage picture(hexgeom::PictureWidth, hexgeom::PictureHeight, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(OutlinePen(hexgeom::Black));
    painter.setBrush(Colour(hexgeom::MoneyGreen));
    // The outline covers the outermost pixels: the frame lies on the picture's edge.
    painter.drawRect(0, 0, hexgeom::PictureWidth - 1, hexgeom::PictureHeight - 1);
    PreparePainter(painter);
    for (int c = 1; c <= life::CellCols; ++c) {
        for (int r = 1; r <= life::CellRows; ++r) {
            painter.setBrush(Colour(field(c, r) ? hexgeom::Purple : hexgeom::MoneyGreen));
            DrawCellPolygon(painter, c, r);
        }
    }
    return picture;
}

QImage PaintLiveCellsByPolygon(const QImage& background, const life::TCellField& field) {
    QImage picture = background.copy();
    QPainter painter(&picture);
    PreparePainter(painter);
    painter.setBrush(Colour(hexgeom::Purple));
    for (int c = 1; c <= life::CellCols; ++c)
        for (int r = 1; r <= life::CellRows; ++r)
            if (field(c, r)) DrawCellPolygon(painter, c, r);
    return picture;
}

LiveCellPainter::LiveCellPainter(QImage background)
    : background_(background.convertToFormat(QImage::Format_RGB32)) {
    // Draw one live cell (column 1, odd row) into a transparent image and keep what it touched.
    QImage sprite(SpriteWidth, SpriteHeight, QImage::Format_ARGB32);
    sprite.fill(Qt::transparent);
    {
        QPainter painter(&sprite);
        PreparePainter(painter);
        painter.setBrush(Colour(hexgeom::Purple));
        painter.translate(SpriteX0, SpriteY0);
        DrawCellPolygon(painter, 1, 1);
    }
    for (int y = 0; y < SpriteHeight; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(sprite.constScanLine(y));
        for (int x = 0; x < SpriteWidth;) {
            if (qAlpha(line[x]) == 0) {
                ++x;
                continue;
            }
            Run run{x - SpriteX0, y - SpriteY0, 0, static_cast<int>(colours_.size())};
            for (; x < SpriteWidth && qAlpha(line[x]) != 0; ++x, ++run.length)
                colours_.push_back(line[x] | 0xFF000000u);
            runs_.push_back(run);
        }
    }
}

QImage LiveCellPainter::MakeFieldPicture(const life::TCellField& field) const {
    QImage picture = background_.copy();
    uchar* const bits = picture.bits();
    const qsizetype stride = picture.bytesPerLine();
    const int width = picture.width(), height = picture.height();

    int minDx = 0, maxDx = 0, minDy = 0, maxDy = 0;
    for (const Run& run : runs_) {
        minDx = std::min(minDx, run.dx);
        maxDx = std::max(maxDx, run.dx + run.length);
        minDy = std::min(minDy, run.dy);
        maxDy = std::max(maxDy, run.dy + 1);
    }

    for (int c = 1; c <= life::CellCols; ++c) {
        for (int r = 1; r <= life::CellRows; ++r) {
            if (!field(c, r)) continue;
            const int x0 = hexgeom::CellLeftX(c, r), y0 = hexgeom::CellMiddleY(r);
            const bool inside =
                x0 + minDx >= 0 && x0 + maxDx <= width && y0 + minDy >= 0 && y0 + maxDy <= height;
            for (const Run& run : runs_) {
                int x = x0 + run.dx, length = run.length, first = run.first;
                const int y = y0 + run.dy;
                if (!inside) {
                    if (y < 0 || y >= height) continue;
                    if (x < 0) {
                        first -= x;
                        length += x;
                        x = 0;
                    }
                    length = std::min(length, width - x);
                    if (length <= 0) continue;
                }
                std::memcpy(bits + y * stride + x * 4, &colours_[static_cast<std::size_t>(first)],
                            static_cast<std::size_t>(length) * 4);
            }
        }
    }
    return picture;
}

}  // namespace fieldpicture
