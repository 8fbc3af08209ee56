// The field picture: geometry, the pixels that matter, and the fast painter
// against one polygon per live cell.
#include <QtTest>
#include <algorithm>
#include <array>
#include <random>

#include "FieldPicture.h"
#include "HexGeometry.h"

namespace {

QRgb Rgb(std::uint32_t rgb) {
    return 0xFF000000u | rgb;
}

life::TCellField FieldWith(std::initializer_list<std::pair<int, int>> cells) {
    life::TCellField field;
    for (const auto& [c, r] : cells) field(c, r) = 1;
    return field;
}

}  // namespace

class PictureTest : public QObject {
    Q_OBJECT

    QImage background_ = fieldpicture::MakeBackground(life::TCellField{});
    fieldpicture::LiveCellPainter painter_{background_};
    // The window's painter works from the empty grid kept as colour indexes.
    fieldpicture::LiveCellPainter indexedPainter_{
        fieldpicture::MakeEmptyGrid(QImage::Format_Indexed8)};

  private slots:
    void geometry_data() {
        QTest::addColumn<int>("c");
        QTest::addColumn<int>("r");
        QTest::addColumn<QPoint>("firstVertex");
        QTest::addColumn<QPoint>("farVertex");  // vertex 3, the right corner
        QTest::addColumn<QPointF>("centre");
        QTest::newRow("1 1") << 1 << 1 << QPoint(0, 0) << QPoint(12, 0) << QPointF(6, 0);
        QTest::newRow("1 2") << 1 << 2 << QPoint(9, 5) << QPoint(21, 5) << QPointF(15, 5);
        QTest::newRow("2 1") << 2 << 1 << QPoint(18, 0) << QPoint(30, 0) << QPointF(24, 0);
        QTest::newRow("10 10") << 10 << 10 << QPoint(171, 45) << QPoint(183, 45)
                               << QPointF(177, 45);
        QTest::newRow("60 134") << 60 << 134 << QPoint(1071, 665) << QPoint(1083, 665)
                                << QPointF(1077, 665);
        QTest::newRow("60 135") << 60 << 135 << QPoint(1062, 670) << QPoint(1074, 670)
                                << QPointF(1068, 670);
    }
    void geometry() {
        QFETCH(int, c);
        QFETCH(int, r);
        QFETCH(QPoint, firstVertex);
        QFETCH(QPoint, farVertex);
        QFETCH(QPointF, centre);
        const auto v0 = hexgeom::CellVertex(c, r, 0), v3 = hexgeom::CellVertex(c, r, 3);
        const auto v6 = hexgeom::CellVertex(c, r, 6);
        QCOMPARE(QPoint(v0.x, v0.y), firstVertex);
        QCOMPARE(QPoint(v3.x, v3.y), farVertex);
        QCOMPARE(QPoint(v6.x, v6.y), firstVertex);  // the polygon closes on vertex 0
        const auto p = hexgeom::CellCenter(c, r);
        QCOMPARE(QPointF(p.X, p.Y), centre);
    }

