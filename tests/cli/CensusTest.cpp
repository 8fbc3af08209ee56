// The census through the real batch tool: the same table on any number of
// threads or shards merged in any order, merges that refuse what does not
// fit, saved objects that analyse confirms, and `--nth` fields as before.
#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include "CensusTables.h"
#include "CliRun.h"

using namespace clitest;

namespace {

// Passed as text to every census of the shared fixture; the header check at initTestCase and the
// JSON total of 300 both depend on this value.
constexpr const char* Soups = "300";

// The `#` lines and the column names above the objects.
constexpr int HeaderLines = 16;

// Drops empty parts, so a trailing line end adds no line; the row counts compared against
// HeaderLines rely on that.
QStringList Lines(const QByteArray& text) {
    return QString::fromUtf8(text).split('\n', Qt::SkipEmptyParts);
}

}  // namespace

// Qt runs initTestCase before the other private slots, so csv and shards are filled before any
// test reads them. All files go into one QTemporaryDir that is removed when the object is
// destroyed.
class CensusTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QByteArray csv;      // the census of the soups 5.. on one thread
    // Kept in shard order, so shards[i] was written with --shard i/3 and later tests can pick a
    // shard by index.
    QStringList shards;  // the same in three shards

    // Tests reuse names such as m.csv and t.csv, so each one reads a file back right after the
    // command that writes it.
    QString Path(const QString& name) { return dir.filePath(name); }

  private slots:
    // Builds the reference table once on one thread, then three shards of the same 300 soups with
    // no --threads flag; every merge test compares against or reuses these files.
    void initTestCase() {
        const Run run = Cli(
            {"census", "--nth", "5", "--soups", Soups, "--threads", "1", "--csv", Path("one.csv")});
        QCOMPARE(run.status, 0);
        csv = ReadAll(Path("one.csv"));
        // Only a sanity check that rows below the header were written; the exact row count is
        // checked in jsonHoldsTheTotalsAndTheObjects.
        QVERIFY(Lines(csv).size() > 12);
        // With no rule flags the census runs the default rules, printed both as the three values
        // and in Golly's form.
        QVERIFY(run.out.startsWith(
            "rules: 3 3 2\nrule: B2/S3H\nmax_generations: 100000\nsoups: 300\n"));
        // Writes shards 0/3, 1/3 and 2/3, each to its own file.
        for (int i = 0; i < 3; ++i) {
            shards << Path(QStringLiteral("shard%1.csv").arg(i));
            QCOMPARE(Cli({"census", "--nth", "5", "--soups", Soups, "--shard",
                          QStringLiteral("%1/3").arg(i), "--csv", shards.last()})
                         .status,
                     0);
        }
    }

    // Byte-for-byte equality with the one-thread table means the written rows cannot depend on
    // which thread finished first.
    void theTableDoesNotDependOnThreads() {
        for (const char* threads : {"2", "4"}) {
            QCOMPARE(Cli({"census", "--nth", "5", "--soups", Soups, "--threads", threads, "--csv",
                          Path("t.csv")})
                         .status,
                     0);
            QCOMPARE(ReadAll(Path("t.csv")), csv);
        }
    }

    // The second order 2, 0, 1 must give the same bytes as 0, 1, 2, so the merge sorts its output
    // rather than keeping input order.
    void shardsMergedInAnyOrderGiveTheWholeTable() {
        const QStringList orders[] = {shards, {shards[2], shards[0], shards[1]}};
        for (const QStringList& order : orders) {
            const Run run =
                Cli(QStringList{"census", "--merge"} + order + QStringList{"--csv", Path("m.csv")});
            QCOMPARE(run.status, 0);
            QCOMPARE(ReadAll(Path("m.csv")), csv);
        }
        // Two shards make a table of two shards, which merges with the third.
        QCOMPARE(Cli({"census", "--merge", shards[0], shards[2], "--csv", Path("02.csv")}).status,
                 0);
        // A merged table of shards 0 and 2 is itself a valid merge input and still fits shard 1.
        QCOMPARE(
            Cli({"census", "--merge", Path("02.csv"), shards[1], "--csv", Path("m.csv")}).status,
            0);
        QCOMPARE(ReadAll(Path("m.csv")), csv);
    }

    // Equates the number of JSON objects with the CSV rows below HeaderLines, so each row is one
    // object. The counts of all objects must add up to the objects total.
    void jsonHoldsTheTotalsAndTheObjects() {
        const Run run = Cli({"census", "--nth", "5", "--soups", Soups, "--json"});
        QCOMPARE(run.status, 0);
        const QJsonObject json = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(json["rules"].toString(), QString("3 3 2"));
        QCOMPARE(json["rule"].toString(), QString("B2/S3H"));
        QCOMPARE(json["totals"].toObject()["soups"].toInt(), 300);
        const QJsonArray objects = json["objects"].toArray();
        QCOMPARE(objects.size(), Lines(csv).size() - HeaderLines);
        qint64 sum = 0;
        for (const auto& o : objects) sum += o.toObject()["count"].toInteger();
        QCOMPARE(sum, json["totals"].toObject()["objects"].toInteger());
        QCOMPARE(objects[0].toObject()["code"].toString(), QString("xp2_2_3"));
    }

    // Each row spoils a copy of shard 1, of today or of the old form with 15
    // columns, which merges with shard 0 of today.
    void mergesRefuseTablesThatDoNotFit_data() {
        // When old is set, shard 1 is first rewritten by FifteenColumnTable, so the census values
        // repeat on every row instead of sitting once in the `#` lines.
        QTest::addColumn<bool>("old");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        // Selects between replacing every occurrence of from and replacing only the first. In the
        // old form a value changed everywhere makes a consistent table of another census, while a
        // change to one row makes that table disagree with itself.
        QTest::addColumn<bool>("everywhere");
        QTest::addColumn<QString>("message");
        QTest::newRow("other rules") << true << "3 3 2,"
                                     << "3 4 2," << true << "other rules (3 4 2)";
        // The G value 100000 sits in the max_generations column of every old row, so all rows
        // change together.
        QTest::newRow("other G") << true << ",100000,"
                                 << ",5000," << true << "another G (5000)";
        QTest::newRow("other soups") << true << ",5,300,"
                                     << ",5,301," << true << "other soups";
        // Prefixes 9 to the count of the first row that starts with this text, so that count no
        // longer adds up to the objects total.
        QTest::newRow("a count edited")
            << true << "oscillator,2,2,2,"
            << "oscillator,2,2,2,9" << false << "is not the sum of the counts";
        QTest::newRow("a bad number") << true << ",soups,,,,"
                                      << ",soups,,,,x" << false << "line 2: bad count";
        QTest::newRow("a row of another census") << true << ",1/3"
                                                 << ",2/3" << false << "line 3: its census differs";
        QTest::newRow("soups of another shard")
            << true << ",1/3"
            << ",0/3" << true << "is not one of the table's soups";
        // A row ends with the reading, then the seed, which is empty when there is none, then the
        // line end. So this text matches the tail of every row and nothing else.
        QTest::newRow("another reading") << true << ",objects,\n"
                                         << ",groups,\n"
                                         << true << "another reading (groups)";
        QTest::newRow("another seed") << true << ",objects,\n"
                                      << ",objects,x\n"
                                      << true << "another --seed";
        // Swapping 9 and 12 breaks the rising order of the first soups in one row.
        QTest::newRow("first soups out of order")
            << true << ",1/3,6 9 12"
            << ",1/3,6 12 9" << false << "bad first soups '6 12 9";
        // 8 lies between 6 and 12 but is not among the soups of shard 1/3, as the expected message
        // states.
        QTest::newRow("first soups not of the shard")
            << true << ",1/3,6 9 12"
            << ",1/3,6 8 12" << false << "the soup 8 is not one of the table's soups";
        // Today's table: the census in its `#` lines, once.
        QTest::newRow("# other rules") << false << "# rules: 3 3 2\n# rule: B2/S3H\n"
                                       << "# rules: 3 4 2\n# rule: B2/S34H\n"
                                       << false << "other rules (3 4 2)";
        QTest::newRow("# a rule that is not the rules")
            << false << "# rule: B2/S3H"
            << "# rule: B2/S34H" << false << "line 3: the rule B2/S34H is not the rules 3 3 2";
        QTest::newRow("# a bad rule") << false << "# rule: B2/S3H"
                                      << "# rule: 332" << false << "line 3: bad rule '332'";
        QTest::newRow("# other G") << false << "# max_generations: 100000"
                                   << "# max_generations: 5000" << false << "another G (5000)";
        // Turns the table into one that claims no first soup, which today's form refuses on that
        // line.
        QTest::newRow("# a census of files")
            << false << "# first: 5"
            << "# first: none" << false << "line 5: a census of files";
        QTest::newRow("# other soups") << false << "# soups: 300"
                                       << "# soups: 301" << false << "other soups";
        // The whole table now claims shard 0, but its rows still hold soups of shard 1. The first
        // such soup is reported on the `#` line that names it.
        QTest::newRow("# soups of another shard")
            << false << "# shards: 1/3"
            << "# shards: 0/3" << false << "line 14: the soup '60' is not one of the table's soups";
        QTest::newRow("# another reading")
            << false << "# reading: objects"
            << "# reading: groups" << false << "another reading (groups)";
        // A seed must appear as a JSON string in quotes, so "x" is another seed, whereas the bare
        // x two rows below is unreadable.
        QTest::newRow("# another seed") << false << "# seed: none"
                                        << "# seed: \"x\"" << false << "another --seed";
        QTest::newRow("# a seed that is no JSON string")
            << false << "# seed: none"
            << "# seed: x" << false << "line 9: bad seed 'x'";
        QTest::newRow("# a bad count") << false << "# objects: "
                                       << "# objects: x" << false << "line 12: bad count 'x";
        QTest::newRow("# a line left out")
            << false << "# seed: none\n"
            << "" << false << "line 9: not the line '# seed: ...' of a census table";
        QTest::newRow("# a bad record") << false << "# longest period: 12 (soup 21)"
                                        << "# longest period: 12 soup 21" << false
                                        << "line 15: bad longest period '12 soup 21'";
        QTest::newRow("# no record, though soups repeat")
            << false << "# longest period: 12 (soup 21)"
            << "# longest period: none" << false
            << "line 11: no longest period, though 100 soups repeat";
        // The leading line end anchors the match to the start of the column-names line.
        QTest::newRow("# other column names")
            << false << "\ncode,kind,"
            << "\nkode,kind," << false << "line 16: not the column names of a census table";
        // Today's column names end with first_soup,first_soups. Appending reading makes them look
        // like the old columns under today's `#` lines, which must still be refused.
        QTest::newRow("# the old columns under the # lines")
            << false << "first_soup,first_soups\n"
            << "first_soup,first_soups,reading\n"
            << false << "line 16: not the column names of a census table";
        // Cuts the first_soups list off the first object row, leaving 7 of its 8 fields.
        QTest::newRow("# a row cut short") << false << ",6,6 9 12 15 18\n"
                                           << ",6\n"
                                           << false << "line 17: 7 fields, not 8";
        QTest::newRow("# first soups out of order")
            << false << ",6,6 9 12"
            << ",6,6 12 9" << false << "line 17: bad first soups '6 12 9";
        // Only the first line marks the file as a census table, so changing it must be refused
        // before any other check.
        QTest::newRow("# another mark") << false << "# tambris census\n"
                                        << "# tambris atlas\n"
                                        << false << "not a census table (another header)";
    }
    // Spoils a copy of shard 1 and merges it with an untouched shard 0. The run must fail with
    // status 1, and the error must name the spoilt file before the expected message.
    void mergesRefuseTablesThatDoNotFit() {
        QFETCH(bool, old);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, everywhere);
        QFETCH(QString, message);
        const QByteArray shard = ReadAll(shards[1]);
        QString text = QString::fromUtf8(old ? FifteenColumnTable(shard) : shard);
        // Guards the data: if the text no longer appears, the replacement would change nothing and
        // the merge might pass for the wrong reason.
        QVERIFY(text.contains(from));
        // Otherwise replaces only the first occurrence, found with indexOf, so later rows stay as
        // they were.
        if (everywhere)
            text.replace(from, to);
        else
            text.replace(text.indexOf(from), from.size(), to);
        const QString spoilt = Path("spoilt.csv");
        WriteAll(spoilt, text.toUtf8());
        const Run run = Cli({"census", "--merge", shards[0], spoilt});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.startsWith(("tambris-cli: " + spoilt + ": ").toUtf8()), run.err);
        QVERIFY2(run.err.contains(message.toUtf8()), run.err);
    }

    // Tables of the 15 columns before the `#` lines merge as they did, alone
    // or beside tables of today, into the table of today.
    void oldTablesMergeIntoTheTableOfToday() {
        // Every shard is rewritten in the old fifteen-column form, beside the originals.
        QStringList old;
        for (int i = 0; i < 3; ++i) {
            old << Path(QStringLiteral("old%1.csv").arg(i));
            WriteAll(old.last(), FifteenColumnTable(ReadAll(shards[i])));
        }
        QVERIFY(ReadAll(old[0]).startsWith("code,kind,period,"));
        // Once with all three tables old, and once with an old shard 1 between shards 0 and 2 of
        // today's form. Both must give the one-thread table byte-for-byte, so the merge always
        // writes today's form.
        const QStringList mixes[] = {old, {shards[0], old[1], shards[2]}};
        for (const QStringList& tables : mixes) {
            const Run run = Cli(QStringList{"census", "--merge"} + tables +
                                QStringList{"--csv", Path("m.csv")});
            QCOMPARE(run.status, 0);
            QCOMPARE(ReadAll(Path("m.csv")), csv);
        }
    }

    // The rule as the program's three values where they say it (or as Golly
    // writes it where they cannot), and beside it always as Golly writes it.
    void theRuleIsAlsoInGollysNotation_data() {
        // The command-line flags for the rule, the expected rules text, and the expected Golly
        // form.
        QTest::addColumn<QStringList>("rule");
        QTest::addColumn<QString>("rules");
        QTest::addColumn<QString>("golly");
        QTest::newRow("the default") << QStringList{} << "3 3 2"
                                     << "B2/S3H";
        QTest::newRow("values") << QStringList{"--rules", "2", "4", "3"} << "2 4 3"
                                << "B3/S234H";
        // With these values no survival count is written, leaving an empty S part.
        QTest::newRow("no survival") << QStringList{"--rules", "4", "3", "2"} << "4 3 2"
                                     << "B2/SH";
        QTest::newRow("values as Golly writes them") << QStringList{"--rule", "b2s34h"} << "3 4 2"
                                                     << "B2/S34H";
        // When the rule has no three-value form, the rules field repeats the Golly text.
        QTest::newRow("beyond the values") << QStringList{"--rule", "B2/S35H"} << "B2/S35H"
                                           << "B2/S35H";
    }
    // One small census is checked three ways: the stdout header, the table's `#` lines and the
    // JSON fields. The table is then merged to stdout with --csv -, and the output must equal the
    // table byte-for-byte.
    void theRuleIsAlsoInGollysNotation() {
        QFETCH(QStringList, rule);
        QFETCH(QString, rules);
        QFETCH(QString, golly);
        const QStringList census =
            QStringList{"census", "--soups", "4", "--max", "3000", "--threads", "1"} + rule;
        const Run plain = Cli(census + QStringList{"--csv", Path("r.csv")});
        QCOMPARE(plain.status, 0);
        QVERIFY2(plain.out.startsWith(("rules: " + rules + "\nrule: " + golly + "\n").toUtf8()),
                 plain.out);
        const QByteArray table = ReadAll(Path("r.csv"));
        QVERIFY2(
            table.startsWith(
                ("# tambris census\n# rules: " + rules + "\n# rule: " + golly + "\n").toUtf8()),
            table);
        const Run json = Cli(census + QStringList{"--json"});
        QCOMPARE(json.status, 0);
        const QJsonObject object = QJsonDocument::fromJson(json.out).object();
        QCOMPARE(object["rules"].toString(), rules);
        QCOMPARE(object["rule"].toString(), golly);
        // And the merge reads both back.
        const Run merged = Cli({"census", "--merge", Path("r.csv"), "--csv", "-"});
        QCOMPARE(merged.status, 0);
        QCOMPARE(merged.out, table);
    }

    // Below the `#` lines the table is plain CSV: Python's csv module reads
    // the same objects as the JSON report, file names with '#', commas,
    // quotes and line ends included.
    void theObjectsReadAsPlainCsv() {
        // Each name tests one hazard for plain CSV: a line end followed by '#', which would look
        // like a `#` line if written raw; a comma with quotes; and a bare '#'.
        const QStringList names = {"e\n#f.tmb", "c,\"d\".tmb", "a#b.tmb"};
        QStringList soups;
        for (int i = 0; i < names.size(); ++i) {
            soups << Path(names[i]);
            // Each file holds random field i+1, so the three soups differ.
            QCOMPARE(Cli({"random", "--nth", QString::number(i + 1), "-o", soups.last()}).status,
                     0);
        }
        const QString table = Path("names.csv");
        QCOMPARE(Cli(QStringList{"census"} + soups + QStringList{"--csv", table}).status, 0);
        const Run json = Cli(QStringList{"census"} + soups + QStringList{"--json"});
        QCOMPARE(json.status, 0);
        // Counts the leading lines that start with '#' as marked, then hands the rest to
        // csv.DictReader. newline='' keeps quoted line ends inside fields instead of splitting
        // rows there.
        const char* const reader = R"(
import csv, io, json, sys
lines = open(sys.argv[1], encoding='utf-8', newline='').read().split('\n')
marked = 0
while lines[marked].startswith('#'):
    marked += 1
rows = list(csv.DictReader(io.StringIO('\n'.join(lines[marked:]), newline='')))
print(json.dumps({'marked': lines[:marked], 'rows': rows}))
)";
        // Depends on python3 at this path; the script's error output is shown if it fails.
        const Run python = Execute(QStringLiteral("/usr/bin/python3"), {"-c", reader, table});
        QVERIFY2(python.status == 0, python.err);
        const QJsonObject read = QJsonDocument::fromJson(python.out).object();
        const QJsonArray marked = read["marked"].toArray();
        // There are 15 `#` lines: HeaderLines minus the column-names line. None may contain a
        // comma, or a CSV reader could mistake one for a row.
        QCOMPARE(marked.size(), HeaderLines - 1);
        for (const auto& line : marked)
            QVERIFY2(!line.toString().contains(','), qPrintable(line.toString()));
        // The record's soup is a JSON string, on its one line.
        const QString transient = marked[13].toString();
        QVERIFY2(transient.startsWith("# longest transient: "), qPrintable(transient));
        // Takes the text after "(soup " and drops the closing parenthesis; the result is a JSON
        // string, read by wrapping it in brackets.
        const QString soup = transient.section("(soup ", 1).chopped(1);
        const QJsonObject report = QJsonDocument::fromJson(json.out).object();
        QCOMPARE(QJsonDocument::fromJson(("[" + soup + "]").toUtf8()).array()[0].toString(),
                 report["longest_transient"].toObject()["soup"].toString());
        const QJsonArray rows = read["rows"].toArray();
        const QJsonArray objects = report["objects"].toArray();
        QCOMPARE(rows.size(), objects.size());
        QVERIFY(objects.size() > 3);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const QJsonObject row = rows[i].toObject(), object = objects[i].toObject();
            QCOMPARE(row["code"].toString(), object["code"].toString());
            // CSV fields come back as strings, so the count is converted before comparison with
            // the JSON integer.
            QCOMPARE(row["count"].toString().toLongLong(), object["count"].toInteger());
            QCOMPARE(row["first_soup"].toString(), object["first_soup"].toString());
            QStringList firstSoups;
            for (const auto& name : object["first_soups"].toArray()) firstSoups << name.toString();
            // In the CSV the first soups are joined with single spaces; the JSON report holds them
            // as an array.
            QCOMPARE(row["first_soups"].toString(), firstSoups.join(' '));
        }
        // The first soup is the name that contains a line end, so this proves that quoting
        // round-trips.
        QCOMPARE(rows[0].toObject()["first_soup"].toString(), soups[0]);
    }

    void aShardIsMergedOnce() {
        // Shard 0 is given again as the third argument, and the error must name that file.
        const Run run = Cli({"census", "--merge", shards[0], shards[1], shards[0]});
        QCOMPARE(run.status, 1);
        QCOMPARE(run.err,
                 ("tambris-cli: " + shards[0] + ": shard 0/3 is in an earlier table\n").toUtf8());
    }

    void usageErrors_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        // The upper bound 1073741824 is 2^30.
        QTest::newRow("no soups") << QStringList{"census", "--soups", "0"}
                                  << "'0' (expected 1 to 1073741824)";
        // With two soups, shard 2 of 3 receives none, which is a usage error rather than an empty
        // table.
        QTest::newRow("an empty shard")
            << QStringList{"census", "--soups", "2", "--shard", "2/3"} << "holds none";
        // Shard indices run from 0 to 2, as in initTestCase, so 3/3 is out of range.
        QTest::newRow("a bad shard") << QStringList{"census", "--shard", "3/3"} << "--shard";
        QTest::newRow("rules beyond the dialog")
            << QStringList{"census", "--rules", "3", "3", "0"} << "--rules";
        // Empty cells are born: groups apart can meet.
        QTest::newRow("birth on 0")
            << QStringList{"census", "--soups", "64", "--max", "3000", "--rule", "B0/S0123456H"}
            << "birth on 0 (B0)";
        QTest::newRow("birth on 0 and more")
            << QStringList{"census", "--rule", "B03/S2H"} << "birth on 0 (B0)";
        QTest::newRow("merge with soups")
            << QStringList{"census", "--merge", "a.csv", "--soups", "5"}
            << "does not go with --merge";
    }
    // Every usage error must exit with status 2, give the message, and print the census usage
    // text.
    void usageErrors() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const Run run = Cli(arguments);
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(message.toUtf8()), run.err);
        QVERIFY(run.err.contains("Usage: tambris-cli census"));
    }

    // Saves each object to a file named by its code. The file must start with the rules, have one
    // line per cell after that line, equal to cells_least, be seen by analyse as already periodic
    // at generation 0, and be recognised as the same object by a census of the file alone.
    void savedObjectsKeepTheirPeriods() {
        const QString saved = Path("objects");
        const Run run = Cli({"census", "--soups", "20", "--rules", "2", "3", "3", "--save", saved,
                             "--csv", Path("s.csv")});
        QCOMPARE(run.status, 0);
        int checked = 0;
        for (const QString& line : Lines(ReadAll(Path("s.csv"))).mid(HeaderLines)) {
            const QStringList row = line.split(',');
            const QString file = saved + "/" + row[0] + ".tmb";
            QVERIFY2(QFile::exists(file), qPrintable(file));
            QVERIFY(ReadAll(file).startsWith("2 3 3\r\n"));
            QCOMPARE(Lines(ReadAll(file)).size() - 1, row[3].toInt());  // its least phase
            const Run a = Cli({"analyse", file, "--json"});
            QCOMPARE(a.status, 0);
            const QJsonObject json = QJsonDocument::fromJson(a.out).object();
            const int period = row[2].toInt();
            // A period of 1 means a still object, which analyse reports as freezing; anything
            // longer must cycle.
            QCOMPARE(json["verdict"].toString(), period == 1 ? "freezes" : "cycles");
            QCOMPARE(json["period"].toInt(), period);
            QCOMPARE(json["generation"].toInt(), 0);
            // And the census of the file finds the object itself.
            const Run again =
                Cli({"census", file, "--rules", "2", "3", "3", "--csv", Path("a.csv")});
            QCOMPARE(again.status, 0);
            QCOMPARE(Lines(ReadAll(Path("a.csv"))).last().section(',', 0, 0), row[0]);
            ++checked;
        }
        // Equal counts mean no object file was left unchecked. The index file is not a .tmb file,
        // so it is not counted.
        QCOMPARE(QDir(saved).entryList({"*.tmb"}, QDir::Files).size(), checked);  // and index.csv
        QVERIFY(checked > 10);
    }

    // Soup K of a seed, from Qt's own SHA-256: block j hashes the text, K in 8
    // bytes and j in 4, each block gives 8 big-endian draws.
    void seededSoupsCanBeMadeAgain_data() {
        QTest::addColumn<QString>("seed");
        QTest::addColumn<qulonglong>("nth");
        QTest::newRow("abc 1") << "abc" << qulonglong{1};
        QTest::newRow("abc 2") << "abc" << qulonglong{2};
        QTest::newRow("a space and a far soup") << "soup search 7" << qulonglong{123456789012};
        QTest::newRow("UTF-8") << "суп" << qulonglong{5};
    }
    void seededSoupsCanBeMadeAgain() {
        QFETCH(QString, seed);
        QFETCH(qulonglong, nth);
        // Each SHA-256 digest gives 32 bytes, which is 8 draws of 4. The 8100 draws need 32400
        // bytes, so j runs from 0 to 1012, and the last digest is used only in part.
        QByteArray draws;
        for (quint32 j = 0; draws.size() < 4 * 8100; ++j) {
            QByteArray message = seed.toUtf8();
            // K is appended as 8 big-endian bytes and j as 4, after the UTF-8 bytes of the seed.
            for (int b = 7; b >= 0; --b) message += char((nth >> (8 * b)) & 0xFF);
            for (int b = 3; b >= 0; --b) message += char((j >> (8 * b)) & 0xFF);
            draws += QCryptographicHash::hash(message, QCryptographicHash::Sha256);
        }
        QByteArray expected = "3 3 2\r\n";
        // The field is 135 by 135 cells, so draw i belongs to row i/135+1 and column i%135+1; for
        // example, i = 136 is row 2, column 2.
        for (int i = 0; i < 8100; ++i) {
            const auto byte = [&](int k) { return quint32(quint8(draws[4 * i + k])); };
            // Each draw is read big-endian. A draw above 0xC0000000, the top quarter of the 32-bit
            // range, makes a live cell, which is written as its row and column.
            if ((byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3)) > 0xC0000000u)
                expected += QByteArray::number(i / 135 + 1) + ' ' +
                            QByteArray::number(i % 135 + 1) + "\r\n";
        }
        const Run run = Cli({"random", "--seed", seed, "--nth", QString::number(nth)});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, expected);
        // The census of that one soup is the census of the file.
        WriteAll(Path("seeded.tmb"), run.out);
        // Census of one soup from the seed and K, compared with the census of the file holding
        // that same field.
        const Run one = Cli(
            {"census", "--seed", seed, "--nth", QString::number(nth), "--soups", "1", "--json"});
        const Run file = Cli({"census", Path("seeded.tmb"), "--json"});
        QCOMPARE(one.status, 0);
        QCOMPARE(file.status, 0);
        const QJsonObject a = QJsonDocument::fromJson(one.out).object();
        const QJsonObject b = QJsonDocument::fromJson(file.out).object();
        QCOMPARE(a["seed"].toString(), seed);
        QCOMPARE(a["totals"], b["totals"]);
        QCOMPARE(a["objects"].toArray().size(), b["objects"].toArray().size());
        for (int i = 0; i < a["objects"].toArray().size(); ++i)
            QCOMPARE(a["objects"][i]["code"], b["objects"][i]["code"]);
    }

    // Tables of the old kind, without reading and seed, are of groups: they
    // merge with --groups tables and not with others.
    void oldTablesAreOfGroups() {
        // Two group shards of 40 soups, then the whole census at 524, so the merged totals can be
        // compared.
        for (int i = 0; i < 2; ++i)
            QCOMPARE(Cli({"census", "--nth", "5", "--soups", "40", "--groups", "--shard",
                          QStringLiteral("%1/2").arg(i), "--csv",
                          Path(QStringLiteral("g%1.csv").arg(i))})
                         .status,
                     0);
        // TwelveColumnTable drops the reading, first_soups and seed columns, which leaves a table
        // the merge must read as groups.
        const QString old = QString::fromUtf8(TwelveColumnTable(ReadAll(Path("g0.csv"))));
        QVERIFY(
            old.startsWith("code,kind,period,cells_least,cells_greatest,count,first_soup,rules,"
                           "max_generations,first,soups,shards\n"));
        WriteAll(Path("old.csv"), old.toUtf8());
        QCOMPARE(Cli({"census", "--nth", "5", "--soups", "40", "--groups", "--csv", Path("g.csv")})
                     .status,
                 0);
        // The old shard 0 beside today's shard 1 must give the same totals and object count as the
        // unsharded groups census.
        const Run merged = Cli({"census", "--merge", Path("old.csv"), Path("g1.csv"), "--json"});
        QCOMPARE(merged.status, 0);
        const Run whole = Cli({"census", "--merge", Path("g.csv"), "--json"});
        const QJsonObject a = QJsonDocument::fromJson(merged.out).object();
        const QJsonObject b = QJsonDocument::fromJson(whole.out).object();
        QCOMPARE(a["reading"].toString(), "groups");
        QCOMPARE(a["totals"], b["totals"]);
        QCOMPARE(a["objects"].toArray().size(), b["objects"].toArray().size());
        // The first soups of the old table are its first soup alone.
        const Run objects = Cli(
            {"census", "--nth", "5", "--soups", "40", "--shard", "1/2", "--csv", Path("o.csv")});
        QCOMPARE(objects.status, 0);
        const Run refused = Cli({"census", "--merge", Path("old.csv"), Path("o.csv")});
        QCOMPARE(refused.status, 1);
        QVERIFY2(refused.err.contains("another reading (objects)"), refused.err);
    }

    // The K-th random field is the one that K plain fields from start end with.
    void randomFieldsAreAsBefore_data() {
        QTest::addColumn<int>("nth");
        for (const int nth : {1, 2, 3, 1000})
            QTest::newRow(qPrintable(QString::number(nth))) << nth;
    }
    void randomFieldsAreAsBefore() {
        QFETCH(int, nth);
        // A 32-bit state starting at 0, advanced as seed*134775813+1 with wraparound. The first
        // step gives 1 and the second 134775814, both below 0xC0000000, so cells 1 1 and 1 2 of
        // the first field are dead.
        std::uint32_t seed = 0;
        QByteArray expected = "3 3 2\r\n";
        // Every field before the K-th still consumes its 8100 steps; only field K writes cells.
        // For 1000, that is 8.1 million steps.
        for (int k = 1; k <= nth; ++k)
            for (int i = 0; i < 8100; ++i) {
                seed = seed * 134775813u + 1u;
                if (k == nth && seed > 0xC0000000u)
                    expected += QByteArray::number(i / 135 + 1) + ' ' +
                                QByteArray::number(i % 135 + 1) + "\r\n";
            }
        const Run run = Cli({"random", "--nth", QString::number(nth)});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, expected);
    }
};

// Runs the test slots without creating a GUI application.
QTEST_GUILESS_MAIN(CensusTest)
#include "CensusTest.moc"
