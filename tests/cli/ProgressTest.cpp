// The one progress line of every long command: on a terminal only, never
// when standard error is a file, and Ctrl+C ending the work with nothing
// written and status 130. The real tool on a pseudo-terminal; POSIX only.
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "CliRun.h"
#include "TerminalRun.h"

using namespace clitest;

class ProgressTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString Path(const QString& name) { return dir.filePath(name); }
    QStringList Names() {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

  private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        QCOMPARE(Execute(TAMBRIS_CLI, {"random", "-o", Path("first.tmb")}).status, 0);
        // The first random field under 2 2 2 does not repeat for a long time.
        QByteArray never = ReadAll(Path("first.tmb"));
        never.replace(0, never.indexOf('\r'), "2 2 2");
        WriteAll(Path("never.tmb"), never);
    }

    void ctrlCStopsLongWorkWithNothingWritten_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("line");  // awaited on the screen, then Ctrl+C
        QTest::addColumn<QString>("output");
        QTest::newRow("census") << QStringList{"census", "--soups", "1000000000", "--csv", "OUT"}
                                << QByteArray(" of 1000000000 soups, ") << "census.csv";
        QTest::newRow("atlas --all")
            << QStringList{"atlas", "never.tmb", "--all", "--max", "100000000", "--csv", "OUT"}
            << QByteArray(" of 16384 rules, ") << "atlas.csv";
        QTest::newRow("atlas sheet")
            << QStringList{"atlas", "never.tmb", "--max", "1000000000", "-o", "OUT"}
            << QByteArray(" of 132 rules, ") << "atlas.png";
        QTest::newRow("analyse") << QStringList{"analyse",       "never.tmb", "--max",
                                                "1000000000000", "--series",  "OUT"}
                                 << QByteArray(" of 2000000000000 steps, ") << "series.csv";
        // Past the analysis, the table of the whole run is made again for the plot.
        QTest::newRow("analyse --plot")
            << QStringList{"analyse", "never.tmb", "--max", "20000000", "--plot", "OUT"}
            << QByteArray(" of 20000000 generations, ") << "plot.png";
        QTest::newRow("animate --from")
            << QStringList{"animate", "never.tmb", "--from", "1000000000000", "-o", "OUT"}
            << QByteArray("generation ") << "run.gif";
    }

    void ctrlCStopsLongWorkWithNothingWritten() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, line);
        QFETCH(QString, output);
        for (QString& a : arguments) {
            if (a == "OUT") a = Path(output);
            if (a.endsWith(".tmb")) a = Path(a);
        }
        const TerminalRun run = OnTerminal(arguments, line, 120000);
        QVERIFY2(run.screen.contains(line), run.screen.right(400).constData());
        QVERIFY2(run.screen.contains(" a second, "), run.screen.right(400).constData());
        QVERIFY2(run.screen.contains(" left"), run.screen.right(400).constData());
        QVERIFY2(run.screen.contains("tambris-cli: stopped by Ctrl+C; nothing written"),
                 run.screen.right(400).constData());
        QCOMPARE(run.status, 130);
        QVERIFY(!QFile::exists(Path(output)));
        QVERIFY2(!Names().join(' ').contains(".tmp"), qPrintable(Names().join(' ')));
    }

    // The same work with standard error a file (the terminal still standard
    // output) shows no line, and work over in a moment shows none on a terminal.
    void noLineOffTerminalOrForShortWork_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("errorToFile");
        QTest::newRow("census, error to a file")
            << QStringList{"census", "--soups", "100000", "--csv", "OUT"} << true;
        QTest::newRow("analyse, error to a file")
            << QStringList{"analyse", "never.tmb", "--max", "10000000"} << true;
        QTest::newRow("atlas, error to a file")
            << QStringList{"atlas", "never.tmb", "--max", "1000000", "--csv", "OUT"} << true;
        QTest::newRow("short census") << QStringList{"census", "--soups", "100"} << false;
        QTest::newRow("short analyse")
            << QStringList{"analyse", "never.tmb", "--max", "1000"} << false;
        QTest::newRow("short atlas")
            << QStringList{"atlas", "never.tmb", "--max", "100", "--csv", "OUT"} << false;
        QTest::newRow("short animate")
            << QStringList{"animate", "never.tmb", "--from", "1000", "-n", "1", "-o", "OUT"}
            << false;
    }

    void noLineOffTerminalOrForShortWork() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, errorToFile);
        const QString out = Path("quiet.out");
        QFile::remove(out);
        for (QString& a : arguments) {
            if (a == "OUT") a = out;
            if (a.endsWith(".tmb")) a = Path(a);
        }
        const QString errors = errorToFile ? Path("errors.txt") : QString();
        const TerminalRun run = OnTerminal(arguments, {}, 120000, errors);
        QCOMPARE(run.status, 0);
        if (arguments.contains(out)) QVERIFY(QFile::exists(out));
        QVERIFY2(!run.screen.contains(" a second, "), run.screen.right(400).constData());
        if (errorToFile) QCOMPARE(ReadAll(errors), QByteArray());
    }
};

QTEST_GUILESS_MAIN(ProgressTest)
#include "ProgressTest.moc"