    // Picking, on every pixel of the picture and a margin round it, against
    // its definition: the first centre in scan order at the least squared
    // distance, if below 195. Only centres within 14 pixels can be below, so
    // the definition is evaluated over those, in exact integers.
    void pickingFollowsItsDefinitionOnEveryPixel() {
        std::array<hexgeom::PointD, life::CellCount> centres{};
        for (int c = 1; c <= life::CellCols; ++c)
            for (int r = 1; r <= life::CellRows; ++r) {
                const int x = 18 * (c - 1) + (r % 2 == 0 ? 9 : 0) + 6, y = 5 * (r - 1);
                centres[life::CellIndex(c, r)] = {double(x), double(y)};
            }
        long mismatches = 0, unpicked = 0;
        for (int y = -15; y < 675 + 15; ++y)
            for (int x = -15; x < 1080 + 15; ++x) {
                long best = 195;
                hexgeom::CellRef expected;
                for (int c = std::max(1, (x - 29) / 18); c <= std::min(60, (x + 18) / 18 + 1); ++c)
                    for (int r = std::max(1, (y - 14) / 5); r <= std::min(135, (y + 14) / 5 + 2);
                         ++r) {
                        const long dx = 18 * (c - 1) + (r % 2 == 0 ? 9 : 0) + 6 - x;
                        const long dy = 5 * (r - 1) - y;
                        if (dx * dx + dy * dy < best) {
                            best = dx * dx + dy * dy;
                            expected = {c, r};
                        }
                    }
                const bool inside = x >= 0 && x < 1080 && y >= 0 && y < 675;
                if (inside && expected.c == 0) ++unpicked;
                if (!(hexgeom::PickCell(centres, x, y) == expected)) {
                    if (++mismatches < 5) qWarning() << "picked wrongly at" << x << y;
                }
            }
        QCOMPARE(mismatches, 0);
        QCOMPARE(unpicked, 0);  // every pixel of the picture picks a cell
    }

    void cellOneOnePolygon() {
        const QPoint expected[] = {{0, 0}, {3, 5}, {9, 5}, {12, 0}, {9, -5}, {3, -5}, {0, 0}};
        for (int k = 0; k < hexgeom::PolygonPoints; ++k) {
            const auto v = hexgeom::CellVertex(1, 1, k);
            QCOMPARE(QPoint(v.x, v.y), expected[k]);
        }
    }

    void pixels_data() {
        QTest::addColumn<QPoint>("pixel");
        QTest::addColumn<uint>("colour");
        QTest::newRow("live centre 10 10") << QPoint(177, 45) << uint(hexgeom::Purple);
        QTest::newRow("dead centre 11 11") << QPoint(186, 50) << uint(hexgeom::MoneyGreen);
        QTest::newRow("outline top edge of 10 10") << QPoint(177, 40) << uint(hexgeom::Green);
        QTest::newRow("outline of dead cell 20 20") << QPoint(357, 90) << uint(hexgeom::Green);
        QTest::newRow("frame, left edge") << QPoint(0, 5) << uint(hexgeom::Black);
        QTest::newRow("frame, bottom edge") << QPoint(14, 674) << uint(hexgeom::Black);
        QTest::newRow("row 1 cut by the top, 1 1") << QPoint(6, 0) << uint(hexgeom::Purple);
        QTest::newRow("row 1 lower half, 1 1") << QPoint(6, 3) << uint(hexgeom::Purple);
        QTest::newRow("column 60 cut by the right, 60 2")
            << QPoint(1079, 5) << uint(hexgeom::Purple);
        QTest::newRow("beyond the right edge, 60 134")
            << QPoint(1077, 665) << uint(hexgeom::Purple);
        QTest::newRow("last column edge of 60 134") << QPoint(1079, 665) << uint(hexgeom::Purple);
        QTest::newRow("bottom row 60 135") << QPoint(1068, 672) << uint(hexgeom::Purple);
    }
    void pixels() {
        QFETCH(QPoint, pixel);
        QFETCH(uint, colour);
        const life::TCellField field = FieldWith({{10, 10}, {1, 1}, {60, 2}, {60, 134}, {60, 135}});
        const QImage picture = painter_.MakeFieldPicture(field);
        QCOMPARE(picture.size(), QSize(1080, 675));
        QCOMPARE(picture.pixel(pixel), Rgb(colour));
        QCOMPARE(fieldpicture::PaintLiveCellsByPolygon(background_, field).pixel(pixel),
                 Rgb(colour));
    }

    void outlinesSurroundTheFill() {
        // Neighbouring live cells share their green outlines.
        const QImage picture = painter_.MakeFieldPicture(FieldWith({{10, 10}, {10, 12}}));
        QCOMPARE(picture.pixel(177, 50), Rgb(hexgeom::Green));   // the shared horizontal edge
        QCOMPARE(picture.pixel(177, 55), Rgb(hexgeom::Purple));  // centre of 10 12
        QCOMPARE(picture.pixel(160, 45), Rgb(hexgeom::MoneyGreen));
    }

