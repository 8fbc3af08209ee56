#include "FieldPicture.h"

#include <QPoint>
#include <algorithm>
#include <cstring>

#include "HexGeometry.h"

namespace fieldpicture {

namespace {

QColor Colour(std::uint32_t rgb) {
    return QColor::fromRgb(static_cast<QRgb>(rgb));
}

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

// One column by two rows: the lattice of cells repeats with this period.
constexpr int TileWidth = 18, TileHeight = 10;
constexpr int TileCols = (hexgeom::PictureWidth + TileWidth - 1) / TileWidth;
constexpr int TileRows = (hexgeom::PictureHeight + TileHeight - 1) / TileHeight;

template <class Run>
void PaintRunsClipped(uchar* bits, qsizetype stride, const std::vector<Run>& runs,
                      const std::vector<QRgb>& colours, int x0, int y0, const QRect& clip) {
    for (const Run& run : runs) {
        const int y = y0 + run.dy;
        if (y < clip.top() || y > clip.bottom()) continue;
        const int from = std::max(x0 + run.dx, clip.left());
        const int to = std::min(x0 + run.dx + run.length, clip.right() + 1);
        if (from >= to) continue;
        std::memcpy(bits + y * stride + from * 4,
                    &colours[static_cast<std::size_t>(run.first + from - x0 - run.dx)],
                    static_cast<std::size_t>(to - from) * 4);
    }
}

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

namespace {

// Tile (i, j) of the empty grid as MakeBackground draws it: the frame, then
// the cells that reach the tile, in storage order. They are drawn on scratch
// ground that holds them whole but ends where the picture ends, so that
// nothing is cut anywhere else than in the full picture.
QImage DrawEmptyGridTile(int i, int j) {
    const QRect picture(0, 0, hexgeom::PictureWidth, hexgeom::PictureHeight);
    const QRect tile = QRect(i * TileWidth, j * TileHeight, TileWidth, TileHeight) & picture;
    // The reaching cells start at most 18 pixels left of the tile and 10 above
    // it and end 4 to its right and 6 below: the margins leave room to spare.
    const QRect ground = tile.adjusted(-26, -18, 12, 12) & picture;
    QImage scratch(ground.size(), QImage::Format_RGB32);
    scratch.fill(Colour(hexgeom::MoneyGreen));
    // The frame is the picture's outermost pixels. They are set, not drawn:
    // an outline cut off from its start can lose its last corner.
    const QRect inside = picture.adjusted(1, 1, -1, -1);
    for (int y = ground.top(); y <= ground.bottom(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(scratch.scanLine(y - ground.top())) - ground.left();
        for (int x = ground.left(); x <= ground.right(); ++x)
            if (!inside.contains(x, y)) line[x] = 0xFF000000u | hexgeom::Black;
    }
    {
        QPainter painter(&scratch);
        painter.translate(-ground.topLeft());
        PreparePainter(painter);
        painter.setBrush(Colour(hexgeom::MoneyGreen));
        // Tile (i, j) is reached by columns i and i + 1 and rows 2 j to 2 j + 3.
        for (int c = std::max(i, 1); c <= std::min(i + 1, life::CellCols); ++c)
            for (int r = std::max(2 * j, 1); r <= std::min(2 * j + 3, life::CellRows); ++r)
                DrawCellPolygon(painter, c, r);
    }
    return scratch.copy(tile.translated(-ground.topLeft()));
}

// The tile's pixels as indexes into `colours`, which takes in any new colour.
std::vector<uchar> IndexPixels(const QImage& tile, QList<QRgb>& colours) {
    std::vector<uchar> indexes;
    indexes.reserve(static_cast<std::size_t>(tile.width()) * tile.height());
    for (int y = 0; y < tile.height(); ++y)
        for (int x = 0; x < tile.width(); ++x) {
            const QRgb pixel = tile.pixel(x, y);
            qsizetype k = colours.indexOf(pixel);
            if (k < 0) {
                k = colours.size();
                colours.append(pixel);
            }
            indexes.push_back(static_cast<uchar>(k));
        }
    return indexes;
}

}  // namespace

// The empty grid repeats in tiles of one column by two rows (18 x 10 pixels),
// and so does each of its edges: inside the frame every tile is a copy of
// one inner tile, and along each edge a copy of one edge tile. So only nine
// tiles are drawn, and the picture is assembled from them.
QImage MakeEmptyGrid(QImage::Format format) {
    constexpr int LastCol = TileCols - 1, LastRow = TileRows - 1;  // 59 and 67
    constexpr int Model = 5;  // the inner tile and the edge tiles drawn are (5, 5), (0, 5), ...
    // Top, middle and bottom rows of tiles, each left, middle and right.
    const QPoint drawn[] = {{0, 0},       {Model, 0},       {LastCol, 0},
                            {0, Model},   {Model, Model},   {LastCol, Model},
                            {0, LastRow}, {Model, LastRow}, {LastCol, LastRow}};
    const auto place = [](int k, int last) { return k == 0 ? 0 : k == last ? 2 : 1; };

    const bool indexed = format == QImage::Format_Indexed8;
    const int pixelBytes = indexed ? 1 : 4;
    QList<QRgb> colours;
    std::vector<std::vector<uchar>> tiles;  // the drawn tiles' pixels, row after row
    for (const QPoint& at : drawn) {
        const QImage tile = DrawEmptyGridTile(at.x(), at.y());
        if (indexed) {
            tiles.push_back(IndexPixels(tile, colours));
            continue;
        }
        std::vector<uchar> bytes(static_cast<std::size_t>(tile.width()) * tile.height() * 4);
        for (int y = 0; y < tile.height(); ++y)
            std::memcpy(&bytes[static_cast<std::size_t>(y) * tile.width() * 4],
                        tile.constScanLine(y), static_cast<std::size_t>(tile.width()) * 4);
        tiles.push_back(std::move(bytes));
    }

    QImage picture(hexgeom::PictureWidth, hexgeom::PictureHeight,
                   indexed ? QImage::Format_Indexed8 : QImage::Format_RGB32);
    if (indexed) picture.setColorTable(colours);
    const std::size_t rowBytes = static_cast<std::size_t>(TileWidth) * pixelBytes;
    const std::size_t lineBytes = static_cast<std::size_t>(hexgeom::PictureWidth) * pixelBytes;
    uchar* const bits = picture.bits();
    const qsizetype stride = picture.bytesPerLine();
    for (int j = 0; j <= LastRow; ++j) {
        const int height = std::min(TileHeight, hexgeom::PictureHeight - j * TileHeight);
        uchar* const band = bits + j * TileHeight * stride;
        const int row = place(j, LastRow);
        for (int y = 0; y < height; ++y) {
            uchar* const line = band + y * stride;
            if (row == 1 && j > 1) {  // the middle rows are all the same
                std::memcpy(line, bits + (TileHeight + y) * stride, lineBytes);
                continue;
            }
            for (int i = 0; i <= LastCol; ++i)
                std::memcpy(line + i * rowBytes,
                            &tiles[static_cast<std::size_t>(3 * row + place(i, LastCol))]
                                  [static_cast<std::size_t>(y) * rowBytes],
                            rowBytes);
        }
    }
    return picture;
}

QImage PaintLiveCellsByPolygon(const QImage& background, const life::TCellField& field) {
    QImage picture = background.format() == QImage::Format_RGB32
                         ? background.copy()
                         : background.convertToFormat(QImage::Format_RGB32);
    QPainter painter(&picture);
    PreparePainter(painter);
    painter.setBrush(Colour(hexgeom::Purple));
    for (int c = 1; c <= life::CellCols; ++c)
        for (int r = 1; r <= life::CellRows; ++r)
            if (field(c, r)) DrawCellPolygon(painter, c, r);
    return picture;
}

LiveCellPainter::LiveCellPainter(QImage background)
    : background_(background.format() == QImage::Format_Indexed8
                      ? std::move(background)
                      : background.convertToFormat(QImage::Format_RGB32)),
      groundColours_(background_.colorTable()) {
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
    QRect cellBounds;  // what one cell's runs cover, relative to (x0, y0)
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
            cellBounds |= QRect(run.dx, run.dy, run.length, 1);
        }
    }

