// Drawing by dragging: the picker and the segment walk against independent
// definitions, then strokes of real press, move and release events on the
// real window.
#include <set>
#include <utility>

#include "FieldImage.h"
#include "Stroke.h"
#include "UiTestSupport.h"

using namespace uitest;

namespace {

using Pixel = std::pair<int, int>;

// The nearest centre in scan order, by exact integer arithmetic.
Pixel NearestCell(int x, int y) {
    // Only a squared distance below 195 counts; a point that far from every centre keeps {0, 0},
    // and because the comparison is strict, a tie keeps the cell found first in the
    // column-then-row scan.
    long best = 195;
    // Zero in both places is not a cell of the loops, which start at 1.
    Pixel found{0, 0};
    for (int c = 1; c <= life::CellCols; ++c)
        for (int r = 1; r <= life::CellRows; ++r) {
            // The centre is at x = 18(c − 1) + 6, plus 9 on even rows, and at y = 5(r − 1). For
            // example, cell (10, 10) has its centre at (177, 45), which is the press point of many
            // strokes below.
            const long dx = 18 * (c - 1) + (r % 2 ? 0 : 9) + 6 - x, dy = 5 * (r - 1) - y;
            if (dx * dx + dy * dy < best) {
                best = dx * dx + dy * dy;
                found = {c, r};
            }
        }
    return found;
}

// The pixels whose closed unit square around them the segment a-b touches:
// their boxes overlap and the square's corners are not all on one side of the
// segment's line. In doubled coordinates, so that every number is an integer.
std::set<Pixel> PixelsTouched(QPoint a, QPoint b) {
    // Pixel edges fall on half-integers, so doubling turns a square's corners into the odd values
    // 2p ± 1 and the segment's ends into even values.
    std::set<Pixel> touched;
    const long ax = 2 * a.x(), ay = 2 * a.y(), bx = 2 * b.x(), by = 2 * b.y();
    // The scan runs one pixel past the segment's box on every side; the box test below rejects any
    // pixel that is not touched.
    for (int px = std::min(a.x(), b.x()) - 1; px <= std::max(a.x(), b.x()) + 1; ++px)
        for (int py = std::min(a.y(), b.y()) - 1; py <= std::max(a.y(), b.y()) + 1; ++py) {
            // The boxes must overlap, closed at their edges: a square that only meets the box at
            // an edge still counts.
            if (std::min(ax, bx) > 2 * px + 1 || std::max(ax, bx) < 2 * px - 1 ||
                std::min(ay, by) > 2 * py + 1 || std::max(ay, by) < 2 * py - 1)
                continue;
            int above = 0, below = 0;
            for (const long cx : {2 * px - 1, 2 * px + 1})
                for (const long cy : {2 * py - 1, 2 * py + 1}) {
                    // The cross product of b − a with the corner minus a gives the corner's side
                    // of the line; 0 means the corner lies on it.
                    const long side = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
                    above += side > 0;
                    below += side < 0;
                }
            // A corner on the line counts on neither side, so a square the line only grazes at a
            // corner is still touched. A segment of one point makes every side 0 and leaves just
            // its own pixel.
            if (above < 4 && below < 4) touched.insert({px, py});
        }
    return touched;
}

// Takes "c r" pairs joined by ", "; an empty string sets no cell.
void SetCells(life::TCellField& field, const QString& cells) {
    for (const QString& cell : cells.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
        const QStringList cr = cell.split(QLatin1Char(' '));
        field(cr[0].toInt(), cr[1].toInt()) = 1;
    }
}

// What interrupts a stroke after its second position.
enum Interruption { None, RunningThroughout, StartAndStopRun, MessageBox };

}  // namespace

