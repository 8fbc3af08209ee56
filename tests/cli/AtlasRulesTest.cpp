// The atlas of any rules through the real batch tool: all 16384 against the
// engine's own analysis, on one thread, two, and in shards merged; lists of
// rules from the command line and from files; and the refusals.
#include <QCryptographicHash>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include "AtlasLayout.h"
#include "Life.h"

#include "CliRun.h"

using namespace clitest;

namespace {

// Passed as --max to every run and to AnalyseField alike, because the table depends on it and the
// tables are compared byte for byte.
constexpr int Max = 300;

// Rows after the header, split at commas with no quoting; empty lines are dropped, so the final
// line end adds no row.
QList<QStringList> Rows(const QByteArray& csv) {
    QList<QStringList> rows;
    const QStringList lines = QString::fromUtf8(csv).split('\n', Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < lines.size(); ++i) rows.append(lines[i].split(','));
    return rows;
}

// The field as the tables write it: four cells to a hex digit in storage order.
QString FieldHex(const life::TCellField& field) {
    // Cell i + k sets bit k of its digit, so the cells 1, 0, 1, 1 give 1 + 4 + 8 = 13, "d". A last
    // group of fewer than four cells leaves its high bits zero, and the hex has one digit for each
    // four bytes, rounded up.
    QString hex;
    for (std::size_t i = 0; i < field.bytes.size(); i += 4) {
        int digit = 0;
        for (std::size_t k = 0; k < 4 && i + k < field.bytes.size(); ++k)
            digit |= (field.bytes[i + k] ? 1 : 0) << k;
        hex += QLatin1Char("0123456789abcdef"[digit]);
    }
    return hex;
}

}  // namespace