    // The cells that reach into tile (i, j), whose own cell is (i + 1, 2 j + 1):
    // the same offsets for every tile, as the lattice repeats with the tiles.
    const int i = 10, j = 10;
    const QRect tile(i * TileWidth, j * TileHeight, TileWidth, TileHeight);
    for (int dc = -2; dc <= 2; ++dc)
        for (int dr = -4; dr <= 4; ++dr) {
            const int c = i + 1 + dc, r = 2 * j + 1 + dr;
            if (cellBounds.translated(hexgeom::CellLeftX(c, r), hexgeom::CellMiddleY(r))
                    .intersects(tile))
                reaches_.push_back({dc, dr});
        }

    // Where every reaching cell lies in the window of TileVariant (columns
    // i and i + 1, rows 2 j to 2 j + 3), the variant of each content of it.
    if (std::all_of(reaches_.begin(), reaches_.end(), [](const Reach& reach) {
            return reach.dc >= -1 && reach.dc <= 0 && reach.dr >= -1 && reach.dr <= 2;
        })) {
        windowToVariant_.resize(256);
        for (unsigned window = 0; window < 256; ++window) {
            int v = 0;
            for (std::size_t k = 0; k < reaches_.size(); ++k)
                if (window >> ((reaches_[k].dc + 1) * 4 + reaches_[k].dr + 1) & 1) v |= 1 << k;
            windowToVariant_[window] = static_cast<std::uint16_t>(v);
        }
    }