    void emptyFieldIsTheBackground() {
        QCOMPARE(painter_.MakeFieldPicture(life::TCellField{}), background_);
        QCOMPARE(fieldpicture::PaintLiveCellsByPolygon(background_, life::TCellField{}),
                 background_);
    }

    void emptyGridIsTheEmptyBackground() {
        QCOMPARE(fieldpicture::MakeEmptyGrid(), background_);
        const QImage indexed = fieldpicture::MakeEmptyGrid(QImage::Format_Indexed8);
        QCOMPARE(indexed.format(), QImage::Format_Indexed8);
        QCOMPARE(indexed.colorCount(), 3);
        QCOMPARE(indexed.convertToFormat(QImage::Format_RGB32), background_);
    }

    void backgroundShowsTheFieldItIsMadeFrom() {
        const life::TCellField field = FieldWith({{10, 10}, {60, 134}});
        QCOMPARE(fieldpicture::MakeBackground(field),
                 fieldpicture::PaintLiveCellsByPolygon(background_, field));
    }

    // Whole pictures, pixel for pixel, over fields from sparse to full,
    // with cells cut by every edge of the picture.
    void fastPainterMatchesPolygons() {
        std::mt19937 random(2024);
        for (int i = 0; i < 40; ++i) {
            life::TCellField field;
            const unsigned density = i % 8;  // 0/7 .. 7/7
            for (auto& b : field.bytes) b = random() % 7 < density ? 1 : 0;
            if (i % 3 == 0)
                for (int c = 1; c <= life::CellCols; ++c)
                    field(c, 1) = field(c, 2) = field(c, 135) = 1;
            if (i % 4 == 0)
                for (int r = 1; r <= life::CellRows; ++r) field(1, r) = field(60, r) = 1;
            const QImage fast = painter_.MakeFieldPicture(field);
            const QImage slow = fieldpicture::PaintLiveCellsByPolygon(background_, field);
            QVERIFY2(fast == slow, qPrintable(QStringLiteral("field %1").arg(i)));
            QVERIFY2(indexedPainter_.MakeFieldPicture(field) == slow,
                     qPrintable(QStringLiteral("field %1 over indexes").arg(i)));
        }
    }

    // A kept picture brought up to date cell by cell: the same pixels as a
    // new picture, over every edge and from a few changes to nearly all;
    // the region named holds every pixel that changed; no change, no region.
    void repaintingChangesGivesTheNewPicture() {
        std::mt19937 random(36);
        for (const fieldpicture::LiveCellPainter* painter : {&painter_, &indexedPainter_}) {
            life::TCellField field;
            for (auto& b : field.bytes) b = random() % 3 == 0;
            QImage kept = painter->MakeFieldPicture(field);
            for (int i = 0; i < 40; ++i) {
                life::TCellField next = field;
                const int changes =
                    i % 5 == 4 ? life::CellCount : 1 + static_cast<int>(random() % 300);
                for (int k = 0; k < changes; ++k) {
                    auto& b = next.bytes[random() % next.bytes.size()];
                    b = !b;
                }
                if (i % 7 == 0)  // the corners and edges
                    for (const auto& [c, r] :
                         {std::pair{1, 1}, {60, 1}, {1, 135}, {60, 135}, {60, 134}, {1, 2}})
                        next(c, r) = !next(c, r);
                const QImage before = kept;
                const QRegion painted = painter->RepaintChanged(kept, field, next);
                const QImage expected = painter->MakeFieldPicture(next);
                QVERIFY2(kept == expected, qPrintable(QStringLiteral("change %1").arg(i)));
                for (int y = 0; y < kept.height(); ++y)
                    for (int x = 0; x < kept.width(); ++x)
                        if (kept.pixel(x, y) != before.pixel(x, y))
                            QVERIFY2(
                                painted.contains(QPoint(x, y)),
                                qPrintable(
                                    QStringLiteral("change %1 at %2, %3").arg(i).arg(x).arg(y)));
                field = next;
            }
            QImage same = kept;
            QVERIFY(painter->RepaintChanged(same, field, field).isEmpty());
            QCOMPARE(same.cacheKey(), kept.cacheKey());  // not even touched
        }
    }

