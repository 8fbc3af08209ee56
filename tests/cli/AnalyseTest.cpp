// Fast-forward and verdicts through the real batch tool; the reports are read
// back with parsers.
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "Life.h"

#include "CliRun.h"

using namespace clitest;

namespace {

// "key: value" lines.
QMap<QString, QString> Lines(const QByteArray& text) {
    // Splits at the first ": ", so a value may hold more colons; for a repeated key, the last
    // line's value stays.
    QMap<QString, QString> keys;
    for (const QString& line : QString::fromUtf8(text).split('\n', Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(QStringLiteral(": "));
        keys.insert(line.left(colon), line.mid(colon + 2));
    }
    return keys;
}

// The field after n single steps, as the engine writes it.
QByteArray Stepped(const QString& path, int n) {
    // Plain single steps, formatted as the tool writes files, so that the output of step can be
    // compared byte for byte.
    life::TCellField field;
    life::LoadField(field, path.toStdString());
    for (int i = 0; i < n; ++i) life::NextGeneration(field);
    return QByteArray::fromStdString(life::FormatPattern(field));
}

}  // namespace

// One temporary folder lasts as long as the test object, so files one test writes are there for
// later ones.
class AnalyseTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    QString FirstRandomField() {
        const QString path = dir.filePath(QStringLiteral("first.tmb"));
        // Written on the first call only, whether that call comes from a data function or from a
        // test.
        if (!QFile::exists(path)) Cli({"random", "-o", path});
        return path;
    }