    // Every content of an inner tile: the inner background with the reaching
    // cells of the variant painted over it in storage order.
    const QImage innerGround =
        background_.copy(QRect(30 * TileWidth, 30 * TileHeight, TileWidth, TileHeight));
    const QImage inner = innerGround.convertToFormat(QImage::Format_RGB32);
    const int variants = 1 << reaches_.size();
    tileTable_.resize(static_cast<std::size_t>(variants) * TileWidth * TileHeight);
    for (int v = 0; v < variants; ++v) {
        QImage t = inner.copy();
        for (std::size_t k = 0; k < reaches_.size(); ++k) {
            if (!(v >> k & 1)) continue;
            const int c = 31 + reaches_[k].dc, r = 61 + reaches_[k].dr;
            // Paint relative to tile (30, 30) at the origin of `t`.
            const int x0 = hexgeom::CellLeftX(c, r) - 30 * TileWidth,
                      y0 = hexgeom::CellMiddleY(r) - 30 * TileHeight;
            PaintRunsClipped(t.bits(), t.bytesPerLine(), runs_, colours_, x0, y0, t.rect());
        }
        for (int y = 0; y < TileHeight; ++y)
            std::memcpy(&tileTable_[(static_cast<std::size_t>(v) * TileHeight + y) * TileWidth],
                        t.constScanLine(y), TileWidth * sizeof(QRgb));
    }