    // Brought up to date over a part of the picture: every pixel of the
    // part and of the tiles named is as in a new picture, every other pixel
    // as it was; the same again paints nothing; the rest follows when the
    // whole is asked for.
    void repaintingTilesOverAPart_data() {
        QTest::addColumn<QRect>("part");
        QTest::addColumn<bool>("indexed");
        for (const bool indexed : {false, true}) {
            const char* ground = indexed ? "over indexes" : "over RGB";
            QTest::addRow("inside, %s", ground) << QRect(100, 53, 301, 207) << indexed;
            QTest::addRow("a corner, %s", ground) << QRect(-20, -20, 60, 45) << indexed;
            QTest::addRow("the bottom right edge, %s", ground)
                << QRect(1000, 600, 200, 200) << indexed;
            QTest::addRow("one pixel, %s", ground) << QRect(543, 314, 1, 1) << indexed;
        }
    }
    void repaintingTilesOverAPart() {
        QFETCH(QRect, part);
        QFETCH(bool, indexed);
        const fieldpicture::LiveCellPainter& painter = indexed ? indexedPainter_ : painter_;
        std::mt19937 random(11);
        life::TCellField field, next;
        for (auto& b : field.bytes) b = random() % 3 == 0;
        for (auto& b : next.bytes) b = random() % 3 == 0;
        fieldpicture::LiveCellPainter::TileContents shown;
        QImage kept = painter.MakeFieldPicture(field, &shown);
        const QImage before = kept;
        const QImage expected = painter.MakeFieldPicture(next);
        const QRegion painted = painter.RepaintTiles(kept, shown, next, part);
        QVERIFY(painted.intersects(part));
        for (int y = 0; y < kept.height(); ++y)
            for (int x = 0; x < kept.width(); ++x) {
                const bool fresh = part.contains(x, y) || painted.contains(QPoint(x, y));
                if (kept.pixel(x, y) != (fresh ? expected : before).pixel(x, y))
                    QFAIL(qPrintable(QStringLiteral("%1 at %2, %3")
                                         .arg(fresh ? "not painted" : "painted")
                                         .arg(x)
                                         .arg(y)));
            }
        const qint64 key = kept.cacheKey();
        QVERIFY(painter.RepaintTiles(kept, shown, next, part).isEmpty());
        QCOMPARE(kept.cacheKey(), key);  // not even touched
        painter.RepaintTiles(kept, shown, next, kept.rect());
        QVERIFY(kept == expected);
    }

    // Two cells far apart in the same rows that change, amid live cells
    // over the whole field, are handed on as the few tiles round each, not
    // as the rows of the picture between them.
    void cellsFarApartGiveOnlyTheTilesTheyReach() {
        std::mt19937 random(7);
        life::TCellField field;
        for (auto& b : field.bytes) b = random() % 4 == 0;
        for (const int r : {67, 100, 20}) {
            QImage kept = painter_.MakeFieldPicture(field);
            life::TCellField next = field;
            next(5, r) = !next(5, r);
            next(55, r) = !next(55, r);
            const QRegion painted = painter_.RepaintChanged(kept, field, next);
            QVERIFY(!painted.isEmpty());
            qint64 area = 0;
            for (const QRect& rect : painted) area += qint64{rect.width()} * rect.height();
            QVERIFY2(area <= 2 * 3 * 18 * 4 * 10,
                     qPrintable(QStringLiteral("row %1: %2 pixels").arg(r).arg(area)));
        }
    }
};

QTEST_GUILESS_MAIN(PictureTest)
#include "PictureTest.moc"
