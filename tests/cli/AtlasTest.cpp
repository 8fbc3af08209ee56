// The rule atlas through the real batch tool: its table against `analyse`,
// its sheet against `render`, and the same result on any number of threads
// or shards.
#include <QCryptographicHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <functional>

#include "AtlasLayout.h"
#include "Life.h"

#include "CliRun.h"

using namespace clitest;

namespace {

// A pattern file of `field` under the given rules.
QByteArray PatternText(const life::TCellField& field, int min, int max, int born) {
    // The caller's rule globals are saved and restored, not reset to the defaults, so a caller's
    // own settings survive the call.
    const life::RuleValues saved = life::CurrentRules();
    life::ContinueLifeMin = min, life::ContinueLifeMax = max, life::BornCount = born;
    const std::string text = life::FormatPattern(field);
    life::ContinueLifeMin = saved.continueLifeMin;
    life::ContinueLifeMax = saved.continueLifeMax;
    life::BornCount = saved.bornCount;
    return QByteArray::fromStdString(text);
}

// The table's rows without the header, split into fields (none is quoted here).
QList<QStringList> Rows(const QByteArray& csv) {
    QList<QStringList> rows;
    const QStringList lines = QString::fromUtf8(csv).split('\n', Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < lines.size(); ++i) rows.append(lines[i].split(','));
    return rows;
}

// Also the G every table here records; the merge refusals expect the message "G = 3000".
constexpr int Max = 3000;

// The table with `edit` applied to the fields of each row (header kept).
QByteArray Edited(const QByteArray& csv, const std::function<void(QStringList&)>& edit) {
    QStringList lines = QString::fromUtf8(csv).split('\n', Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QStringList row = lines[i].split(',');
        edit(row);
        lines[i] = row.join(',');
    }
    return lines.join('\n').toUtf8() + '\n';
}

}  // namespace

