// The picture at the device pixel ratio this run has (QT_SCALE_FACTOR): every
// picture pixel in view is one whole block of k x k device pixels, k the whole
// part of the ratio, and presses aimed at cell centres on the screen pick
// those cells. Run once for each ratio of interest.
#include <QScreen>
#include <QScrollArea>
#include <QtMath>

#include "FieldImage.h"
#include "UiTestSupport.h"

using namespace uitest;

class ScaleTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TfrmMain> window;
    FieldImage* img = nullptr;
    qreal ratio = 1;
    int k = 1;
    QPoint origin;  // the device pixel where picture pixel (8, 8) starts

    // The window painted at its device pixel ratio, as on its screen (the
    // offscreen screen hands back its windows only at their logical size).
    QImage Screen() const { return window->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // The device pixels of the window that show the scrolled area.
    QRect ViewOnScreen() const {
        const QWidget* view = window->findChild<QScrollArea*>(QStringLiteral("sb"))->viewport();
        const QPoint topLeft = view->mapTo(window.get(), QPoint(0, 0));
        return QRect(qCeil(topLeft.x() * ratio), qCeil(topLeft.y() * ratio),
                     qFloor(view->width() * ratio) - 1, qFloor(view->height() * ratio) - 1);
    }

    // Whether every device pixel of `view` (or every `step`th) shows the
    // colour of the picture pixel whose block it lies in, the blocks starting
    // with that of picture pixel (8, 8) at `at`.
    bool ShowsPicture(const QImage& screen, QPoint at, QRect view, const QImage& picture,
                      int step = 1) const {
        const auto block = [&](int offset) {  // floor division by k
            return offset >= 0 ? offset / k : -((-offset + k - 1) / k);
        };
        for (int y = view.top(); y <= view.bottom(); y += step)
            for (int x = view.left(); x <= view.right(); x += step) {
                const QPoint pixel(8 + block(x - at.x()), 8 + block(y - at.y()));
                if (!picture.rect().contains(pixel) || screen.pixel(x, y) != picture.pixel(pixel))
                    return false;
            }
        return true;
    }

    bool FindPicture() {
        const QImage screen = Screen();
        const QRect view = ViewOnScreen();
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const QPoint at = view.topLeft() + QPoint(dx, dy);
                if (ShowsPicture(screen, at, view, img->picture(), 7)) {
                    origin = at;
                    return true;
                }
            }
        return false;
    }

    // The middle of the device pixel where the centre of cell (c, r) shows,
    // in the window's coordinates.
    QPointF CentreOnScreen(int c, int r) const {
        const int x = 18 * (c - 1) + (r % 2 == 0 ? 9 : 0) + 6, y = 5 * (r - 1);
        return QPointF(origin.x() + k * (x - 8) + (k - 1) / 2 + 0.5,
                       origin.y() + k * (y - 8) + (k - 1) / 2 + 0.5) /
               ratio;
    }

  private slots:
    void init() {
        ResetEngineState();
        window = ShowMainWindow();
        QVERIFY(window);
        img = window->findChild<FieldImage*>(QStringLiteral("img"));
        ratio = window->devicePixelRatio();
        k = std::max(1, qFloor(ratio));
        qInfo("device pixel ratio %g, blocks of %d", ratio, k);
        QTRY_VERIFY(FindPicture());
    }
    void cleanup() { window.reset(); }

    void everyPixelInViewIsOneWholeBlock() {
        const QRect view = ViewOnScreen();
        QVERIFY(view.width() > 400 && view.height() > 250);
        QVERIFY(ShowsPicture(Screen(), origin, view, window->background()));
        if (ratio == 1.0) {  // exactly where the control puts it, as it always was
            QCOMPARE(img->pos(), QPoint(-8, -8));
            QCOMPARE(img->size(), QSize(1080, 675));
            QCOMPARE(origin, img->parentWidget()->mapTo(window.get(), QPoint(0, 0)));
        }
    }

    void pressesAtCellCentresPickThem() {
        const std::pair<int, int> cells[] = {{2, 3}, {1, 4}, {10, 10}, {11, 11}, {12, 30}};
        QStringList expected;
        for (const auto& [c, r] : cells) {
            const QPointF local = img->mapFrom(window.get(), CentreOnScreen(c, r));
            const QPointF global = img->mapToGlobal(local);
            QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(img, &press);
            QApplication::sendEvent(img, &release);
            QVERIFY2(window->field()(c, r) == 1, qPrintable(QStringLiteral("%1 %2").arg(c).arg(r)));
            expected << QStringLiteral("%1 %2").arg(c).arg(r);
        }
        QCOMPARE(life::LiveCellCount(window->field()), int(std::size(cells)));
        // And the screen shows them, still in whole blocks.
        QTRY_VERIFY(ShowsPicture(Screen(), origin, ViewOnScreen(), img->picture()));
        const QImage screen = Screen();
        for (const auto& [c, r] : cells) {
            const QPointF at = CentreOnScreen(c, r) * ratio;
            QCOMPARE(screen.pixel(qFloor(at.x()), qFloor(at.y())), qRgb(128, 0, 128));
        }
    }
};

QTEST_MAIN(ScaleTest)
#include "ScaleTest.moc"
