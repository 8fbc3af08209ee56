// Every file of the sample patterns against its line in the index, with
// `analyse`: its rules, its period (a still life freezes at once, an
// oscillator cycles from its first generation) and its cells.
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "CliRun.h"

using namespace clitest;

// The folder comes from a path fixed at build time.
class SamplePatternsTest : public QObject {
    Q_OBJECT

    QString folder = QStringLiteral(TAMBRIS_SAMPLE_PATTERNS);

    // Empty lines are skipped, so a final newline adds no row. Splitting on commas is plain, so a
    // name holding a comma would make more than six fields.
    QList<QStringList> IndexRows() {
        const QStringList lines =
            QString::fromUtf8(ReadAll(folder + "/index.csv")).split('\n', Qt::SkipEmptyParts);
        // QCOMPARE returns from its function on failure, which this value-returning function
        // cannot do, so the check runs inside a void lambda.
        [&] { QCOMPARE(lines.value(0), QString("file,rules,kind,period,cells,name")); }();
        QList<QStringList> rows;
        for (qsizetype i = 1; i < lines.size(); ++i) rows.append(lines[i].split(','));
        return rows;
    }

  private slots:
    void theIndexListsEveryFileOnce() {
        QStringList listed;
        for (const QStringList& row : IndexRows()) {
            QCOMPARE(row.size(), 6);
            listed << row[0];
        }
        listed.sort();
        // The sorted file column must equal the folder's pattern files. removeDuplicates then
        // finds none, and at least 60 files are listed.
        QCOMPARE(listed, QDir(folder).entryList({"*.tmb"}, QDir::Files, QDir::Name));
        QVERIFY(listed.removeDuplicates() == 0);
        QVERIFY(listed.size() >= 6 * 10);
    }

    void everyFileIsWhatTheIndexSays_data() {
        QTest::addColumn<QStringList>("row");
        for (const QStringList& row : IndexRows()) QTest::newRow(qPrintable(row[0])) << row;
    }
    void everyFileIsWhatTheIndexSays() {
        QFETCH(QStringList, row);
        const Run run = Cli({"analyse", folder + "/" + row[0], "--json", "--max", "100000"});
        QCOMPARE(run.status, 0);
        const QJsonObject a = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(a["rules"].toString(), row[1]);
        QCOMPARE(a["period"].toInt(), row[3].toInt());
        QCOMPARE(a["population_start"].toInt(), row[4].toInt());
        // Soups stop at rules, period and start population. The rest must settle at generation 0,
        // have period 1 exactly when a still life, and carry their kind in the name, as -xp2_ for
        // a period-2 oscillator.
        if (row[2] == "soup") return;
        QCOMPARE(a["generation"].toInt(), 0);
        QCOMPARE(a["verdict"].toString(), row[2] == "still life" ? "freezes" : "cycles");
        QCOMPARE(row[2], row[3] == "1" ? "still life" : "oscillator");
        QVERIFY(row[0].contains(row[2] == "still life" ? "-xs" : "-xp" + row[3] + "_"));
    }
};

QTEST_GUILESS_MAIN(SamplePatternsTest)
#include "SamplePatternsTest.moc"