// initTestCase writes the soup and makes the table of all rules on one thread once; the later
// tests compare every other run, whether on threads, in shards or from a list, against that table.
class AtlasRulesTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString soup;  // a small soup under the rules 2 3 2
    // The soup's cells, kept so the engine can be asked about them directly, without the tool.
    life::TCellField field;
    QByteArray all;  // its table of all rules on one thread

    QString Path(const char* name) { return dir.filePath(QString::fromLatin1(name)); }

  private slots:
    void initTestCase() {
        // A fixed seed gives the same soup on every run. A cell lives when the top two bits of the
        // next value are zero, about one cell in four of the 8 × 12 block.
        std::uint32_t seed = 11;
        for (int c = 26; c < 34; ++c)
            for (int r = 62; r < 74; ++r)
                if ((seed = seed * 1664525u + 1013904223u) >> 30 == 0) field(c, r) = 1;
        // FormatPattern writes the file under the rule globals, so they are set to 2 3 2 for the
        // call and put back to their defaults afterwards.
        life::ContinueLifeMin = 2, life::ContinueLifeMax = 3, life::BornCount = 2;
        soup = Path("soup.tmb");
        WriteAll(soup, QByteArray::fromStdString(life::FormatPattern(field)));
        life::ContinueLifeMin = life::DefaultContinueLifeMin;
        life::ContinueLifeMax = life::DefaultContinueLifeMax;
        life::BornCount = life::DefaultBornCount;
        const Run run = Cli({"atlas", soup, "--all", "--csv", Path("all.csv"), "--max",
                             QString::number(Max), "--threads", "1"});
        QCOMPARE(run.status, 0);
        all = ReadAll(Path("all.csv"));
    }

    // Every rule's row is the engine's analysis of the field under it.
    void everyRuleAgreesWithTheEngine() {
        const QList<QStringList> rows = Rows(all);
        QCOMPARE(rows.size(), 16384);
        QSet<QString> verdicts;
        int unsayable = 0;
        for (int i = 0; i < rows.size(); ++i) {
            const QStringList& row = rows[i];
            const life::RuleTable rule{std::uint8_t(i % 128), std::uint8_t(i / 128)};
            QCOMPARE(row[3], QString::fromStdString(life::FormatGollyRule(rule)));
            QCOMPARE(life::ParseGollyRule(row[3].toStdString()), rule);
            life::TCellField reached;
            // The same field, rule and Max, so the analysis must equal the table's columns 4 to 9.
            // reached receives the field at the generation where it stopped, which column 15 holds
            // as hex.
            const life::FieldAnalysis a = life::AnalyseField(field, rule, Max, &reached);
            const QStringList expected = {QString::fromStdString(life::VerdictName(a.verdict)),
                                          QString::number(a.generation),
                                          a.period ? QString::number(a.period) : QString(),
                                          QString::number(a.populationAtGeneration),
                                          QString::number(a.leastPopulation),
                                          QString::number(a.greatestPopulation)};
            QCOMPARE(row.mid(4, 6), expected);
            QCOMPARE(row[15], FieldHex(reached));
            // The three values where they can say the rule, else nothing.
            if (const auto values = life::RuleValuesOf(rule); !values) {
                QCOMPARE(row.mid(0, 3), QStringList({"", "", ""}));
                ++unsayable;
            } else {
                QCOMPARE(life::MakeRuleTable({row[0].toInt(), row[1].toInt(), row[2].toInt()}),
                         rule);
            }
            // The soup's own rules 2 3 2 are B2/S23H, so that row alone is flagged.
            QCOMPARE(row[10], QString(row[3] == "B2/S23H" ? "1" : "0"));
            // The last two columns are the row's index and the number of rules.
            QCOMPARE(row.mid(16), QStringList({QString::number(i), "16384"}));
            verdicts.insert(row[4]);
        }
        QCOMPARE(verdicts.size(), 4);
        // Most tables cannot be spelled as three values; this keeps that count from silently
        // dropping near zero.
        QVERIFY(unsayable > 10000);
    }

    // Two threads must give the same bytes as one. Three shards, given to the merge in the order
    // 2, 0, 1, must rebuild it too, so the merge orders the rows itself.
    void theTableDoesNotDependOnThreadsOrShards() {
        QCOMPARE(Cli({"atlas", soup, "--all", "--csv", Path("t2.csv"), "--max",
                      QString::number(Max), "--threads", "2"})
                     .status,
                 0);
        QCOMPARE(ReadAll(Path("t2.csv")), all);
        QStringList shards;
        for (int i = 0; i < 3; ++i) {
            // Path takes only a C string, so names built with arg go through dir.filePath.
            shards << dir.filePath(QStringLiteral("all%1.csv").arg(i));
            QCOMPARE(Cli({"atlas", soup, "--all", "--shard", QStringLiteral("%1/3").arg(i), "--csv",
                          shards.last(), "--max", QString::number(Max)})
                         .status,
                     0);
        }
        const Run merged = Cli(QStringList{"atlas", "--merge", shards[2], shards[0], shards[1],
                                           "--csv", Path("merged.csv")});
        QCOMPARE(merged.status, 0);
        QCOMPARE(ReadAll(Path("merged.csv")), all);
        // Part of them, or a sheet of them all, is refused.
        const Run part = Cli({"atlas", "--merge", shards[0], shards[1], "--csv", Path("x.csv")});
        QCOMPARE(part.status, 1);
        QVERIFY2(part.err.contains("of the 16384 rules"), part.err.constData());
        const Run sheet =
            Cli(QStringList{"atlas", "--merge"} + shards + QStringList{"-o", Path("x.png")});
        QCOMPARE(sheet.status, 2);
        QVERIFY2(sheet.err.contains("at most 300 tiles"), sheet.err.constData());
        QVERIFY(!QFile::exists(Path("x.csv")) && !QFile::exists(Path("x.png")));
    }

    // A list gives the rows of those rules, in its order, as --all has them;
    // --rule says which tile is the field's own.
    void aListRunsItsRulesInItsOrder_data() {
        // A list with a line end is written to rules.txt and passed by path; one without is passed
        // on the command line as it stands.
        QTest::addColumn<QString>("list");  // a file's text when it holds a line end
        QTest::addColumn<QString>("own");   // --rule, or empty for the file's 2 3 2
        QTest::addColumn<QStringList>("rules");
        QTest::addColumn<int>("framed");  // the own tile, or -1
        // Lower case, missing B and S, spaces, and the bare form "23/3H", which reads as survival
        // before the slash and birth after it, all come out in the canonical spelling. B2/S23H is
        // absent, so no tile is framed.
        QTest::newRow("on the command line, any spelling")
            << "B24/S135H, b2s34h ,23/3H"
            << "" << QStringList{"B24/S135H", "B2/S34H", "B3/S23H"} << -1;
        // Comment and blank lines are skipped and a CRLF line end is accepted. B/S2H has no birth
        // count at all. The soup's own B2/S23H comes first, so tile 0 is framed.
        QTest::newRow("a file with a comment and a blank line")
            << "# some rules\nB2/S23H\n\nB0/S2H\r\nB/S2H\n"
            << "" << QStringList{"B2/S23H", "B0/S2H", "B/S2H"} << 0;
        // --rule makes B24/S135H the own rules: its tile, the second, is framed, B2/S23H's is not,
        // and column 14 carries the --rule text.
        QTest::newRow("the own rules from --rule")
            << "B2/S23H,B24/S135H"
            << "B24/S135H" << QStringList{"B2/S23H", "B24/S135H"} << 1;
    }
    // A list's row must equal the --all row of the same rule in every column except 10 (own flag),
    // 14 (start rules) and 16 to 17 (index and count), which are checked on their own.
    void aListRunsItsRulesInItsOrder() {
        QFETCH(QString, list);
        QFETCH(QString, own);
        QFETCH(QStringList, rules);
        QFETCH(int, framed);
        QString given = list;
        if (list.contains('\n')) {
            given = Path("rules.txt");
            WriteAll(given, list.toUtf8());
        }
        QStringList arguments = {
            "atlas",          soup, "--rules",        given,   "--csv",
            Path("list.csv"), "-o", Path("list.png"), "--max", QString::number(Max)};
        if (!own.isEmpty()) arguments << "--rule" << own;
        const Run run = Cli(arguments);
        QCOMPARE(run.status, 0);
        const QList<QStringList> rows = Rows(ReadAll(Path("list.csv")));
        QCOMPARE(rows.size(), rules.size());
        const QList<QStringList> everyRule = Rows(all);
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i][3], rules[i]);
            const life::RuleTable rule = life::ParseGollyRule(rules[i].toStdString());
            // The row of --all, but for the own rules and where it stands.
            const QStringList& same = everyRule[rule.born * 128 + rule.survive];
            QCOMPARE(rows[i].mid(0, 10), same.mid(0, 10));
            QCOMPARE(rows[i].mid(11, 3), same.mid(11, 3));
            QCOMPARE(rows[i][14], own.isEmpty() ? QString("2 3 2") : own);
            QCOMPARE(rows[i][10], QString(i == framed ? "1" : "0"));
            QCOMPARE(rows[i].mid(16),
                     QStringList({QString::number(i), QString::number(rules.size())}));
        }
        const QImage sheet(Path("list.png"));
        QCOMPARE(sheet.size(),
                 QSize(cli::atlas::SheetWidth(), cli::atlas::SheetHeight(int(rules.size()))));
        for (int i = 0; i < rows.size(); ++i) {
            const cli::atlas::Rect r = cli::atlas::TileRect(i);
            // The frame is drawn just outside the tile: the pixel 3 to the left of the tile and 3
            // above it has the frame's red only on the framed tile.
            QCOMPARE(sheet.pixel(r.x - 3, r.y - 3) == qRgb(0xD0, 0x10, 0x10), i == framed);
        }
    }

    // The shards of a list merge into the sheet and the table of one run.
    void theShardsOfAListMerge() {
        // Five rules in two shards, plus a shard 5 of 6 that holds none of them. The merge, given
        // the empty one first and the others out of order, must write the same table and sheet as
        // one run.
        const QString list = "B2/S23H,B24/S135H,B3/S12H,B2/S3H,B0/S2H";
        QCOMPARE(Cli({"atlas", soup, "--rules", list, "--csv", Path("one.csv"), "-o",
                      Path("one.png"), "--max", QString::number(Max)})
                     .status,
                 0);
        QStringList shards;
        for (int i = 0; i < 2; ++i) {
            shards << dir.filePath(QStringLiteral("list%1.csv").arg(i));
            QCOMPARE(Cli({"atlas", soup, "--rules", list, "--shard", QStringLiteral("%1/2").arg(i),
                          "--csv", shards.last(), "--max", QString::number(Max)})
                         .status,
                     0);
        }
        // A shard may hold no rule at all, and come first.
        QCOMPARE(Cli({"atlas", soup, "--rules", list, "--shard", "5/6", "--csv", Path("none.csv"),
                      "--max", QString::number(Max)})
                     .status,
                 0);
        // Even with no rows the table has its header, which the merge reads.
        QCOMPARE(Rows(ReadAll(Path("none.csv"))).size(), 0);
        QCOMPARE(Cli(QStringList{"atlas", "--merge", Path("none.csv"), shards[1], shards[0], "-o",
                                 Path("m.png"), "--csv", Path("m.csv")})
                     .status,
                 0);
        QCOMPARE(ReadAll(Path("m.csv")), ReadAll(Path("one.csv")));
        // QImage comparison is of decoded pixels, not of the PNG bytes.
        QCOMPARE(QImage(Path("m.png")), QImage(Path("one.png")));
        // A shard of the dialog's rules is no part of it.
        QCOMPARE(Cli({"atlas", soup, "--shard", "1/2", "--csv", Path("dialog.csv"), "--max",
                      QString::number(Max)})
                     .status,
                 0);
        const Run mixed =
            Cli({"atlas", "--merge", shards[0], Path("dialog.csv"), "--csv", Path("x.csv")});
        QCOMPARE(mixed.status, 1);
        QVERIFY2(mixed.err.contains("dialog.csv: a table of the dialog's rules"),
                 mixed.err.constData());
    }

    void badRulesGiveClearErrors_data() {
        QTest::addColumn<QStringList>("arguments");
        // "many" stands for a file of 301 rules written by the test itself; any other text is
        // written to bad.txt as it stands.
        QTest::addColumn<QString>("file");  // written to bad.txt first, when given
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QString out = Path("x.png"), csv = Path("x.csv"), bad = Path("bad.txt");
        QTest::newRow("a count above six in a file")
            << QStringList{"atlas", "--nth", "1", "--rules", bad, "--csv", csv}
            << "B2/S34H\n\nB27/S3H\n"
            << 1 << bad + ": line 3: rule \"B27/S3H\": birth on 7";
        // Duplicates are found after the spelling is made canonical: b2s34h is B2/S34H. The
        // message gives both places by file and line.
        QTest::newRow("a rule twice in a file")
            << QStringList{"atlas", "--nth", "1", "--rules", bad, "--csv", csv}
            << "B2/S34H\nb2s34h\n"
            << 1
            << bad + ": line 2: the rule B2/S34H is given twice (first as " + bad + ": line 1)";
        QTest::newRow("a file of no rules")
            << QStringList{"atlas", "--nth", "1", "--rules", bad, "--csv", csv} << "# none\n"
            << 1 << bad + ": no rules in the file";
        // In a list the first place is quoted as it was spelled; 34/2H is B2/S34H again.
        QTest::newRow("a rule twice in a list")
            << QStringList{"atlas", "--nth", "1", "--rules", "B24/S135H,b2/s34h, 34/2H",
                           "--csv", csv}
            << "" << 1 << "the rule B2/S34H is given twice (first as \"b2/s34h\")";
        QTest::newRow("no H in a list")
            << QStringList{"atlas", "--nth", "1", "--rules", "B2/S34H,B3/S23", "--csv", csv} << ""
            << 1 << "rule \"B3/S23\": not a hexagonal rule";
        // A name that is neither an existing file nor a rule is reported both ways.
        QTest::newRow("neither file nor list")
            << QStringList{"atlas", "--nth", "1", "--rules", Path("none.txt"), "--csv", csv} << ""
            << 1 << "\": no such file, and not a rule: rule \"";
        QTest::newRow("all with a sheet") << QStringList{"atlas", "--nth", "1", "--all", "-o", out}
                                          << "" << 2 << "--all writes only the table";
        QTest::newRow("all and a list")
            << QStringList{"atlas", "--nth", "1", "--all", "--rules", "B2/S3H", "--csv", csv} << ""
            << 2 << "not both";
        // Options that cannot go together give status 2. Here i runs from 0 to 300, 301 rules, one
        // more than a sheet takes.
        QTest::newRow("a sheet of too many rules")
            << QStringList{"atlas", "--nth", "1", "--rules", bad, "-o", out} << "many" << 2
            << "a sheet takes at most 300 tiles, not 301";
        QTest::newRow("a bad own rule")
            << QStringList{"atlas", "--nth", "1", "--rule", "B2/S3", "--csv", csv} << "" << 2
            << "invalid value for --rule: rule \"B2/S3\"";
        QTest::newRow("rules with a merge")
            << QStringList{"atlas", "--merge", Path("all.csv"), "--rules", "B2/S3H", "--csv", csv}
            << "" << 2 << "--rules does not go with --merge";
    }
    // Every refusal prints nothing on standard output and writes neither output file, whatever
    // stage it fails at.
    void badRulesGiveClearErrors() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, file);
        QFETCH(int, status);
        QFETCH(QString, message);
        if (file == "many") {
            QByteArray text;
            for (int i = 0; i <= 300; ++i)
                text += QByteArray::fromStdString(life::FormatGollyRule(
                            life::RuleTable{std::uint8_t(i % 128), std::uint8_t(i / 128)})) +
                        '\n';
            WriteAll(Path("bad.txt"), text);
        } else if (!file.isEmpty()) {
            WriteAll(Path("bad.txt"), file.toUtf8());
        }
        const Run run = Cli(arguments);
        QCOMPARE(run.status, status);
        QVERIFY(run.out.isEmpty());
        QVERIFY2(run.err.contains(message.toUtf8()), run.err.constData());
        QVERIFY(!QFile::exists(Path("x.png")) && !QFile::exists(Path("x.csv")));
    }
};

QTEST_GUILESS_MAIN(AtlasRulesTest)
#include "AtlasRulesTest.moc"