// initTestCase makes the reference table and sheet on one thread and the three shard tables once.
// Later tests compare against them, and the bad-input rows name shard0.csv and one.csv directly.
class AtlasTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString soup;  // a small soup under the rules 2 3 2
    life::TCellField field;
    QByteArray csv, png;  // the atlas of the soup on one thread
    QStringList shards;   // its tables in three shards

    QString Path(const char* name) { return dir.filePath(QString::fromLatin1(name)); }

  private slots:
    void initTestCase() {
        // A 12 × 20 block, about one cell in four alive, the same on every run through the fixed
        // seed.
        std::uint32_t seed = 7;
        for (int c = 24; c < 36; ++c)
            for (int r = 60; r < 80; ++r)
                if ((seed = seed * 1664525u + 1013904223u) >> 30 == 0) field(c, r) = 1;
        soup = Path("soup.tmb");
        WriteAll(soup, PatternText(field, 2, 3, 2));
        const Run run = Cli({"atlas", soup, "-o", Path("one.png"), "--csv", Path("one.csv"),
                             "--max", QString::number(Max), "--threads", "1"});
        QCOMPARE(run.status, 0);
        csv = ReadAll(Path("one.csv"));
        png = ReadAll(Path("one.png"));
        // 132 rules, so the three shards the merge rows count on hold 44 each.
        QCOMPARE(Rows(csv).size(), 132);
        for (int i = 0; i < 3; ++i) {
            shards << dir.filePath(QStringLiteral("shard%1.csv").arg(i));
            QCOMPARE(Cli({"atlas", soup, "--shard", QStringLiteral("%1/3").arg(i), "--csv",
                          shards.last(), "--max", QString::number(Max)})
                         .status,
                     0);
        }
    }

    // The table alone needs no sheet: nothing is drawn.
    void aTableAloneIsWrittenWithoutASheet() {
        // Without -o the table is the same bytes as the one written together with a sheet.
        const Run run =
            Cli({"atlas", soup, "--csv", Path("alone.csv"), "--max", QString::number(Max)});
        QCOMPARE(run.status, 0);
        QCOMPARE(ReadAll(Path("alone.csv")), csv);
    }

    // Every row is checked against a separate `analyse` run of the field under that row's three
    // values, so the atlas and `analyse` must agree column by column.
    void everyRuleAgreesWithAnalyse() {
        const QList<QStringList> rows = Rows(csv);
        QSet<QString> verdicts;
        for (const QStringList& row : rows) {
            const QString rule = QStringLiteral("rules %1 %2 %3").arg(row[0], row[1], row[2]);
            const QString file = Path("rule.tmb");
            WriteAll(file, PatternText(field, row[0].toInt(), row[1].toInt(), row[2].toInt()));
            const Run run = Cli({"analyse", file, "--max", QString::number(Max)});
            QCOMPARE(run.status, 0);
            QMap<QString, QString> keys;
            // The key is what precedes the first ": " and the value is all that follows it, so
            // values containing ": " stay whole.
            for (const QString& line : QString::fromUtf8(run.out).split('\n', Qt::SkipEmptyParts))
                keys.insert(line.section(QStringLiteral(": "), 0, 0),
                            line.section(QStringLiteral(": "), 1));
            const QStringList expected = {keys["verdict"],
                                          keys["generation"],
                                          keys["period"] == "none" ? QString() : keys["period"],
                                          keys["population_at_generation"],
                                          keys["population_least"],
                                          keys["population_greatest"]};
            QCOMPARE(row.mid(4, 6), expected);
            QCOMPARE(row[10], QString(rule == "rules 2 3 2" ? "1" : "0"));
            verdicts.insert(row[4]);
        }
        // The soup shows every kind of verdict under some rule.
        QCOMPARE(verdicts.size(), 4);
        QCOMPARE(rows[0].mid(0, 4), QStringList({"1", "1", "1", "B1/S1H"}));
        // Row 36 is the first with 2 as its first value, so the 36 before it all start with 1. A
        // first value above the second leaves survival empty: B1/SH.
        QCOMPARE(rows[36].mid(0, 4), QStringList({"2", "1", "1", "B1/SH"}));
        QCOMPARE(rows[131].mid(0, 4), QStringList({"6", "6", "6", "B6/S6H"}));
    }

    void theResultDoesNotDependOnThreadsOrShards() {
        for (const char* threads : {"2", "4"}) {
            const Run run = Cli({"atlas", soup, "-o", Path("t.png"), "--csv", Path("t.csv"),
                                 "--max", QString::number(Max), "--threads", threads});
            QCOMPARE(run.status, 0);
            QCOMPARE(ReadAll(Path("t.csv")), csv);
            QCOMPARE(ReadAll(Path("t.png")), png);
        }
        QList<QStringList> rows;
        for (const QString& table : shards) rows += Rows(ReadAll(table));
        // Sorting the shards' rows by the three values as numbers rebuilds the one-thread table,
        // so the shards share no row and miss none.
        std::sort(rows.begin(), rows.end(), [](const QStringList& a, const QStringList& b) {
            return std::make_tuple(a[0].toInt(), a[1].toInt(), a[2].toInt()) <
                   std::make_tuple(b[0].toInt(), b[1].toInt(), b[2].toInt());
        });
        QCOMPARE(rows, Rows(csv));
        // The merged sheet is the same bytes whether the shards come in order or not.
        for (const QStringList& order : {shards, QStringList{shards[2], shards[0], shards[1]}}) {
            const Run run =
                Cli(QStringList{"atlas", "--merge"} + order + QStringList{"-o", Path("m.png")});
            QCOMPARE(run.status, 0);
            QCOMPARE(ReadAll(Path("m.png")), png);
        }
    }

    // The merge draws from the tables: a table that says g = G = 10^18 for the
    // rules that do not repeat is drawn at once, never stepped that far.
    void aMergeDrawsWithoutStepping() {
        QStringList tables;
        for (int i = 0; i < 3; ++i) {
            tables << dir.filePath(QStringLiteral("far%1.csv").arg(i));
            WriteAll(tables.last(), Edited(ReadAll(shards[i]), [](QStringList& row) {
                         row[12] = QStringLiteral("1000000000000000000");
                         if (row[4] == QStringLiteral("no repeat")) row[5] = row[12];
                     }));
        }
        // Proves the edit reached at least one no-repeat row; without one the test would show
        // nothing.
        QVERIFY(ReadAll(tables[0]).contains(",no repeat,1000000000000000000,"));
        const Run run = Execute(QStringLiteral(TAMBRIS_CLI),
                                QStringList{"atlas", "--merge"} + tables +
                                    QStringList{"-o", Path("far.png")},
                                {}, 60000);
        // A run that does not end within the time given counts as Hung.
        QVERIFY2(run.status != Hung, "the merge stepped the rules again");
        QCOMPARE(run.status, 0);
        QVERIFY(!QImage::fromData(ReadAll(Path("far.png"))).isNull());
    }

    // One field, whatever its name was spelled like; not another field's rules.
    void tablesMergeByTheirFieldNotItsName() {
        // "/./" names the same file in another spelling; its shard must still merge into the
        // reference sheet, so tables are matched by their field, not by the path string.
        const QString spelled = dir.path() + QStringLiteral("/./soup.tmb");
        const QString table = Path("spelled.csv");
        QCOMPARE(Cli({"atlas", spelled, "--shard", "1/3", "--csv", table, "--max",
                      QString::number(Max)})
                     .status,
                 0);
        Run run = Cli({"atlas", "--merge", shards[0], table, shards[2], "-o", Path("s.png")});
        QCOMPARE(run.status, 0);
        QCOMPARE(ReadAll(Path("s.png")), png);

        const QString otherRules = Path("soup-332.tmb");
        WriteAll(otherRules, PatternText(field, 3, 3, 2));
        QCOMPARE(Cli({"atlas", otherRules, "--shard", "1/3", "--csv", table, "--max",
                      QString::number(Max)})
                     .status,
                 0);
        run = Cli({"atlas", "--merge", shards[0], table, shards[2], "-o", Path("x.png")});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(": line 2: a table of another field or other rules than"),
                 run.err.constData());
        QVERIFY(!QFile::exists(Path("x.png")));
    }

    // Every row is checked, and one that does not fit is named by file and line.
    void aMergeRefusesRowsThatDoNotFit_data() {
        QTest::addColumn<int>("row");        // 0 is the first after the header
        QTest::addColumn<QString>("edits");  // "column=value;...", or empty for the older table
        QTest::addColumn<QString>("message");
        // G is 3000, so a g of 10^18 cannot be true.
        QTest::newRow("g beyond G") << 3 << "5=1000000000000000000" << "is beyond G = 3000";
        QTest::newRow("a verdict that does not go with p")
            << 0 << "4=no repeat;6=1" << "'no repeat' does not go with";
        QTest::newRow("a population that is not the field's")
            << 1 << "7=9999" << "the field at g has";
        // Every digit f sets all four of its cells, so the count of live cells cannot match the
        // row's population.
        QTest::newRow("a field at g of other cells")
            << 2 << "15=" + QString(2025, 'f') << "live cells, not";
        // Every row of one table must carry the same start rules.
        QTest::newRow("other start rules in one row")
            << 4 << "14=3 3 2" << "a table of another field or other rules than";
        QTest::newRow("own rules that are not the start rules")
            << 0 << "10=1" << "own_rules does not go with the start rules 2 3 2";
        QTest::newRow("a table of an older tool") << 0 << "" << "run its shard again";
    }
    // Shard 1 is replaced by an edited copy and merged with the unchanged shards 0 and 2, so the
    // only fault is the edited one.
    void aMergeRefusesRowsThatDoNotFit() {
        QFETCH(int, row);
        QFETCH(QString, edits);
        QFETCH(QString, message);
        QByteArray table;
        if (edits.isEmpty()) {  // the 14 columns of before
            QStringList lines = QString::fromUtf8(ReadAll(shards[1])).split('\n');
            // Fields 0 through 13, the first 14 of each line, header included; that refusal names
            // the file without a line.
            for (QString& line : lines) line = line.section(',', 0, 13);
            table = lines.join('\n').toUtf8();
        } else {
            int index = 0;
            table = Edited(ReadAll(shards[1]), [&](QStringList& fields) {
                if (index++ != row) return;
                for (const QString& edit : edits.split(';'))
                    fields[edit.section('=', 0, 0).toInt()] = edit.section('=', 1);
            });
        }
        const QString edited = Path("edited.csv");
        WriteAll(edited, table);
        const Run run = Cli({"atlas", "--merge", shards[0], edited, shards[2], "-o", Path("x.png")});
        QCOMPARE(run.status, 1);
        const QString where = edits.isEmpty()
                                  ? edited + QStringLiteral(": ")
                                  : edited + QStringLiteral(": line %1: ").arg(row + 2);
        QVERIFY2(run.err.contains(where.toUtf8()), run.err.constData());
        QVERIFY2(run.err.contains(message.toUtf8()), run.err.constData());
        QVERIFY(!QFile::exists(Path("x.png")));
    }

    // One tile of a rule that dies out and one of a rule that cycles are rebuilt: the field is
    // stepped to g, rendered, and scaled smoothly to the tile's size regardless of aspect.
    void tilesAreTheWindowsPicturesScaled() {
        const QImage sheet = QImage::fromData(png).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(sheet.size(), QSize(cli::atlas::SheetWidth(), cli::atlas::SheetHeight(132)));
        QVERIFY(sheet.width() <= 4096);
        const QList<QStringList> rows = Rows(csv);
        bool checkedEmpty = false, checkedLive = false;
        for (int i = 0; i < rows.size(); ++i) {
            const QStringList& row = rows[i];
            const bool dies = row[4] == "dies out";
            // A dying rule is taken only while none has been checked; otherwise only the first
            // "cycles" row is taken.
            if ((dies && checkedEmpty) || (!dies && (checkedLive || row[4] != "cycles"))) continue;
            // The field at g, drawn by `render` and scaled as the sheet says.
            const QString file = Path("tile.tmb");
            WriteAll(file, PatternText(field, row[0].toInt(), row[1].toInt(), row[2].toInt()));
            // step writes back over the file it read, so the render shows generation g.
            QCOMPARE(Cli({"step", file, "-n", row[5], "-o", file}).status, 0);
            QCOMPARE(Cli({"render", file, "-o", Path("tile.png")}).status, 0);
            const QImage expected = QImage(Path("tile.png"))
                                        .scaled(cli::atlas::TileWidth, cli::atlas::TileHeight,
                                                Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                        .convertToFormat(QImage::Format_RGB32);
            const cli::atlas::Rect r = cli::atlas::TileRect(i);
            QCOMPARE(sheet.copy(r.x, r.y, r.width, r.height), expected);
            if (dies) {
                // An empty grid: the tile of the empty field.
                life::TCellField none;
                // An empty field looks the same under any rules; 3 3 2 is only what the file
                // needs.
                WriteAll(file, PatternText(none, 3, 3, 2));
                QCOMPARE(Cli({"render", file, "-o", Path("none.png")}).status, 0);
                QCOMPARE(
                    QImage(Path("none.png"))
                        .scaled(r.width, r.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        .convertToFormat(QImage::Format_RGB32),
                    expected);
            }
            (dies ? checkedEmpty : checkedLive) = true;
        }
        QVERIFY(checkedEmpty && checkedLive);

        // Only the tile of the file's own rules (2 3 2) is framed.
        const auto framed = [&](int i) {
            const cli::atlas::Rect r = cli::atlas::TileRect(i);
            return sheet.pixel(r.x - 3, r.y - 3) == qRgb(0xD0, 0x10, 0x10);
        };
        // Only rows whose three values are 2 3 2 have the frame colour 3 pixels above and to the
        // left of the tile.
        for (int i = 0; i < 132; ++i)
            QCOMPARE(framed(i), rows[i].mid(0, 3) == QStringList({"2", "3", "2"}));
    }

    // The sheet of the first random field, pixel for pixel as the atlas drew
    // it before it wrote its PNG in bands: the SHA-256 of its RGB rows then
    // (the labels make it depend on the system's fonts too). Qt and Pillow
    // read the same pixels. The table is the one of before as well.
    void theFirstFieldsSheetKeepsItsPixels() {
        const QString sheet = Path("first.png");
        QCOMPARE(Cli({"atlas", "--nth", "1", "-o", sheet, "--csv", Path("first.csv")}).status, 0);
        // Its table too, byte for byte.
        QCOMPARE(QCryptographicHash::hash(ReadAll(Path("first.csv")), QCryptographicHash::Sha256)
                     .toHex(),
                 QByteArray("94caec7c23bdfe78603319cb01fc1799bdc53a27d9d5858a50478310bce84919"));
        const QByteArray expected =
            "58a49f652ad1cd24d9141c8d0ff5e3069bba22e75b12786c9b805d99a909779f";
        const QImage image = QImage(sheet).convertToFormat(QImage::Format_RGB888);
        QCryptographicHash rows(QCryptographicHash::Sha256);
        // Only width × 3 bytes per row are hashed; QImage pads each scanline to four bytes, and
        // Pillow's tobytes has no padding, so both hash the same packed rows.
        for (int y = 0; y < image.height(); ++y)
            rows.addData(QByteArrayView(image.constScanLine(y), qsizetype(image.width()) * 3));
        QCOMPARE(rows.result().toHex(), expected);
        const Run pillow = Execute(QStringLiteral("/usr/bin/python3"),
                                   {"-c",
                                    "import hashlib, sys\n"
                                    "from PIL import Image\n"
                                    "im = Image.open(sys.argv[1]).convert('RGB')\n"
                                    "print(hashlib.sha256(im.tobytes()).hexdigest())",
                                    sheet});
        QCOMPARE(pillow.status, 0);
        QCOMPARE(pillow.out.trimmed(), expected);
    }

    void badInputGivesClearErrors_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QString out = Path("x.png");
        QTest::newRow("no output") << QStringList{"atlas", "--nth", "1"} << 2 << "needs -o";
        // Shard indexes count from 0, so 3 of 3 is out of range.
        QTest::newRow("shard index too large")
            << QStringList{"atlas", "--nth", "1", "--shard", "3/3", "--csv", Path("s.csv")} << 2
            << "--shard";
        QTest::newRow("shard not a fraction")
            << QStringList{"atlas", "--nth", "1", "--shard", "1", "--csv", Path("s.csv")} << 2
            << "--shard";
        QTest::newRow("shard of none")
            << QStringList{"atlas", "--nth", "1", "--shard", "0/0", "--csv", Path("s.csv")} << 2
            << "--shard";
        QTest::newRow("shard without table")
            << QStringList{"atlas", "--nth", "1", "--shard", "0/2"} << 2 << "--csv";
        QTest::newRow("merge of nothing")
            << QStringList{"atlas", "--merge", "-o", out} << 2 << "--merge";
        // A folder that does not exist is a failed write, status 1, not an option fault.
        QTest::newRow("output folder missing")
            << QStringList{"atlas", Path("soup.tmb"), "-o", Path("no/x.png"), "--max", "10"} << 1
            << "File not found";
        QTest::newRow("missing field file")
            << QStringList{"atlas", Path("none.tmb"), "-o", out} << 1 << "File not found";
        QTest::newRow("merge of a pattern file")
            << QStringList{"atlas", "--merge", Path("soup.tmb"), "-o", out} << 1
            << "not an atlas table";
        // Each shard holds 44 of the 132 rules, so two of them hold 88.
        QTest::newRow("merge of part of the rules")
            << QStringList{"atlas", "--merge", Path("shard0.csv"), Path("shard1.csv"), "-o", out}
            << 1 << "the tables hold 88 of the 132 rules";
        // one.csv already holds every rule, so each rule in shard1.csv appears twice.
        QTest::newRow("merge of a rule twice")
            << QStringList{"atlas", "--merge", Path("one.csv"), Path("shard1.csv"), "-o", out} << 1
            << "twice";
        QTest::newRow("merge of different fields") << QStringList{"atlas",
                                                                  "--merge",
                                                                  Path("shard0.csv"),
                                                                  Path("shard1.csv"),
                                                                  Path("other.csv"),
                                                                  "-o",
                                                                  out}
                                                   << 1 << "another field";
        QTest::newRow("merge of different G") << QStringList{"atlas",
                                                             "--merge",
                                                             Path("shard0.csv"),
                                                             Path("shard1.csv"),
                                                             Path("otherG.csv"),
                                                             "-o",
                                                             out}
                                              << 1 << "G = 10";
    }
    void badInputGivesClearErrors() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, message);
        // other.csv, another field's shard, and otherG.csv, the soup analysed with --max 10, are
        // made once, on the first row to run; the later rows reuse them.
        if (!QFile::exists(Path("other.csv"))) {
            QCOMPARE(Cli({"atlas", "--nth", "2", "--shard", "2/3", "--csv", Path("other.csv"),
                          "--max", QString::number(Max)})
                         .status,
                     0);
            QCOMPARE(
                Cli({"atlas", soup, "--shard", "2/3", "--csv", Path("otherG.csv"), "--max", "10"})
                    .status,
                0);
        }
        const Run run = Cli(arguments);
        QCOMPARE(run.status, status);
        QVERIFY(run.out.isEmpty());
        QVERIFY2(run.err.contains(message.toUtf8()), run.err.constData());
        QVERIFY(!QFile::exists(Path("x.png")));
    }
};

QTEST_GUILESS_MAIN(AtlasTest)
#include "AtlasTest.moc"