  private slots:
    void verdictsOfSmallFields_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<QString>("generation");
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("populations");  // start, at g, least, greatest
        // The empty field dies out at once, with period 1.
        QTest::newRow("empty") << Pattern("empty.tmb") << QStringList{} << "dies out"
                               << "0"
                               << "1"
                               << "0 0 0 0";
        QTest::newRow("pair") << Pattern("pair.tmb") << QStringList{} << "cycles"
                              << "0"
                              << "2"
                              << "2 2 2 2";
        // A --max of 1 is below the pair's period of 2, so the report stops at generation 1 with
        // no period.
        QTest::newRow("pair, G below its period")
            << Pattern("pair.tmb") << QStringList{"--max", "1"} << "no repeat"
            << "1"
            << "none"
            << "2 2 2 2";
        QTest::newRow("triangle") << Pattern("triangle.tmb") << QStringList{} << "cycles"
                                  << "0"
                                  << "2"
                                  << "3 3 3 3";
        // No file: the first random field, with a transient of 70 and period 4, which the series
        // and step tests below rely on.
        QTest::newRow("first random field") << QString() << QStringList{"--nth", "1"} << "cycles"
                                            << "70"
                                            << "4"
                                            << "2000 161 161 163";
    }
    void verdictsOfSmallFields() {
        QFETCH(QString, file);
        QFETCH(QStringList, options);
        QFETCH(QString, verdict);
        QFETCH(QString, generation);
        QFETCH(QString, period);
        QFETCH(QString, populations);
        QStringList arguments{"analyse"};
        if (!file.isEmpty()) arguments << file;
        // The plain report comes first; its keys set what the JSON report must hold.
        const Run run = Cli(arguments + options);
        QCOMPARE(run.status, 0);
        const auto keys = Lines(run.out);
        QCOMPARE(keys.value("verdict"), verdict);
        QCOMPARE(keys.value("generation"), generation);
        QCOMPARE(keys.value("period"), period);
        QCOMPARE(
            QStringList({keys.value("population_start"), keys.value("population_at_generation"),
                         keys.value("population_least"), keys.value("population_greatest")})
                .join(' '),
            populations);

        // The JSON object carries the same keys and values.
        const Run json = Cli(arguments + options + QStringList{"--json"});
        QCOMPARE(json.status, 0);
        QJsonParseError error;
        const QJsonObject object = QJsonDocument::fromJson(json.out, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        // Equal counts, with every plain key matched below, mean that the JSON object has exactly
        // the plain report's keys.
        QCOMPARE(object.keys().size(), keys.size());
        for (auto it = keys.begin(); it != keys.end(); ++it) {
            const QJsonValue value = object.value(it.key());
            // JSON strings compare as they are, null as the plain "none" and numbers as integers,
            // so "period": null matches "period: none".
            const QString text = value.isString() ? value.toString()
                                 : value.isNull() ? QStringLiteral("none")
                                                  : QString::number(value.toInteger());
            QCOMPARE(text, it.value());
        }
    }

    // The third random field, analysed by number and from the file random writes for it, must
    // report alike except for source.
    void theNthRandomFieldIsTheOneRandomWrites() {
        const QString third = dir.filePath(QStringLiteral("third.tmb"));
        QCOMPARE(Cli({"random", "--nth", "3", "-o", third}).status, 0);
        const Run byNumber = Cli({"analyse", "--nth", "3", "--json"});
        const Run byFile = Cli({"analyse", third, "--json"});
        QCOMPARE(byNumber.status, 0);
        QCOMPARE(byFile.status, 0);
        QJsonObject a = QJsonDocument::fromJson(byNumber.out).object();
        QJsonObject b = QJsonDocument::fromJson(byFile.out).object();
        QCOMPARE(a.value("source").toString(), QStringLiteral("random field 3"));
        QCOMPARE(b.value("source").toString(), third);
        a.remove("source");
        b.remove("source");
        QCOMPARE(a, b);
    }

    // --rules MIN MAX BORN runs those rules over the file's, or over 3 3 2 for
    // --nth: the report is that of the field written with those rules.
    void ruleValuesRunInsteadOfTheFiles_data() {
        QTest::addColumn<QStringList>("source");
        QTest::addColumn<QString>("rules");
        // The data function writes the shared file, so it exists before any row runs.
        QTest::newRow("file") << QStringList{FirstRandomField()} << "2 2 2";
        QTest::newRow("--nth") << QStringList{"--nth", "2"} << "4 5 1";
        // A minimum above the maximum is a valid rule in which no live cell survives, not a bad
        // value.
        QTest::newRow("min above max") << QStringList{FirstRandomField()} << "5 3 2";
    }

    void ruleValuesRunInsteadOfTheFiles() {
        QFETCH(QStringList, source);
        QFETCH(QString, rules);
        const QStringList values = rules.split(' ');
        // Rows from FirstRandomField compare against field 1, the field random writes with no
        // --nth.
        const QString nth = source.first() == "--nth" ? source.last() : "1";
        const QString written = dir.filePath("rules-" + values.join('-') + ".tmb");
        // The expected report comes from a file that random writes with the same field and rules,
        // read back without --rules.
        QCOMPARE(Cli(QStringList{"random", "--nth", nth, "--rules"} + values +
                     QStringList{"-o", written})
                     .status,
                 0);
        // The rule values head the written file as "MIN MAX BORN" and a CRLF, even when MIN is
        // above MAX.
        QVERIFY(ReadAll(written).startsWith((rules + "\r\n").toLatin1()));
        // --max bounds each run, so a rule without an early repeat still ends.
        const QStringList options{"--max", "5000", "--json"};
        const Run given =
            Cli(QStringList{"analyse"} + source + QStringList{"--rules"} + values + options);
        const Run file = Cli(QStringList{"analyse", written} + options);
        QCOMPARE(given.status, 0);
        QCOMPARE(file.status, 0);
        QJsonObject a = QJsonDocument::fromJson(given.out).object();
        QJsonObject b = QJsonDocument::fromJson(file.out).object();
        // The given values are echoed as written; source differs by construction and is dropped
        // before the objects compare.
        QCOMPARE(a.value("rules").toString(), rules);
        a.remove("source");
        b.remove("source");
        QCOMPARE(a, b);
    }

    void badRuleValuesExitWithTwo_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        // Each value must lie in 1..6 in analyse and random alike. --rules and --rule exclude each
        // other, and too few values give an error that names --rules.
        QTest::newRow("analyse 7") << QStringList{"analyse", "--nth", "1", "--rules", "3", "3", "7"}
                                   << "invalid value for --rules: '7' (expected 1 to 6";
        QTest::newRow("analyse with --rule")
            << QStringList{"analyse", "--nth", "1", "--rules", "3", "3", "2", "--rule", "B2/S3H"}
            << "give either --rules MIN MAX BORN or --rule B.../S...H";
        QTest::newRow("analyse two values")
            << QStringList{"analyse", "--nth", "1", "--rules", "3", "3"} << "--rules";
        QTest::newRow("random 0") << QStringList{"random", "--rules", "0", "3", "2"}
                                  << "invalid value for --rules: '0' (expected 1 to 6";
    }

    void badRuleValuesExitWithTwo() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const Run run = Cli(arguments);
        // A bad command line exits with 2 and writes only to standard error.
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(message.toUtf8()), run.err.constData());
        QVERIFY(run.out.isEmpty());
    }

    void seriesRunsToTheEndOfTheCycle_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("last");
        // 74 is the transient of 70 plus one period of 4.
        QTest::newRow("cycle") << QStringList{} << 74;
        QTest::newRow("no repeat within G") << QStringList{"--max", "50"} << 50;
    }
    void seriesRunsToTheEndOfTheCycle() {
        QFETCH(QStringList, options);
        QFETCH(int, last);
        const QString csv = dir.filePath(QStringLiteral("series.csv"));
        const Run run = Cli(QStringList{"analyse", FirstRandomField(), "--series", csv} + options);
        QCOMPARE(run.status, 0);
        const auto keys = Lines(run.out);
        const QStringList lines = QString::fromUtf8(ReadAll(csv)).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.value(0), QStringLiteral("generation,live,born,died"));
        // A header line plus one row for each generation from 0 to last.
        QCOMPARE(lines.size(), last + 2);
        int live = -1;
        for (int n = 0; n <= last; ++n) {
            const QStringList row = lines[n + 1].split(',');
            QCOMPARE(row.size(), 4);
            QCOMPARE(row[0].toInt(), n);
            if (n == 0) {
                QCOMPARE(row[1], keys.value("population_start"));
                // Generation 0 has no births or deaths. Each later row must balance: live equals
                // the previous live plus born minus died.
                QCOMPARE(row[2].toInt() + row[3].toInt(), 0);
            } else {
                QCOMPARE(row[1].toInt(), live + row[2].toInt() - row[3].toInt());
            }
            live = row[1].toInt();
        }
        // At 74 the field is back at generation 70's state, with population 161. Under --max 50
        // the last row matches the reported population at that generation.
        QCOMPARE(QString::number(live),
                 last == 74 ? QStringLiteral("161") : keys.value("population_at_generation"));
    }

    void plotIsAPicture() {
        const QString png = dir.filePath(QStringLiteral("plot.png"));
        const Run run = Cli({"analyse", "--nth", "1", "--plot", png});
        QCOMPARE(run.status, 0);
        const QImage image(png);
        QVERIFY(!image.isNull());
        // At least 640 by 360 pixels.
        QVERIFY(image.width() >= 640 && image.height() >= 360);
        // A chart, not a blank sheet: the curve and the cycle mark add colours.
        QSet<QRgb> colours;
        // Every third pixel each way is sampled; more than 20 colours rules out a blank or
        // two-colour sheet.
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 3) colours.insert(image.pixel(x, y));
        QVERIFY(colours.size() > 20);
    }

    void stepSkipsWholeCycles_data() {
        QTest::addColumn<QString>("generations");
        QTest::addColumn<int>("same");  // plain steps that give the same field
        // g = 70 and p = 4: 10^18 lies 2 generations into a round of the cycle.
        QTest::newRow("10^18") << "1000000000000000000" << 72;
        // (10^18 - 1 - 70) mod 4 = 1, so 70 + 1 plain steps give the same field.
        QTest::newRow("10^18 - 1") << "999999999999999999" << 71;
        // 101 = 70 + 7 x 4 + 3; whole cycles are skipped past the repeat, yet 101 plain steps are
        // cheap enough to check directly.
        QTest::newRow("g + 7p + 3") << "101" << 101;
    }
    void stepSkipsWholeCycles() {
        QFETCH(QString, generations);
        QFETCH(int, same);
        const QString out = dir.filePath(QStringLiteral("far.tmb"));
        // The field written by step must equal the field after the given number of plain steps,
        // byte for byte.
        const Run run = Cli({"step", FirstRandomField(), "-n", generations, "-o", out});
        QCOMPARE(run.status, 0);
        QCOMPARE(ReadAll(out), Stepped(FirstRandomField(), same));
    }

    // A name is any bytes but "/" and NUL. The JSON report keeps them all
    // (bytes that are not UTF-8 as lone surrogates, Python's surrogateescape),
    // the plain report keeps one line per key.
    void namesOfAnyBytesKeepTheReportWhole_data() {
        // Octal and backslash escapes that the script passes to printf, so the file gets exactly
        // those bytes.
        QTest::addColumn<QByteArray>("name");  // as printf(1) spells it
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QByteArray>("plain");
        QTest::newRow("Latin-1") << QByteArray("caf\\351.tmb") << QByteArray("\"caf\\udce9.tmb\"")
                                 << QByteArray("caf\\xe9.tmb");
        QTest::newRow("line break")
            << QByteArray("two\\nlines.tmb") << QByteArray("\"two\\nlines.tmb\"")
            << QByteArray("two\\nlines.tmb");
        QTest::newRow("UTF-8 and a stray byte")
            << QByteArray("\\320\\277\\320\\276\\320\\273\\320\\265\\377\\t.tmb")
            << QByteArray("\"поле\\udcff\\t.tmb\"") << QByteArray("поле\\xff\\t.tmb");
        QTest::newRow("cut UTF-8 and a control character")
            << QByteArray("\\320\\001.tmb") << QByteArray("\"\\udcd0\\u0001.tmb\"")
            << QByteArray("\\xd0\\x01.tmb");
    }
    void namesOfAnyBytesKeepTheReportWhole() {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, json);
        QFETCH(QByteArray, plain);
        // A folder of the script's own: Qt cannot name such files to remove them.
        const QString script =
            QStringLiteral(
                "d=$(mktemp -d) && cd \"$d\" && n=$(printf '%1x') && n=${n%x} && cp \"$1\" \"$n\" "
                "&& "
                "\"$0\" analyse \"$n\" --max 10 --json && \"$0\" analyse --max 10 -- \"$n\"; "
                "s=$?; cd / && rm -r \"$d\"; exit $s")
                .arg(QString::fromLatin1(name));
        // bash receives $0 as the batch tool and $1 as pair.tmb. printf's output gets an x that is
        // then removed, since command substitution drops trailing newlines. The plain run puts the
        // name after --, so it is never read as an option. The analyses' status is kept over the
        // cleanup.
        const Run run = Execute(QStringLiteral("bash"),
                                {"-c", script, QStringLiteral(TAMBRIS_CLI), Pattern("pair.tmb")});
        QVERIFY2(run.status == 0, run.err.constData());
        // The JSON object ends at a line holding only }; without one, indexOf gives -1, end
        // becomes 2 and the check fails.
        const qsizetype end = run.out.indexOf("\n}\n") + 3;
        QVERIFY(end > 3);
        QVERIFY2(run.out.contains("\n  \"source\": " + json + ",\n"), run.out.constData());
        // Apart from the name, a JSON object as any parser reads it.
        QByteArray object = run.out.left(end);
        // The name's escapes, lone surrogates included, become an empty string, so the parser
        // reads the rest and rules can be checked.
        object.replace(json, "\"\"");
        QJsonParseError error{};
        QCOMPARE(QJsonDocument::fromJson(object, &error).object().value("rules").toString(),
                 QStringLiteral("3 3 2"));
        const QList<QByteArray> lines = run.out.mid(end).split('\n');
        // The plain report follows the JSON. Its first line keeps the name escaped, so a line
        // break in the name adds no line.
        QCOMPARE(lines.size(), 11);  // ten keys and the last line's end
        QCOMPARE(lines[0], "source: " + plain);
        QCOMPARE(lines[1], QByteArray("rules: 3 3 2"));
    }

    void errorsExitWithOne_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        // A missing input file, or a missing folder for the --series or --plot output, names the
        // path in the last line of standard error.
        QTest::newRow("missing file") << QStringList{"analyse", dir.filePath("none.tmb")}
                                      << dir.filePath("none.tmb") + ": File not found";
        QTest::newRow("series folder missing")
            << QStringList{"analyse", Pattern("pair.tmb"), "--series", dir.filePath("no/s.csv")}
            << dir.filePath("no/s.csv") + ": File not found";
        QTest::newRow("plot folder missing")
            << QStringList{"analyse", Pattern("pair.tmb"), "--plot", dir.filePath("no/p.png")}
            << dir.filePath("no/p.png") + ": File not found";
    }
    void errorsExitWithOne() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const Run run = Cli(arguments);
        // Exit 1 is a failure of input or output, apart from the bad command lines that exit 2;
        // standard output stays empty.
        QCOMPARE(run.status, 1);
        QVERIFY(run.out.isEmpty());
        QCOMPARE(QString::fromUtf8(run.err).split('\n', Qt::SkipEmptyParts).last(),
                 QStringLiteral("tambris-cli: ") + message);
    }

    void badCommandLinesExitWithTwo_data() {
        QTest::addColumn<QStringList>("arguments");
        const QString pair = Pattern("pair.tmb");
        // Each row is refused before any work. No source or both, a --max of 0 or not a number,
        // field 0, --series twice, both outputs to standard output as -, or a step count above
        // 10^18.
        QTest::newRow("neither file nor field") << QStringList{"analyse"};
        QTest::newRow("both file and field") << QStringList{"analyse", pair, "--nth", "1"};
        QTest::newRow("zero G") << QStringList{"analyse", pair, "--max", "0"};
        QTest::newRow("G not a number") << QStringList{"analyse", pair, "--max", "many"};
        QTest::newRow("zeroth field") << QStringList{"analyse", "--nth", "0"};
        QTest::newRow("series to two files")
            << QStringList{"analyse", pair, "--series", "a.csv", "--series", "b.csv"};
        QTest::newRow("table and plot both to standard output")
            << QStringList{"analyse", pair, "--series", "-", "--plot", "-"};
        QTest::newRow("step beyond 10^18")
            << QStringList{"step", pair, "-n", "1000000000000000001"};
    }
    void badCommandLinesExitWithTwo() {
        QFETCH(QStringList, arguments);
        const Run run = Cli(arguments);
        QCOMPARE(run.status, 2);
        QVERIFY(run.out.isEmpty());
        // Exit 2 prints the usage on standard error.
        QVERIFY(run.err.contains("Usage: tambris-cli"));
    }
};

// No GUI application is made; the private slots run in the order they are declared.
QTEST_GUILESS_MAIN(AnalyseTest)
#include "AnalyseTest.moc"
