// The plot's axes count generations and cells: every tick label is a whole
// number, and no label is printed twice, however short the run.
#include <QSet>
#include <QtTest>

#include "PlotTicks.h"

class PlotTicksTest : public QObject {
    Q_OBJECT

  private slots:
    void labelsAreWholeAndDistinct_data() {
        QTest::addColumn<double>("least");
        QTest::addColumn<double>("most");
        QTest::newRow("one generation") << 0.0 << 1.0;
        // With least equal to most the ticks must still widen, since last has to exceed first by
        // at least one interval.
        QTest::newRow("no generation") << 5.0 << 5.0;
        QTest::newRow("a short run") << 0.0 << 5.0;
        // A fractional top such as 1.1 must be covered by a whole tick above it.
        QTest::newRow("a population top with headroom") << 0.0 << 1.1;
        QTest::newRow("a cycle of period 4") << 70.0 << 74.0;
        QTest::newRow("the first field") << 0.0 << 2200.0;
        QTest::newRow("a long search") << 0.0 << 1e6;
        QTest::newRow("G at 10^12") << 0.0 << 1e12;
    }
    void labelsAreWholeAndDistinct() {
        QFETCH(double, least);
        QFETCH(double, most);
        const plot::Ticks ticks = plot::WholeTicks(least, most);
        QVERIFY(ticks.first <= least && ticks.last >= most && ticks.last > ticks.first);
        QVERIFY(ticks.interval >= 1);
        const double intervals = (ticks.last - ticks.first) / ticks.interval;
        QVERIFY(intervals >= 1 && intervals <= 8);
        QSet<QString> labels;
        // Stepping by the interval adds doubles repeatedly, so each visited value is checked to
        // still be a whole number, up to ranges of 10^12.
        for (double value = ticks.first; value <= ticks.last; value += ticks.interval) {
            QCOMPARE(value, std::round(value));
            labels.insert(QString::asprintf("%.0f", value));  // the axis' own label format
        }
        // The set size equals the tick count only if no label repeats; for example, 0 to 10 by 2
        // gives 5 intervals, and 5 + 1.5 truncates to 6 labels.
        QCOMPARE(labels.size(), qsizetype(intervals + 1.5));
    }
};

QTEST_GUILESS_MAIN(PlotTicksTest)
#include "PlotTicksTest.moc"