    // Which tiles lie wholly inside the picture over the inner background.
    innerTile_.assign(static_cast<std::size_t>(TileCols) * TileRows, false);
    for (int tj = 0; tj < TileRows; ++tj)
        for (int ti = 0; ti < TileCols; ++ti) {
            const QRect rect(ti * TileWidth, tj * TileHeight, TileWidth, TileHeight);
            innerTile_[static_cast<std::size_t>(tj) * TileCols + ti] =
                background_.rect().contains(rect) && background_.copy(rect) == innerGround;
        }
}

int LiveCellPainter::TileVariant(const life::TCellField& field, int i, int j) const {
    // Away from the edges the reaching cells lie in two runs of four bytes,
    // rows 2 j to 2 j + 3 of columns i and i + 1.
    if (!windowToVariant_.empty() && i >= 1 && i + 1 <= life::CellCols && j >= 1 &&
        2 * j + 3 <= life::CellRows) {
        const std::uint8_t* left = &field.bytes[life::CellIndex(i, 2 * j)];
        const std::uint8_t* right = left + life::CellRows;
        const unsigned window = (left[0] != 0) | (left[1] != 0) << 1 | (left[2] != 0) << 2 |
                                (left[3] != 0) << 3 | (right[0] != 0) << 4 | (right[1] != 0) << 5 |
                                (right[2] != 0) << 6 | (right[3] != 0) << 7;
        return windowToVariant_[window];
    }
    int v = 0;
    for (std::size_t k = 0; k < reaches_.size(); ++k) {
        const int c = i + 1 + reaches_[k].dc, r = 2 * j + 1 + reaches_[k].dr;
        if (c >= 1 && c <= life::CellCols && r >= 1 && r <= life::CellRows && field(c, r))
            v |= 1 << k;
    }
    return v;
}

void LiveCellPainter::PaintTile(uchar* bits, qsizetype stride, const life::TCellField& field, int i,
                                int j) const {
    const int x = i * TileWidth, y = j * TileHeight;
    const bool indexed = background_.format() == QImage::Format_Indexed8;
    const QRect tile = QRect(x, y, TileWidth, TileHeight) & background_.rect();
    for (int py = tile.top(); py <= tile.bottom(); ++py) {
        const uchar* from = background_.constScanLine(py);
        auto* to = reinterpret_cast<QRgb*>(bits + py * stride);
        if (indexed)
            for (int px = tile.left(); px <= tile.right(); ++px) to[px] = groundColours_[from[px]];
        else
            std::memcpy(to + x, from + x * 4, static_cast<std::size_t>(tile.width()) * 4);
    }
    for (const Reach& reach : reaches_) {
        const int c = i + 1 + reach.dc, r = 2 * j + 1 + reach.dr;
        if (c >= 1 && c <= life::CellCols && r >= 1 && r <= life::CellRows && field(c, r))
            PaintRunsClipped(bits, stride, runs_, colours_, hexgeom::CellLeftX(c, r),
                             hexgeom::CellMiddleY(r), tile);
    }
}

void LiveCellPainter::PaintBand(uchar* bits, qsizetype stride, const life::TCellField& field, int j,
                                const int* variants) const {
    // Inner tiles line by line across the band, so that the picture is
    // written in order; the others tile by tile.
    const QRgb* source[TileCols];
    for (int i = 0; i < TileCols; ++i) {
        source[i] = nullptr;
        if (variants[i] < 0) continue;
        if (innerTile_[static_cast<std::size_t>(j) * TileCols + i])
            source[i] = &tileTable_[static_cast<std::size_t>(variants[i]) * TileWidth * TileHeight];
        else
            PaintTile(bits, stride, field, i, j);
    }
    const int height = std::min(TileHeight, background_.height() - j * TileHeight);
    for (int dy = 0; dy < height; ++dy) {
        uchar* const line = bits + (j * TileHeight + dy) * stride;
        for (int i = 0; i < TileCols; ++i)
            if (source[i])
                std::memcpy(line + i * TileWidth * 4, source[i] + dy * TileWidth,
                            TileWidth * sizeof(QRgb));
    }
}

QImage LiveCellPainter::MakeFieldPicture(const life::TCellField& field, TileContents* shown) const {
    QImage picture(background_.size(), QImage::Format_RGB32);
    uchar* const bits = picture.bits();
    const qsizetype stride = picture.bytesPerLine();
    if (shown) shown->resize(static_cast<std::size_t>(TileCols) * TileRows);
    for (int j = 0; j < TileRows; ++j) {
        int variants[TileCols];
        for (int i = 0; i < TileCols; ++i) variants[i] = TileVariant(field, i, j);
        PaintBand(bits, stride, field, j, variants);
        if (shown)
            std::copy(std::begin(variants), std::end(variants),
                      shown->begin() + static_cast<std::ptrdiff_t>(j) * TileCols);
    }
    return picture;
}

QRegion LiveCellPainter::RepaintTiles(QImage& picture, TileContents& shown,
                                      const life::TCellField& field, const QRect& area) const {
    if (picture.format() != QImage::Format_RGB32 || picture.size() != background_.size() ||
        shown.size() != static_cast<std::size_t>(TileCols) * TileRows) {
        picture = MakeFieldPicture(field, &shown);
        return QRegion(picture.rect());
    }
    const QRect within = area & picture.rect();
    if (within.isEmpty()) return {};
    const int i0 = within.left() / TileWidth, i1 = within.right() / TileWidth;
    const int j0 = within.top() / TileHeight, j1 = within.bottom() / TileHeight;
    // An inner tile's pixels are those of its variant; an edge tile's too,
    // as its ground never changes: a tile changes exactly when its variant does.
    uchar* bits = nullptr;
    qsizetype stride = 0;
    std::vector<QRect> rows;
    for (int j = j0; j <= j1; ++j) {
        int variants[TileCols];
        std::fill(std::begin(variants), std::end(variants), -1);
        bool anyInRow = false;
        int* const kept = &shown[static_cast<std::size_t>(j) * TileCols];
        for (int i = i0; i <= i1; ++i) {
            const int v = TileVariant(field, i, j);
            if (v == kept[i]) continue;
            kept[i] = variants[i] = v;
            anyInRow = true;
        }
        if (!anyInRow) continue;
        if (!bits) {  // detaches only when a pixel is to change
            bits = picture.bits();
            stride = picture.bytesPerLine();
        }
        PaintBand(bits, stride, field, j, variants);
        for (int i = i0; i <= i1;) {
            if (variants[i] < 0) {
                ++i;
                continue;
            }
            const int first = i;
            while (i <= i1 && variants[i] >= 0) ++i;
            rows.push_back(
                QRect(first * TileWidth, j * TileHeight, (i - first) * TileWidth, TileHeight) &
                picture.rect());
        }
    }
    if (rows.empty()) return {};
    QRegion painted;
    painted.setRects(rows.data(), static_cast<int>(rows.size()));
    return painted;
}

QRegion LiveCellPainter::RepaintChanged(QImage& picture, const life::TCellField& before,
                                        const life::TCellField& after) const {
    if (before == after) return {};
    TileContents shown;
    if (picture.format() == QImage::Format_RGB32 && picture.size() == background_.size()) {
        shown.resize(static_cast<std::size_t>(TileCols) * TileRows);
        for (int j = 0; j < TileRows; ++j)
            for (int i = 0; i < TileCols; ++i)
                shown[static_cast<std::size_t>(j) * TileCols + i] = TileVariant(before, i, j);
    }
    return RepaintTiles(picture, shown, after, picture.rect());
}

}  // namespace fieldpicture