// Every stroke is sent as mouse events straight to the window's real picture widget. The result is
// then compared with expected values and a picture computed in this file.
class StrokeTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TfrmMain> window;
    // Points into `window`. It is looked up again each time `window` is replaced.
    FieldImage* img = nullptr;
    // Holds the pattern files that `strokes` opens. It lives as long as the test object, across
    // all rows.
    QTemporaryDir dir;

    // `sendEvent` delivers the event synchronously and to `img` itself, so the positions are
    // `img`'s own coordinates and the global one only follows from them.
    void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        const QPointF local(at), global = img->mapToGlobal(local);
        QMouseEvent event(type, local, global, button, held, Qt::NoModifier);
        QApplication::sendEvent(img, &event);
    }
    // The pressed button is also the only one held.
    void Press(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        Send(QEvent::MouseButtonPress, at, button, button);
    }
    // A move changes no button and reports `held` as the buttons down.
    void Move(QPoint at, Qt::MouseButtons held = Qt::LeftButton) {
        Send(QEvent::MouseMove, at, Qt::NoButton, held);
    }
    // On release no button is held any more.
    void Release(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        Send(QEvent::MouseButtonRelease, at, button, Qt::NoButton);
    }

    // Paints the window's current field again over its background by polygons, independently of
    // how `img` keeps its picture.
    QImage ExpectedPicture() const {
        return fieldpicture::PaintLiveCellsByPolygon(window->background(), window->field());
    }
    // The picture shown, in the form of ExpectedPicture whatever form it is kept in.
    QImage ShownPicture() const { return img->picture().convertToFormat(QImage::Format_RGB32); }

    // The window large enough to show the whole picture but its hidden
    // top rows and left columns.
    static constexpr QRect Shown{8, 8, 1072, 667};

  private slots:
    // Every pixel of the picture, plus a margin of 24 on each side, must give the same cell from
    // both pickers. The full picker gets its centres from `CellCenter`, stored at `CellIndex`.
    void pickCellNearbyAgreesWithPickCellOnEveryPixel() {
        std::array<hexgeom::PointD, life::CellCount> centres;
        for (int c = 1; c <= life::CellCols; ++c)
            for (int r = 1; r <= life::CellRows; ++r)
                centres[life::CellIndex(c, r)] = hexgeom::CellCenter(c, r);
        for (int y = -24; y < hexgeom::PictureHeight + 24; ++y)
            for (int x = -24; x < hexgeom::PictureWidth + 24; ++x)
                if (hexgeom::PickCellNearby(x, y) != hexgeom::PickCell(centres, x, y))
                    QFAIL(qPrintable(QStringLiteral("differs at %1 %2").arg(x).arg(y)));
    }

    // The endpoints include negative and out-of-picture coordinates, and the walk must follow them
    // without clipping.
    void walkSegment_data() {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::newRow("one pixel") << QPoint(5, 7) << QPoint(5, 7);
        QTest::newRow("along a row, leftwards") << QPoint(40, 3) << QPoint(-12, 3);
        QTest::newRow("down a column") << QPoint(2, -5) << QPoint(2, 30);
        QTest::newRow("shallow") << QPoint(0, 0) << QPoint(500, 281);
        QTest::newRow("steep, up and left") << QPoint(300, 600) << QPoint(250, 17);
        // The diagonal y = x passes exactly through pixel corners, so pixels beside each corner
        // are touched as well.
        QTest::newRow("through corners") << QPoint(0, 0) << QPoint(7, 7);
        QTest::newRow("through one corner") << QPoint(10, 10) << QPoint(13, 11);
        QTest::newRow("across the picture") << QPoint(-30, 700) << QPoint(1100, -20);
    }
    void walkSegment() {
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        std::vector<Pixel> walked;
        // Each pixel that the walk reports is recorded in order.
        stroke::WalkSegment({from.x(), from.y()}, {to.x(), to.y()}, [&](hexgeom::PointI p) {
            walked.push_back({p.x, p.y});
        });
        QCOMPARE(walked.front(), Pixel(from.x(), from.y()));
        QCOMPARE(walked.back(), Pixel(to.x(), to.y()));
        // Each pixel shares a side with the one before, or, beside a corner
        // the segment runs through, with the one before that.
        const auto side = [&](std::size_t i, std::size_t j) {
            // The two pixels are a Manhattan distance of 1 apart.
            return std::abs(walked[i].first - walked[j].first) +
                       std::abs(walked[i].second - walked[j].second) ==
                   1;
        };
        for (std::size_t i = 1; i < walked.size(); ++i)
            QVERIFY2(side(i, i - 1) || (i >= 2 && side(i, i - 2)),
                     qPrintable(QStringLiteral("step %1").arg(i)));
        // A set as large as the list means that no pixel was walked twice.
        const std::set<Pixel> visited(walked.begin(), walked.end());
        QCOMPARE(visited.size(), walked.size());
        // The walk must visit exactly the pixels that the independent test says the segment
        // touches.
        QVERIFY(visited == PixelsTouched(from, to));
    }

    // Every test starts from the same engine state and a window at 1300 × 900.
    void init() {
        ResetEngineState();
        window = ShowMainWindow();
        QVERIFY(window);
        window->resize(1300, 900);
        img = window->findChild<FieldImage*>(QStringLiteral("img"));
        QVERIFY(img);
        // This retries until the layout has settled on `Shown`, so that stroke coordinates hit the
        // cells that `NearestCell` computes.
        QTRY_COMPARE(img->shownPart(), Shown);
    }
    void cleanup() { window.reset(); }

    void strokes_data() {
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QList<QPoint>>("path");  // press, moves, release at the last
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("interruption");
        QTest::addColumn<QString>("expected");  // "along the path": every cell it crosses

        // These are the cells that `along` crosses, as the expected result of a stroke along it.
        const QString row = QStringLiteral(
            "10 10, 11 9, 11 10, 12 9, 12 10, 13 9, 13 10, 14 9, 14 10, 15 9, 15 10, 16 9, 16 10");
        const QList<QPoint> along = {{177, 45}, {230, 45}, {285, 45}};
        QTest::newRow("press and release is a click")
            << "" << QList<QPoint>{{177, 45}} << int(Qt::LeftButton) << int(None) << "10 10";
        QTest::newRow("jitter inside the first cell")
            << "" << QList<QPoint>{{177, 45}, {179, 46}, {175, 44}, {178, 45}}
            << int(Qt::LeftButton) << int(None) << "10 10";
        // Cell (10, 10) meets (10, 12) at y = 50: a press at 49 is just inside it.
        const int drag = QApplication::startDragDistance();
        QTest::newRow("a shaky click across the edge stays a click")
            << "" << QList<QPoint>{{177, 49}, {177, 51}} << int(Qt::LeftButton) << int(None)
            << "10 10";
        // Moves of `drag` − 1 pixels, down and then right, stay below the distance in each
        // direction, so only the click's cell changes.
        QTest::newRow("moved just less than the drag distance")
            << "" << QList<QPoint>{{177, 49}, {177, 49 + drag - 1}, {177 + drag - 1, 49}}
            << int(Qt::LeftButton) << int(None) << "10 10";
        // Once the distance is reached, the whole path from the press point is painted, including
        // the part before the threshold.
        QTest::newRow("moved the drag distance, painted from the press point")
            << "" << QList<QPoint>{{177, 49}, {177, 49 + drag}} << int(Qt::LeftButton) << int(None)
            << "along the path";
        QTest::newRow("a drag that starts slowly loses nothing")
            << "" << QList<QPoint>{{177, 49}, {177, 50}, {177, 51}, {177, 90}}
            << int(Qt::LeftButton) << int(None) << "along the path";
        QTest::newRow("straight along a row")
            << "" << along << int(Qt::LeftButton) << int(None) << row;
        // The live cell 20 20 lies away from the press point, so the stroke paints and leaves that
        // cell alive.
        QTest::newRow("fast diagonal, two moves far apart")
            << "20 20" << QList<QPoint>{{30, 20}, {530, 301}, {1030, 640}} << int(Qt::LeftButton)
            << int(None) << "along the path";
        // The press lands on the live cell 10 10, so the stroke erases the cells it crosses and
        // leaves 20 20.
        QTest::newRow("starting on a live cell erases")
            << "10 10, 11 9, 11 10, 12 10, 20 20" << QList<QPoint>{{177, 45}, {213, 45}}
            << int(Qt::LeftButton) << int(None) << "20 20";
        // Cells painted once stay painted when the stroke passes over them again.
        QTest::newRow("re-crossing its own cells")
            << "" << QList<QPoint>{{177, 45}, {285, 45}, {177, 45}, {230, 45}, {285, 45}}
            << int(Qt::LeftButton) << int(None) << row;
        // The leg at y = −40 lies above the picture and changes no cell; only the two vertical
        // legs paint.
        QTest::newRow("off the picture and back")
            << "" << QList<QPoint>{{100, 100}, {100, -40}, {300, -40}, {300, 100}}
            << int(Qt::LeftButton) << int(None)
            << "6 3, 6 4, 6 5, 6 6, 6 7, 6 8, 6 9, 6 10, 6 11, 6 12, 6 13, 6 14, 6 15, 6 16, "
               "6 17, 6 18, 6 19, 6 20, 6 21, 17 2, 17 4, 17 6, 17 8, 17 10, 17 12, 17 14, "
               "17 16, 17 18, 17 20";
        QTest::newRow("right-button drag")
            << "" << along << int(Qt::RightButton) << int(None) << "";
        QTest::newRow("drag while running")
            << "" << along << int(Qt::LeftButton) << int(RunningThroughout) << "";
        // Only the cells crossed before the run started count: the first move, to (190, 45),
        // paints these three, and the later moves paint nothing.
        QTest::newRow("run started with the button held")
            << "" << QList<QPoint>{{177, 45}, {190, 45}, {285, 45}, {285, 100}}
            << int(Qt::LeftButton) << int(StartAndStopRun) << "10 10, 11 9, 11 10";
        QTest::newRow("a message box takes the mouse")
            << "" << QList<QPoint>{{177, 45}, {190, 45}, {285, 45}, {285, 100}}
            << int(Qt::LeftButton) << int(MessageBox) << "10 10, 11 9, 11 10";
    }
    // The window is restarted with the row's initial field. The stroke is then sent with the row's
    // interruption, and both the field and the shown picture are checked.
    void strokes() {
        QFETCH(QString, initial);
        QFETCH(QList<QPoint>, path);
        QFETCH(int, button);
        QFETCH(int, interruption);
        QFETCH(QString, expected);
        for (const QPoint& p : path)
            if (!Shown.contains(p)) QVERIFY(!img->rect().contains(p));  // off it, not hidden

        // The expected field is computed here. The press cell is flipped, and each pixel touched
        // between successive points sets its nearest cell to that same state, but only when the
        // pixel lies in the shown part.
        if (expected == QLatin1String("along the path")) {
            life::TCellField field;
            SetCells(field, initial);
            const Pixel first = NearestCell(path[0].x(), path[0].y());
            // A press on a dead cell paints, and a press on a live one erases.
            const std::uint8_t state = field(first.first, first.second) ^ 1;
            field(first.first, first.second) = state;
            for (int i = 1; i < path.size(); ++i)
                for (const Pixel& p : PixelsTouched(path[i - 1], path[i])) {
                    const Pixel cell = NearestCell(p.first, p.second);
                    if (Shown.contains(QPoint(p.first, p.second)))
                        field(cell.first, cell.second) = state;
                }
            expected = CellsOf(field);
        }
        // The field as a file would give it.
        QByteArray pattern("3 3 2\n");
        for (const QString& cell : initial.split(QStringLiteral(", "), Qt::SkipEmptyParts))
            pattern += cell.toLatin1() + "\n";
        // The new window replaces the one from `init`.
        window = ShowMainWindow(
            {QStringLiteral("tambris"), WriteFile(dir, QStringLiteral("initial.tmb"), pattern)});
        QVERIFY(window);
        window->resize(1300, 900);
        img = window->findChild<FieldImage*>(QStringLiteral("img"));
        QTRY_COMPARE(img->shownPart(), Shown);
        // The loaded field must match `initial` exactly, so that the comparison at the end
        // measures only the stroke.
        QCOMPARE(CellsOf(window->field()), initial);
        // Keyboard clicks reach only the active window.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));

        // F2 starts the run and F4 stops it. Here the run covers the whole stroke.
        if (interruption == RunningThroughout) QTest::keyClick(window.get(), Qt::Key_F2);
        const auto held = Qt::MouseButton(button);
        Press(path[0], held);
        for (int i = 1; i < path.size(); ++i) {
            Move(path[i], held);
            // Interruptions happen only once, right after the second position.
            if (i != 1) continue;
            if (interruption == StartAndStopRun) {
                QTest::keyClick(window.get(), Qt::Key_F2);
                QTest::keyClick(window.get(), Qt::Key_F4);
            } else if (interruption == MessageBox) {
                auto box = AnswerMessageBox();
                // The About box opens while the button is still held. The remaining moves and the
                // release still go to `img`, but they must paint nothing.
                Action(window.get(), "actAbout")->trigger();
                QVERIFY(box->shown);
            }
        }
        Release(path.last(), held);
        if (interruption == RunningThroughout) QTest::keyClick(window.get(), Qt::Key_F4);
        // The picture is built from queued work, as the last test shows, so the queue is drained
        // before comparing.
        QCoreApplication::processEvents();
        QCOMPARE(CellsOf(window->field()), expected);
        QCOMPARE(ShownPicture(), ExpectedPicture());
    }

    // Sixty moves follow a press and must leave one picture. It is built only when events are
    // processed, and it already contains the last position.
    void manyMovesMakeOnePictureWithTheLastPosition() {
        Press({30, 20});
        const qint64 pressed = img->picture().cacheKey();
        for (int i = 1; i <= 60; ++i) {
            Move({30 + 15 * i, 20 + 9 * i});
            // An unchanged `cacheKey` means that the picture has not been rebuilt.
            QCOMPARE(img->picture().cacheKey(), pressed);  // nothing built yet
        }
        QCoreApplication::processEvents();
        const qint64 drawn = img->picture().cacheKey();
        QVERIFY(drawn != pressed);
        QCOMPARE(ShownPicture(), ExpectedPicture());
        // The cell nearest the last move is alive.
        QVERIFY(window->field()(NearestCell(930, 560).first, NearestCell(930, 560).second));
        QCoreApplication::processEvents();
        Release({930, 560});
        // The release, coming after the events have been processed, builds no new picture.
        QCOMPARE(img->picture().cacheKey(), drawn);  // one picture for all of them
    }
};

QTEST_MAIN(StrokeTest)
#include "StrokeTest.moc"
