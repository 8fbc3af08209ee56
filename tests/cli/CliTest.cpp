// The batch tool as scripts use it: the real executable, real files.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "FieldPicture.h"
#include "Life.h"

#include "CliRun.h"

using namespace clitest;

namespace {

// What the engine itself makes of a file advanced n generations.
QByteArray Expected(const QString& path, int n) {
    life::TCellField field;
    life::LoadField(field, path.toStdString());
    for (int i = 0; i < n; ++i) life::NextGeneration(field);
    return QByteArray::fromStdString(life::FormatPattern(field));
}

}  // namespace

class CliTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

  private slots:
    void helpForTheToolAndEachCommand() {
        const Run tool = Cli({QStringLiteral("--help")});
        QCOMPARE(tool.status, 0);
        for (const char* command : {"step", "random", "render"}) {
            QVERIFY(tool.out.contains(command));
            const Run help = Cli({QString::fromLatin1(command), QStringLiteral("--help")});
            QCOMPARE(help.status, 0);
            QVERIFY(help.out.startsWith(QByteArray("Usage: tambris-cli ") + command));
        }
    }

    void stepsThePairIntoItsPartner() {
        const Run run = Cli({QStringLiteral("step"), Pattern("pair.tmb")});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QByteArray("3 3 2\r\n10 11\r\n11 11\r\n"));
        QCOMPARE(Cli({QStringLiteral("step"), Pattern("pair.tmb"), QStringLiteral("-n"),
                      QStringLiteral("2")})
                     .out,
                 ReadAll(Pattern("pair.tmb")));
    }

    void everySamplePatternStepsAsTheEngineDoes_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("generations");
        const auto files =
            QDir(QStringLiteral(TAMBRIS_PATTERNS)).entryList({QStringLiteral("*.tmb")});
        QVERIFY(!files.isEmpty());
        for (const QString& name : files)
            for (int n : {0, 1, 7, 1000})
                QTest::addRow("%s -n %d", qPrintable(name), n)
                    << QDir(QStringLiteral(TAMBRIS_PATTERNS)).filePath(name) << n;
    }
    void everySamplePatternStepsAsTheEngineDoes() {
        QFETCH(QString, path);
        QFETCH(int, generations);
        const QString out = dir.filePath(QStringLiteral("out.tmb"));
        const Run run = Cli({QStringLiteral("step"), path, QStringLiteral("-n"),
                             QString::number(generations), QStringLiteral("-o"), out});
        QCOMPARE(run.status, 0);
        QVERIFY(run.out.isEmpty());
        QCOMPARE(ReadAll(out), Expected(path, generations));
    }

    void droppedCellsWarnOnStandardErrorOnly() {
        const Run run = Cli({QStringLiteral("step"), Pattern("corners.tmb"), QStringLiteral("-n"),
                             QStringLiteral("0")});
        QCOMPARE(run.status, 0);
        QCOMPARE(QString::fromUtf8(run.err).trimmed(),
                 QString::fromUtf8(life::DroppedCellsWarning));
        QCOMPARE(run.out, QByteArray("2 3 1\r\n7 8\r\n10 20\r\n60 135\r\n"));
    }

    void randomGivesTheFieldsAfterStart() {
        const Run first = Cli({QStringLiteral("random")});
        QCOMPARE(first.status, 0);
        QVERIFY(first.out.startsWith("3 3 2\r\n1 3\r\n1 14\r\n1 17\r\n1 19\r\n1 22\r\n"));
        QCOMPARE(first.out.count('\n'), 2001);

        const QString out = dir.filePath(QStringLiteral("third.tmb"));
        QCOMPARE(Cli({QStringLiteral("random"), QStringLiteral("--nth"), QStringLiteral("3"),
                      QStringLiteral("-o"), out})
                     .status,
                 0);
        life::RandomSeed = 0;
        life::TCellField field;
        for (int i = 0; i < 3; ++i) life::RandomField(field);
        QCOMPARE(ReadAll(out), QByteArray::fromStdString(life::FormatPattern(field)));
    }

    void renderDrawsWhatTheWindowShows() {
        const QString png = dir.filePath(QStringLiteral("mixed.png"));
        const Run run =
            Cli({QStringLiteral("render"), Pattern("mixed.tmb"), QStringLiteral("-o"), png});
        QCOMPARE(run.status, 0);
        QImage image(png);
        QCOMPARE(image.size(), QSize(1080, 675));
        life::TCellField field;
        life::LoadField(field, Pattern("mixed.tmb").toStdString());
        const QImage background = fieldpicture::MakeBackground(life::TCellField{});
        QCOMPARE(image.convertToFormat(QImage::Format_RGB32),
                 fieldpicture::PaintLiveCellsByPolygon(background, field));
    }

    void errorsPrintTheUsersTextAndExitWithOne_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        const QString bad = dir.filePath(QStringLiteral("bad.tmb"));
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("3 3 2\n1 0x\n");
        file.close();
        QTest::newRow("missing file")
            << QStringList{"step", dir.filePath("none.tmb")} << "File not found";
        QTest::newRow("bad number") << QStringList{"step", bad} << "Invalid numeric input";
        QTest::newRow("folder as file") << QStringList{"step", dir.path()} << "File access denied";
        QTest::newRow("output folder missing")
            << QStringList{"step", Pattern("pair.tmb"), "-o", dir.filePath("no/such/out.tmb")}
            << dir.filePath("no/such/out.tmb") + ": File not found";
        QTest::newRow("render of a missing file")
            << QStringList{"render", dir.filePath("none.tmb"), "-o", dir.filePath("x.png")}
            << "File not found";
    }
    void errorsPrintTheUsersTextAndExitWithOne() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const Run run = Cli(arguments);
        QCOMPARE(run.status, 1);
        QVERIFY(run.out.isEmpty());
        QCOMPARE(QString::fromUtf8(run.err).trimmed(), QStringLiteral("tambris-cli: ") + message);
    }

    void badCommandLinesPrintUsageAndExitWithTwo_data() {
        QTest::addColumn<QStringList>("arguments");
        const QString pair = Pattern("pair.tmb");
        QTest::newRow("nothing") << QStringList{};
        QTest::newRow("unknown command") << QStringList{"grow"};
        QTest::newRow("unknown option") << QStringList{"step", pair, "--fast"};
        QTest::newRow("missing file") << QStringList{"step"};
        QTest::newRow("extra argument") << QStringList{"step", pair, pair};
        QTest::newRow("missing value") << QStringList{"step", pair, "-n"};
        QTest::newRow("negative count") << QStringList{"step", pair, "-n", "-1"};
        QTest::newRow("count not a number") << QStringList{"step", pair, "-n", "ten"};
        QTest::newRow("absurd count") << QStringList{"step", pair, "-n", "1000000000000000001"};
        QTest::newRow("huge count") << QStringList{"step", pair, "-n", "99999999999999999999999"};
        QTest::newRow("option twice") << QStringList{"step", pair, "-n", "1", "-n", "2"};
        QTest::newRow("zeroth field") << QStringList{"random", "--nth", "0"};
        QTest::newRow("absurd field") << QStringList{"random", "--nth", "1000001"};
        QTest::newRow("render without output") << QStringList{"render", pair};
    }
    void badCommandLinesPrintUsageAndExitWithTwo() {
        QFETCH(QStringList, arguments);
        const Run run = Cli(arguments);
        QCOMPARE(run.status, 2);
        QVERIFY(run.out.isEmpty());
        QVERIFY(run.err.startsWith("tambris-cli: "));
        QVERIFY(run.err.contains("Usage: tambris-cli"));
    }
};

QTEST_GUILESS_MAIN(CliTest)
#include "CliTest.moc"
