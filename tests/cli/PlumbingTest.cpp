// What every command shares, through the real batch tool: outputs checked
// before the work and never over an input, one report on standard output,
// failures on worker threads reported, tables read with every row checked,
// numbers and shards in 64 bits, tables and rule lists read from streams,
// every random field the generator makes, threads as many as the CPUs the
// process may use, and the null device for any output.
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include "CensusTables.h"
#include "CliRun.h"

using namespace clitest;

namespace {

QStringList Lines(const QByteArray& text) {
    return QString::fromUtf8(text).split('\n', Qt::SkipEmptyParts);
}

// A shell line run with the tool as "$CLI", in `dir`: for arguments that are
// not UTF-8 and for "<(...)".
Run Shell(const QString& dir, const QString& line, const QByteArray& input = {}) {
    return Execute("/bin/bash", {"-c", "cd \"$1\" && CLI=\"$2\" && " + line, "-", dir, TAMBRIS_CLI},
                   input);
}

}  // namespace

class PlumbingTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString soup;       // a pattern file
    QByteArray census;  // the census table of soups 1..300
    QStringList shards;

    QString Path(const QString& name) { return dir.filePath(name); }

    // A copy of shard 1, of today or in the old form of 15 columns, with its
    // lines edited, written to spoilt.csv.
    QString Spoilt(bool old, const std::function<void(QStringList&)>& edit) {
        const QByteArray shard = ReadAll(shards[1]);
        QStringList lines = QString::fromUtf8(old ? FifteenColumnTable(shard) : shard).split('\n');
        edit(lines);
        const QString spoilt = Path("spoilt.csv");
        WriteAll(spoilt, lines.join('\n').toUtf8());
        return spoilt;
    }

  private slots:
    void initTestCase() {
        soup = Path("soup.tmb");
        QCOMPARE(Cli({"random", "--nth", "7", "-o", soup}).status, 0);
        QCOMPARE(Cli({"census", "--soups", "300", "--csv", Path("all.csv")}).status, 0);
        census = ReadAll(Path("all.csv"));
        for (int i = 0; i < 3; ++i) {
            shards << Path(QStringLiteral("shard%1.csv").arg(i));
            QCOMPARE(Cli({"census", "--soups", "300", "--shard", QStringLiteral("%1/3").arg(i),
                          "--csv", shards.last()})
                         .status,
                     0);
        }
        QVERIFY(QFile::link(soup, Path("link.tmb")));
        QVERIFY(::link(QFile::encodeName(soup).constData(),
                       QFile::encodeName(Path("hard.tmb")).constData()) == 0);
    }

    // A table or picture over the pattern it was made of, by any name, is refused
    // and the pattern kept.
    void noOutputReplacesAnInput_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("output");
        QTest::newRow("census, the same name")
            << QStringList{"census", "SOUP", "--csv"} << "soup.tmb";
        QTest::newRow("census, a symbolic link")
            << QStringList{"census", "SOUP", "--csv"} << "link.tmb";
        QTest::newRow("census, a hard link")
            << QStringList{"census", "SOUP", "--csv"} << "hard.tmb";
        QTest::newRow("atlas") << QStringList{"atlas", "SOUP", "--max", "5", "--csv"} << "link.tmb";
    }
    void noOutputReplacesAnInput() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, output);
        const QByteArray before = ReadAll(soup);
        arguments.replaceInStrings("SOUP", soup);
        const Run run = Cli(arguments << Path(output));
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains("a CSV table there would replace it"), run.err);
        QCOMPARE(ReadAll(soup), before);
    }

    // A census that would take hours fails at once on an output it cannot write.
    void outputsAreCheckedBeforeTheWork_data() {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing folder") << "nowhere/t.csv"
                                        << "File not found";
        QTest::newRow("a folder in its place") << "."
                                               << "";
    }
    void outputsAreCheckedBeforeTheWork() {
        QFETCH(QString, output);
        QFETCH(QString, message);
        const Run run = Execute(
            TAMBRIS_CLI,
            {"census", "--soups", "1073741824", "--max", "1000000000000", "--csv", Path(output)},
            {}, 60000);
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(message.toUtf8()), run.err);
    }

    // A table or JSON to standard output is all that goes there.
    void standardOutputHoldsOneReport() {
        const Run csv = Cli({"census", "--soups", "300", "--csv", "-"});
        QCOMPARE(csv.status, 0);
        QCOMPARE(csv.out, census);
        const Run merged =
            Cli({"census", "--merge", shards[0], shards[1], shards[2], "--csv", "-"});
        QCOMPARE(merged.status, 0);
        QCOMPARE(merged.out, census);
        const Run json = Cli({"census", "--soups", "300", "--json", "--csv", Path("j.csv")});
        QCOMPARE(json.status, 0);
        QJsonParseError error;
        const QJsonObject object = QJsonDocument::fromJson(json.out, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(object["objects"].toArray().size(), Lines(census).size() - 16);  // `#`, names
        QCOMPARE(ReadAll(Path("j.csv")), census);
        const Run both = Cli({"census", "--soups", "300", "--json", "--csv", "-"});
        QCOMPARE(both.status, 2);
        QVERIFY(both.out.isEmpty());
    }

    // A soup file whose name is not UTF-8 comes back byte for byte from the
    // JSON, as analyse --json gives it.
    void jsonKeepsNamesThatAreNotUtf8() {
        QCOMPARE(Shell(dir.path(), "cp soup.tmb \"$(printf 'soup\\377.tmb')\"").status, 0);
        const Run run = Shell(dir.path(), "\"$CLI\" census \"$(printf 'soup\\377.tmb')\" --json");
        QCOMPARE(run.status, 0);
        QVERIFY2(run.out.contains("\"first_soup\": \"soup\\udcff.tmb\""), run.out);
        QJsonParseError error;
        QJsonDocument::fromJson(run.out, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(Shell(dir.path(), "rm \"$(printf 'soup\\377.tmb')\"").status, 0);
    }

    // A seed of any bytes (a comma, a quote, a line end, a '#', a byte that
    // is not UTF-8) goes into the table's `#` lines on one line and comes back
    // whole: its shards merge into the table of the whole census.
    void aSeedOfAnyBytesComesBackFromTheTable() {
        const Run run = Shell(
            dir.path(),
            "s=\"$(printf 'a,\\\"b\\n# c\\377')\" && for i in 0 1; do "
            "\"$CLI\" census --seed \"$s\" --soups 20 --shard $i/2 --csv s$i.csv >/dev/null "
            "|| exit 1; "
            "done && \"$CLI\" census --seed \"$s\" --soups 20 --csv s.csv >/dev/null && "
            "\"$CLI\" census --merge s1.csv s0.csv --csv m.csv >/dev/null && cmp s.csv m.csv && "
            "grep '^# seed: ' s.csv");
        QVERIFY2(run.status == 0, run.err);
        QCOMPARE(run.out, QByteArray("# seed: \"a\\u002c\\\"b\\n# c\\udcff\"\n"));
    }

    // Memory that runs out on a worker thread ends the command with a message,
    // never with `terminate`; the same work on one thread fits.
    void failuresOnWorkerThreadsAreReported_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("census") << QStringList{"census", "--soups", "3000", "--threads", "8"};
        QTest::newRow("atlas") << QStringList{"atlas", "--nth",     "3", "--all", "--max",
                                              "200",   "--threads", "8", "--csv", "/dev/null"};
    }
    void failuresOnWorkerThreadsAreReported() {
        QFETCH(QStringList, arguments);
#ifdef TAMBRIS_NO_MEMORY_LIMITS
        QSKIP("a sanitizer's address space fits under no memory limit");
#endif
        for (const rlim_t kib : {60000, 90000, 120000}) {
            for (int i = 0; i < 2; ++i) {
                const Run run = Execute(TAMBRIS_CLI, arguments, {}, 300000, [kib] {
                    const rlimit limit{kib * 1024, kib * 1024};
                    setrlimit(RLIMIT_AS, &limit);
                });
                QVERIFY2(run.status == 0 || run.status == 1,
                         qPrintable(QString("status %1 under %2 KiB: %3")
                                        .arg(run.status)
                                        .arg(kib)
                                        .arg(QString::fromUtf8(run.err))));
                if (run.status == 1) QVERIFY2(run.err.startsWith("tambris-cli: "), run.err);
                QVERIFY2(!run.err.contains("terminate"), run.err);
            }
        }
    }

    // Garbage the size of a large table is refused at its first line, in
    // little memory (the limit makes a reader that holds it all fail otherwise).
    void tablesAreCheckedAsTheyAreRead_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<char>("byte");
        QTest::addColumn<QString>("message");
        QTest::newRow("census, newlines") << "census" << '\n' << "not a census table";
        QTest::newRow("census, commas") << "census" << ',' << "not a census table";
        QTest::newRow("census, one '#' line") << "census" << '#' << "line 1: a line of more than";
        QTest::newRow("atlas, commas") << "atlas" << ',' << "not an atlas table";
        QTest::newRow("atlas, newlines") << "atlas" << '\n' << "not an atlas table";
    }
    void tablesAreCheckedAsTheyAreRead() {
        QFETCH(QString, command);
        QFETCH(char, byte);
        QFETCH(QString, message);
        const QString garbage = Path("garbage.csv");
        WriteAll(garbage, QByteArray(50 << 20, byte));
        const Run run = Execute(TAMBRIS_CLI, {command, "--merge", garbage, "--csv", Path("g.csv")},
                                {}, 300000, [] {
#ifndef TAMBRIS_NO_MEMORY_LIMITS
                                    const rlimit limit{400 << 20, 400 << 20};
                                    setrlimit(RLIMIT_AS, &limit);
#endif
                                });
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.startsWith(("tambris-cli: " + garbage + ": ").toUtf8()), run.err);
        QVERIFY2(run.err.contains(message.toUtf8()), run.err);
        QVERIFY(!QFile::exists(Path("g.csv")));
    }

    // A merge refuses what a table cannot hold, by file and line, in today's
    // table (the totals and records in `#` lines) and in the old one (rows).
    void mergesCheckWhatTheyCan_data() {
        QTest::addColumn<bool>("old");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("line");  // 0: the message names no line
        QTest::addColumn<QString>("message");
        for (const bool old : {true, false}) {
            const auto row = [old](const char* name) {
                return &(QTest::newRow(qPrintable(QString(old ? "old, " : "") + name)) << old);
            };
            *row("a soups total edited")
                << "soups" << (old ? 2 : 10)
                << "the soups total 101 is not what shard 1/3 of 300 soups holds (100)";
            *row("the longest period deleted")
                << "period" << (old ? 3 : 11)
                << (old ? "no 'longest period' row, though" : "no longest period, though");
            *row("the objects total edited")
                << "objects" << (old ? 4 : 12) << "is not the sum of the counts";
            *row("counts past 2^64 in one table") << "one" << (old ? 9 : 18) << "more than 2^64";
            *row("counts past 2^64 in the merge") << "merge" << (old ? 4 : 12) << "more than 2^64";
            *row("a row cut short")
                << "short" << (old ? 9 : 18) << (old ? "11 fields, not 15" : "7 fields, not 8");
        }
    }
    void mergesCheckWhatTheyCan() {
        QFETCH(bool, old);
        QFETCH(QString, edit);
        QFETCH(int, line);
        QFETCH(QString, message);
        const QString spoilt = Spoilt(old, [&](QStringList& lines) {
            // Old: header, 4 totals, 2 records, then the objects most common
            // first. Today: 15 `#` lines, the column names, the objects.
            const qsizetype soupsAt = old ? 1 : 9, objectsAt = old ? 3 : 11,
                            periodAt = old ? 6 : 14, secondAt = old ? 8 : 17;
            QVERIFY(lines[soupsAt].contains(old ? ",soups," : "# soups counted: "));
            QVERIFY(lines[periodAt].contains("longest period"));
            const auto total = [&](qsizetype at) {
                return (old ? lines[at].section(',', 5, 5) : lines[at].section(": ", 1))
                    .toULongLong();
            };
            const auto setTotal = [&](qsizetype at, quint64 value) {
                if (!old) {
                    lines[at] = lines[at].section(": ", 0, 0) + ": " + QString::number(value);
                    return;
                }
                QStringList fields = lines[at].split(',');
                fields[5] = QString::number(value);
                lines[at] = fields.join(',');
            };
            QStringList second = lines[secondAt].split(',');
            if (edit == "soups") {
                setTotal(soupsAt, total(soupsAt) + 1);
            } else if (edit == "period") {
                if (old)
                    lines.removeAt(periodAt);
                else
                    lines[periodAt] = "# longest period: none";
            } else if (edit == "objects") {
                setTotal(objectsAt, total(objectsAt) + 1);
            } else if (edit == "one" || edit == "merge") {
                // The second object's count as large as a count can be, and,
                // for the merge, the objects total that makes the table right alone.
                const quint64 rest = total(objectsAt) - second[5].toULongLong();
                second[5] = QString::number(edit == "one" ? ~quint64(0) : ~quint64(0) - rest);
                setTotal(objectsAt, ~quint64(0));
                lines[secondAt] = second.join(',');
            } else if (edit == "short") {
                lines[secondAt] = second.mid(0, old ? 11 : 7).join(',');
            }
        });
        const Run run = Cli({"census", "--merge", shards[0], spoilt});
        QCOMPARE(run.status, 1);
        const QString where = "tambris-cli: " + spoilt + ": " +
                              (line ? QStringLiteral("line %1: ").arg(line) : QString());
        QVERIFY2(run.err.startsWith(where.toUtf8()), run.err);
        QVERIFY2(run.err.contains(message.toUtf8()), run.err);
    }

    // An atlas table merged with itself is refused at its first row.
    void anAtlasRowGivenTwiceIsNamed() {
        const QString table = Path("atlas.csv");
        QCOMPARE(Cli({"atlas", soup, "--max", "5", "--csv", table}).status, 0);
        const Run run = Cli({"atlas", "--merge", table, table, "--csv", Path("m.csv")});
        QCOMPARE(run.status, 1);
        QCOMPARE(run.err,
                 ("tambris-cli: " + table + ": line 2: the tables give the rule 1 1 1 twice\n")
                     .toUtf8());
    }

    // Numbers and shards in 64 bits: huge shard counts take what they hold,
    // numbers past 64 bits are refused.
    void shardsAndNumbersIn64Bits_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("rows");  // of the table written, header left out; -1 none
        QTest::newRow("atlas, shard 1 of 2^31 - 1")
            << QStringList{"atlas", "--nth", "1", "--max", "10", "--shard", "1/2147483647"} << 0
            << 1;
        QTest::newRow("atlas, shard 2^64 - 2 of 2^64 - 1")
            << QStringList{"atlas",
                           "--nth",
                           "1",
                           "--max",
                           "10",
                           "--shard",
                           "18446744073709551614/18446744073709551615"}
            << 0 << 0;
        QTest::newRow("atlas, shards past 64 bits") << QStringList{"atlas",
                                                                   "--nth",
                                                                   "1",
                                                                   "--max",
                                                                   "10",
                                                                   "--shard",
                                                                   "0/18446744073709551616"}
                                                    << 2 << -1;
        QTest::newRow("census, shard 1 of 2^31 - 1")
            << QStringList{"census", "--soups", "5", "--shard", "1/2147483647"} << 0 << 6;
        QTest::newRow("census, shard 2^63 of 2^64 - 1")
            << QStringList{"census", "--soups", "5", "--shard",
                           "9223372036854775808/18446744073709551615"}
            << 2 << -1;
        QTest::newRow("max past 64 bits")
            << QStringList{"census", "--max", "18446744073709551617"} << 2 << -1;
    }
    void shardsAndNumbersIn64Bits() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(int, rows);
        QFile::remove(Path("s.csv"));
        const Run run = Cli(arguments << "--csv" << Path("s.csv"));
        QCOMPARE(run.status, status);
        if (rows >= 0) QVERIFY2(Lines(ReadAll(Path("s.csv"))).size() >= rows + 1, run.err);
        if (status == 2) QVERIFY2(run.err.contains("Usage: tambris-cli"), run.err);
    }

    // Tables and rule lists come from standard input, FIFOs and "<(...)" as
    // patterns do, and a missing one is named.
    void tablesAndRuleListsReadFromStreams_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("fromInput");  // the table on standard input
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected");  // in standard output, or standard error
        QTest::newRow("census --merge -")
            << "\"$CLI\" census --merge - --csv -" << true << 0 << "# soups counted: 300\n";
        QTest::newRow("census --merge <(...)") << "\"$CLI\" census --merge <(cat all.csv) --csv -"
                                               << false << 0 << "# soups counted: 300\n";
        QTest::newRow("census --merge of a FIFO")
            << "rm -f f && mkfifo f && (cat all.csv > f &) && \"$CLI\" census --merge f --csv -"
            << false << 0 << "# soups counted: 300\n";
        QTest::newRow("a missing table") << "\"$CLI\" census --merge nosuch.csv" << false << 1
                                         << "tambris-cli: nosuch.csv: File not found";
        QTest::newRow("atlas --merge <(...) of a table")
            << "\"$CLI\" atlas soup.tmb --max 5 --rules B2/S34H,B3/S23H --csv t.csv && "
               "\"$CLI\" atlas --merge <(cat t.csv) --csv -"
            << false << 0 << "B3/S23H";
        QTest::newRow("atlas --rules <(...)")
            << "\"$CLI\" atlas soup.tmb --max 5 --rules <(printf 'B2/S34H\\nB3/S23H\\n') --csv -"
            << false << 0 << "B3/S23H";
        QTest::newRow("atlas --rules -")
            << "\"$CLI\" atlas soup.tmb --max 5 --rules - --csv -" << true << 0 << "B2/S34H";
    }
    void tablesAndRuleListsReadFromStreams() {
        QFETCH(QString, line);
        QFETCH(bool, fromInput);
        QFETCH(int, status);
        QFETCH(QString, expected);
        const QByteArray input = fromInput ? (line.contains("--rules") ? "B2/S34H\n" : census) : "";
        const Run run = Shell(dir.path(), line, input);
        QCOMPARE(run.status, status);
        QVERIFY2((status ? run.err : run.out).contains(expected.toUtf8()), run.err);
    }

    // --nth takes every field the generator makes, the last soup a census can name.
    void everyRandomFieldCanBeTaken_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("random") << QStringList{"random", "--nth", "1073741824", "-o", "/dev/null"};
        QTest::newRow("analyse") << QStringList{"analyse", "--nth", "1073741824", "--max", "5"};
        QTest::newRow("atlas") << QStringList{"atlas", "--nth", "1073741824", "--max",
                                              "5",     "--csv", "/dev/null"};
        QTest::newRow("animate") << QStringList{"animate", "--nth", "1073741824", "-n",
                                                "1",       "-o",    "/dev/null"};
        QTest::newRow("census's last soup")
            << QStringList{"census", "--nth", "1073741824", "--soups", "1"};
    }
    void everyRandomFieldCanBeTaken() {
        QFETCH(QStringList, arguments);
        const Run run = Cli(arguments);
        QCOMPARE(run.status, 0);
        const Run past = Cli(arguments.replaceInStrings("1073741824", "1073741825"));
        QCOMPARE(past.status, 2);
    }

    // On one CPU the tool starts no thread of its own unless asked to.
    void threadsAreTheCpusTheProcessMayUse() {
        QProcess process;
        process.setChildProcessModifier([] {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(0, &one);
            sched_setaffinity(0, sizeof one, &one);
        });
        process.start(TAMBRIS_CLI, {"census", "--soups", "30000", "--max", "2000"});
        QVERIFY(process.waitForStarted());
        const QString tasks = QStringLiteral("/proc/%1/task").arg(process.processId());
        qsizetype most = 0;
        while (!process.waitForFinished(20))
            most = std::max(most, QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(most > 0);
        // The main thread and the one that waits for signals; no workers.
        QCOMPARE(most, qsizetype(2));
    }

    // The null device takes any output, whatever its format could hold.
    void theNullDeviceTakesAnyOutput_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("step under a rule no .tmb holds")
            << QStringList{"step", "SOUP", "--rule", "B24/S135H", "-o", "/dev/null"};
        QTest::newRow("atlas sheet")
            << QStringList{"atlas", "SOUP", "--max", "5", "-o", "/dev/null"};
        QTest::newRow("census table")
            << QStringList{"census", "--soups", "5", "--csv", "/dev/null"};
    }
    void theNullDeviceTakesAnyOutput() {
        QFETCH(QStringList, arguments);
        const Run run = Cli(arguments.replaceInStrings("SOUP", soup));
        QVERIFY2(run.status == 0, run.err);
    }
};

QTEST_GUILESS_MAIN(PlumbingTest)
#include "PlumbingTest.moc"
