// Any rule of the kind through the real batch tool: --rule in Golly's
// notation, RLE files read by every command that reads a pattern, RLE written
// where a pattern file cannot say the rule; results held against the engine.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "Life.h"

#include "CliRun.h"

using namespace clitest;

namespace {

// A pattern as the collections keep it: a name, no position, its own rule.
const QByteArray CollectionRle = "#N small\nx = 4, y = 3, rule = B2/S34H\nb2o$2obo$bo!\n";

// Four live cells at columns 10 to 12, indexed column first as birthOnZeroKeepsTheBorderDead reads
// them, so that every comparison in this file starts both sides from the same small field.
life::TCellField PairField() {
    life::TCellField field;
    field(10, 10) = field(10, 12) = field(11, 14) = field(12, 13) = 1;
    return field;
}

// Sets the engine's three rule globals before formatting, and leaves them set after it returns.
// The rows here pair the braces with Golly notation, as {3, 3, 2} with B2/S3H and {3, 4, 2} with
// B2/S34H.
QByteArray Tmb(const life::TCellField& field, const life::RuleValues& rules) {
    life::ContinueLifeMin = rules.continueLifeMin;
    life::ContinueLifeMax = rules.continueLifeMax;
    life::BornCount = rules.bornCount;
    return QByteArray::fromStdString(life::FormatPattern(field));
}

// The reference RLE bytes: the field in RLE under the given rule. Outputs of the tool are held
// against these byte for byte.
QByteArray Rle(const life::TCellField& field, const life::RuleTable& rule) {
    return QByteArray::fromStdString(life::FormatRle(field, rule));
}

// Golly notation parsed by the engine. The same parse builds the reference inputs and checks the
// rule the tool wrote.
life::RuleTable Rule(const char* text) {
    return life::ParseGollyRule(text);
}

// The field is taken by value, so the caller's field is untouched and one PairField() can feed
// several runs.
life::TCellField Advanced(life::TCellField field, std::uint64_t n, const life::RuleTable& rule) {
    life::AdvanceGenerations(field, n, rule);
    return field;
}

// The arguments with "OUT" made a file in `dir`.
QStringList WithOutput(QStringList arguments, const QString& out) {
    // Only elements exactly equal to "OUT" are replaced. A list without one comes back unchanged,
    // as for rows that write to standard output.
    for (QString& argument : arguments)
        if (argument == QLatin1String("OUT")) argument = out;
    return arguments;
}

}  // namespace

// Every test writes into one temporary folder that lives as long as the test object. Rows of a
// data-driven test reuse the same names and overwrite each other's files, so tests that check a
// file is absent remove it first.
class RuleTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // Only builds the path; nothing is created.
    QString Temp(const QString& name) const { return dir.filePath(name); }
    // Writes the bytes and returns the path, so one call both makes an input file and names it in
    // the arguments.
    QString Write(const QString& name, const QByteArray& bytes) const {
        WriteAll(Temp(name), bytes);
        return Temp(name);
    }

  private slots:
    // Two ways to the same result: the rule given with --rule over a file's
    // rule, against the rule read from an RLE file or given as rule values; a
    // pattern file against the RLE file of the same field and rule. Both
    // read from standard input, so that reports name the same source.
    void twoWaysGiveTheSameBytes_data() {
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QByteArray>("firstInput");
        QTest::addColumn<QStringList>("second");
        QTest::addColumn<QByteArray>("secondInput");
        // tmb and rle332 are the same field under the same rule in its two forms. general is a
        // rule that a pattern file's three values cannot say.
        const life::TCellField pair = PairField();
        const QByteArray tmb = Tmb(pair, {3, 3, 2}), rle332 = Rle(pair, Rule("B2/S3H"));
        const QByteArray general = Rle(pair, Rule("B24/S135H"));
        const QStringList rule{"--rule", "B24/S135H"};
        // The first run reads a 3 3 2 pattern file but overrides its rule with --rule. The second
        // reads an RLE file carrying that rule itself. Equal output shows that --rule wins over
        // the file's rule.
        QTest::newRow("step --rule") << QStringList{"step", "-", "-n", "40"} + rule << tmb
                                     << QStringList{"step", "-", "-n", "40"} << general;
        QTest::newRow("analyse --rule") << QStringList{"analyse", "-", "--json"} + rule << tmb
                                        << QStringList{"analyse", "-", "--json"} << general;
        QTest::newRow("analyse --series --rule")
            << QStringList{"analyse", "-", "--max", "300", "--series", "-"} + rule << tmb
            << QStringList{"analyse", "-", "--max", "300", "--series", "-"} << general;
        QTest::newRow("animate --rule")
            << QStringList{"animate", "-", "-n", "6", "-o", "-"} + rule << tmb
            << QStringList{"animate", "-", "-n", "6", "-o", "-"} << general;
        // The census compares the Golly form of --rule with the three-value --rules for the same
        // rule, each reading its own form of the field.
        QTest::newRow("census --rule")
            << QStringList{"census", "-", "--max", "500", "--rule", "B2/S34H"}
            << Tmb(pair, {3, 4, 2})
            << QStringList{"census", "-", "--max", "500", "--rules", "3", "4", "2"}
            << Rle(pair, Rule("B2/S34H"));
        // Converting with an overriding rule must give the bytes that stepping zero generations
        // from the RLE of that rule gives.
        QTest::newRow("convert --rule") << QStringList{"convert", "-", "-", "--to", "rle"} + rule
                                        << tmb << QStringList{"step", "-", "-n", "0"} << general;
        // Both runs read the same pattern file, so only the form of --rule differs.
        QTest::newRow("convert --rule, either form")
            << QStringList{"convert", "-", "-", "--to", "rle", "--rule", "B2/S34H"} << tmb
            << QStringList{"convert", "-", "-", "--to", "rle", "--rule", "3", "4", "2"} << tmb;
        // With no input file, the second run names no rule. Equal bytes show that the tool's
        // default behaves as B2/S3H.
        QTest::newRow("--rule B2/S3H is 3 3 2: analyse")
            << QStringList{"analyse", "--nth", "2", "--rule", "B2/S3H"} << QByteArray()
            << QStringList{"analyse", "--nth", "2"} << QByteArray();
        QTest::newRow("--rule B2/S34H is 3 4 2: census")
            << QStringList{"census", "--soups", "8", "--max", "3000", "--rule", "B2/S34H"}
            << QByteArray()
            << QStringList{"census", "--soups", "8", "--max", "3000", "--rules", "3", "4", "2"}
            << QByteArray();
        // The same field and rule given as a pattern file and as RLE must give the same output in
        // every command that reads a pattern.
        QTest::newRow("RLE in step") << QStringList{"step", "-", "-n", "7"} << tmb
                                     << QStringList{"step", "-", "-n", "7"} << rle332;
        QTest::newRow("RLE in analyse")
            << QStringList{"analyse", "-"} << tmb << QStringList{"analyse", "-"} << rle332;
        QTest::newRow("RLE in render") << QStringList{"render", "-", "-o", "-"} << tmb
                                       << QStringList{"render", "-", "-o", "-"} << rle332;
        QTest::newRow("RLE in animate")
            << QStringList{"animate", "-", "-n", "4", "-o", "-"} << tmb
            << QStringList{"animate", "-", "-n", "4", "-o", "-"} << rle332;
        QTest::newRow("RLE in census") << QStringList{"census", "-", "--json"} << tmb
                                       << QStringList{"census", "-", "--json"} << rle332;
        QTest::newRow("RLE in convert")
            << QStringList{"convert", "-", "-", "--to", "rle"} << tmb
            << QStringList{"convert", "-", "-", "--to", "rle"} << rle332;
    }
    // Both inputs go through standard input, so any file name in a report is the same and standard
    // error can be compared too. The non-empty check keeps two empty outputs from passing as
    // equal.
    void twoWaysGiveTheSameBytes() {
        QFETCH(QStringList, first);
        QFETCH(QByteArray, firstInput);
        QFETCH(QStringList, second);
        QFETCH(QByteArray, secondInput);
        const Run one = Cli(first, firstInput), other = Cli(second, secondInput);
        QCOMPARE(one.status, 0);
        QCOMPARE(other.status, 0);
        QVERIFY(!one.out.isEmpty());
        QCOMPARE(one.out, other.out);
        QCOMPARE(one.err, other.err);
    }

    // What the tool writes is what the engine makes of the field under the rule.
    void stepRunsTheRuleAsTheEngineDoes_data() {
        QTest::addColumn<QString>("rule");
        // The rules include one with no birth count (B/S2H) and one with birth on 0 (B0/S3H).
        // BirthOnZero decides the warning for the second.
        for (const char* rule : {"B24/S135H", "B2/S34H", "B/S2H", "B3456/S0H", "B0/S3H"})
            QTest::newRow(rule) << QString::fromLatin1(rule);
    }
    void stepRunsTheRuleAsTheEngineDoes() {
        QFETCH(QString, rule);
        // The input is a 3 3 2 pattern file, so the RLE written can only carry the --rule given.
        // Each row overwrites in.tmb and out.rle.
        const QString in = Write("in.tmb", Tmb(PairField(), {3, 3, 2})), out = Temp("out.rle");
        const Run run = Cli({"step", in, "-n", "60", "--rule", rule, "-o", out});
        QCOMPARE(run.status, 0);
        // qPrintable's pointer lives to the end of this full expression, which is long enough for
        // the parse.
        const life::RuleTable table = Rule(qPrintable(rule));
        QCOMPARE(ReadAll(out), Rle(Advanced(PairField(), 60, table), table));
        // Golly fills its endless plane where a rule has birth on 0.
        QCOMPARE(run.err.contains("Golly will not run"), life::BirthOnZero(table));
    }

    // A pattern from a collection: analysed where the engine centres it, and
    // stepped to an RLE file that is the engine's and steps on unchanged.
    void collectionRleIsAnalysedAndSteppedAsTheEngineDoes() {
        const QString glider = Write("glider.rle", CollectionRle);
        const life::RlePattern pattern = life::ParseRle(CollectionRle.toStdString());
        // The engine's own analysis, with a limit of 1,000,000 generations, is the reference for
        // the verdict and the generation the tool prints.
        const life::FieldAnalysis a = life::AnalyseField(pattern.field, pattern.rule, 1'000'000);
        const Run analysed = Cli({"analyse", glider});
        QCOMPARE(analysed.status, 0);
        // B2/S34H fits the three values, so the report prints the RLE file's rule in that form.
        QVERIFY(analysed.out.contains("rules: 3 4 2\n"));
        QVERIFY(analysed.out.contains(
            "verdict: " + QByteArray::fromStdString(life::VerdictName(a.verdict)) + "\n"));
        QVERIFY(analysed.out.contains("generation: " + QByteArray::number(a.generation) + "\n"));

        const QString later = Temp("later.rle"), again = Temp("again.rle");
        QCOMPARE(Cli({"step", glider, "-n", "1000", "-o", later}).status, 0);
        const QByteArray written = ReadAll(later);
        QVERIFY(written.contains("rule = B2/S34H\n"));
        // The written file must be the engine's field after 1000 generations, formatted with the
        // rule values read from the collection file.
        QCOMPARE(written, QByteArray::fromStdString(life::FormatRle(
                              Advanced(pattern.field, 1000, pattern.rule), *pattern.values)));
        // Stepping zero generations from the written file must reproduce it byte for byte, so the
        // file reads back as it was written.
        QCOMPARE(Cli({"step", later, "-n", "0", "-o", again}).status, 0);
        QCOMPARE(ReadAll(again), written);
    }

    // A pattern file says only the three values' rules: another goes to RLE.
    void ruleBeyondThreeValuesGoesOnlyToRle_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("out");
        QTest::addColumn<bool>("written");
        const QStringList rule{"--rule", "B24/S135H"};
        // The rows that expect a file have no -n, and the check advances one generation, so one
        // generation is step's default. Both out.rle and OUT.RLE are expected to work.
        QTest::newRow("out.rle") << QStringList{"step", "IN", "-o", "OUT"} + rule << "out.rle"
                                 << true;
        QTest::newRow("OUT.RLE") << QStringList{"step", "IN", "-o", "OUT"} + rule << "OUT.RLE"
                                 << true;
        QTest::newRow("out.tmb") << QStringList{"step", "IN", "-o", "OUT", "-n", "5"} + rule
                                 << "out.tmb" << false;
        QTest::newRow("no extension")
            << QStringList{"step", "IN", "-o", "OUT"} + rule << "out" << false;
        // No --rule here: the rule comes from the general RLE input, and a .tmb output is still
        // refused.
        QTest::newRow("general RLE in, .tmb out")
            << QStringList{"step", "GENERAL", "-o", "OUT"} << "later.tmb" << false;
    }
    void ruleBeyondThreeValuesGoesOnlyToRle() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, out);
        QFETCH(bool, written);
        const life::TCellField pair = PairField();
        const QString in = Write("pair.tmb", Tmb(pair, {3, 3, 2}));
        const QString general = Write("general.rle", Rle(pair, Rule("B24/S135H")));
        const QString path = Temp(out);
        // Removing the path first keeps a file left by an earlier row from satisfying or failing
        // the checks below.
        QFile::remove(path);
        arguments = WithOutput(arguments, path);
        // The anchored pattern replaces only an element that is exactly IN, never text inside
        // another argument.
        arguments.replaceInStrings(QRegularExpression("^IN$"), in);
        arguments.replaceInStrings(QRegularExpression("^GENERAL$"), general);
        const Run run = Cli(arguments);
        if (written) {
            QCOMPARE(run.status, 0);
            QCOMPARE(ReadAll(path), Rle(Advanced(pair, 1, Rule("B24/S135H")), Rule("B24/S135H")));
            return;
        }
        // A refused output is status 1, a message naming the path and the way out, and no file
        // created.
        QCOMPARE(run.status, 1);
        QCOMPARE(QString::fromUtf8(run.err),
                 "tambris-cli: " + path +
                     ": the rule B24/S135H cannot be written in a .tmb file, whose three rule "
                     "values say one birth count and one range of survival counts; name the "
                     "output *.rle\n");
        QVERIFY(!QFile::exists(path));
    }

    // Standard output takes RLE only where a pattern file cannot say the rule.
    void standardOutputTakesRleWhereItMust_data() {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QByteArray>("start");
        // B24/S135H cannot be a pattern file, so RLE comes out and starts with the engine's origin
        // comment. The other two rules still fit the three values, so a pattern file header comes
        // out.
        QTest::newRow("B24/S135H") << "B24/S135H" << QByteArray(life::RleOriginComment);
        QTest::newRow("B2/S34H") << "B2/S34H" << QByteArray("3 4 2\r\n");
        QTest::newRow("B/S2H") << "B/S2H" << QByteArray("2 2 7\r\n");
    }
    void standardOutputTakesRleWhereItMust() {
        QFETCH(QString, rule);
        QFETCH(QByteArray, start);
        const Run run = Cli({"step", "-", "--rule", rule}, Tmb(PairField(), {3, 3, 2}));
        QCOMPARE(run.status, 0);
        QVERIFY(run.out.startsWith(start));
    }

    void censusSavesObjectsOfAnyRuleAsRle() {
        const QString saved = Temp("objects");
        // With two soups and a limit of 3000 the run stays short, and the JSON reports the rule in
        // Golly notation.
        const Run run = Cli({"census", "--soups", "2", "--max", "3000", "--rule", "B2/S35H",
                             "--save", saved, "--json"});
        QCOMPARE(run.status, 0);
        QCOMPARE(QJsonDocument::fromJson(run.out).object().value("rules").toString(),
                 QStringLiteral("B2/S35H"));
        QStringList files = QDir(saved).entryList(QDir::Files);
        // removeOne fails the test if index.csv is missing. Every other saved file must be RLE
        // whose rule parses back to B2/S35H.
        QVERIFY(files.removeOne("index.csv"));  // the names' codes
        QVERIFY(!files.isEmpty());
        for (const QString& name : files) {
            QVERIFY2(name.endsWith(".rle"), qPrintable(name));
            const life::RlePattern object =
                life::ParseRle(ReadAll(saved + "/" + name).toStdString());
            QVERIFY(object.rule == Rule("B2/S35H"));
        }
    }

    // A census of a rule is the engine's census of the same soups.
    void censusOfAnyRuleIsTheEngines() {
        // --nth 5 --soups 6 covers soups 5 to 10, which the loop below rebuilds with k from 5
        // while k < 11. Two threads must still give the totals of the single engine census.
        const Run run = Cli({"census", "--nth", "5", "--soups", "6", "--max", "4000", "--rule",
                             "B3/S124H", "--json", "--threads", "2"});
        QCOMPARE(run.status, 0);
        life::SoupCensus census(Rule("B3/S124H"), 4000);
        for (std::uint64_t k = 5; k < 11; ++k) {
            // Each soup comes from the seed of its own number, so soup k is the same field in the
            // tool and here.
            std::uint32_t seed = life::SeedOfRandomField(k);
            life::TCellField field;
            life::RandomField(field, seed);
            census.Take(field, k);
        }
        const QJsonObject totals =
            QJsonDocument::fromJson(run.out).object().value("totals").toObject();
        QCOMPARE(totals.value("objects").toInteger(), qint64(census.Table().ObjectCount()));
        QCOMPARE(totals.value("no_repeat").toInteger(), qint64(census.Table().noRepeat));
        QCOMPARE(totals.value("at_border").toInteger(), qint64(census.Table().atBorder));
    }

    // Golly's notation refused through the command line, as a usage error
    // that says what is wrong.
    void badRulesAreUsageErrors_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("count above 6") << QStringList{"step", "IN", "--rule", "B7/S3H"}
                                       << "birth on 7 neighbours cannot be expressed";
        QTest::newRow("repeated count") << QStringList{"analyse", "IN", "--rule", "B2/S33H"}
                                        << "the survival count 3 is given twice";
        QTest::newRow("missing H")
            << QStringList{"census", "--rule", "B2/S3"} << "only rules ending in H";
        QTest::newRow("text after H")
            << QStringList{"animate", "IN", "-o", "OUT", "--rule", "B2/S3Hx"}
            << "text after the rule: \"x\"";
        QTest::newRow("bounded grid")
            << QStringList{"convert", "IN", "OUT", "--rule", "B2/S3H:T60,120"}
            << "the bounded grid";
        // The --rule= form reaches the parser with an empty value rather than missing one.
        QTest::newRow("empty") << QStringList{"step", "IN", "--rule="} << "the rule is empty";
        QTest::newRow("three parts")
            << QStringList{"analyse", "--nth", "1", "--rule", "B2/S3/4H"} << "more than two parts";
    }
    // Each refusal must be a usage error, status 2, with nothing on standard output. The message
    // is on the first line of standard error, the command's usage follows, and no output file is
    // made.
    void badRulesAreUsageErrors() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const QString in = Write("pair.tmb", Tmb(PairField(), {3, 3, 2}));
        // convert takes an RLE name so the refusal comes from the rule, not the output's
        // extension; the other commands get a .gif name.
        const QString out = Temp(arguments[0] == "convert" ? "refused.rle" : "refused.gif");
        arguments = WithOutput(arguments, out);
        arguments.replaceInStrings(QRegularExpression("^IN$"), in);
        const Run run = Cli(arguments);
        QCOMPARE(run.status, 2);
        QVERIFY(run.out.isEmpty());
        const QString err = QString::fromUtf8(run.err);
        QVERIFY2(err.startsWith("tambris-cli: invalid value for --rule: "), qPrintable(err));
        QVERIFY2(err.section('\n', 0, 0).contains(message), qPrintable(err));
        QVERIFY(err.contains("Usage: tambris-cli " + arguments[0]));
        QVERIFY(!QFile::exists(out));
    }

    void censusTakesOneKindOfRuleOption_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("--rules and --rule")
            << QStringList{"census", "--rules", "3", "3", "2", "--rule", "B2/S3H"};
        // a.csv does not exist; the row expects the combination to be refused before anything is
        // read.
        QTest::newRow("--rule with --merge")
            << QStringList{"census", "--merge", "a.csv", "--rule", "B2/S3H"};
    }
    void censusTakesOneKindOfRuleOption() {
        QFETCH(QStringList, arguments);
        const Run run = Cli(arguments);
        QCOMPARE(run.status, 2);
        QVERIFY(run.err.contains("--rule"));
        QVERIFY(run.err.contains("Usage: tambris-cli census"));
    }

    // A census table of any rule merges as one of rule values does.
    void censusTablesOfAnyRuleMerge() {
        const QString a = Temp("a.csv"), b = Temp("b.csv");
        const QStringList census{"census", "--soups", "6", "--max", "3000", "--rule", "B3/S124H"};
        // The two shards split the six soups between them. Their merged table must equal the
        // standard output of the same census run whole.
        QCOMPARE(Cli(census + QStringList{"--shard", "0/2", "--csv", a}).status, 0);
        QCOMPARE(Cli(census + QStringList{"--shard", "1/2", "--csv", b}).status, 0);
        const Run merged = Cli({"census", "--merge", a, b});
        QCOMPARE(merged.status, 0);
        QCOMPARE(merged.out, Cli(census).out);
    }

    // An RLE file without a rule: the commands that run one ask for it.
    void rleWithoutRule_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::newRow("step") << QStringList{"step", "IN"} << 1;
        QTest::newRow("analyse") << QStringList{"analyse", "IN"} << 1;
        QTest::newRow("step --rule") << QStringList{"step", "IN", "--rule", "B2/S3H"} << 0;
        QTest::newRow("render, which runs none") << QStringList{"render", "IN", "-o", "OUT"} << 0;
        QTest::newRow("census, which runs its own") << QStringList{"census", "IN"} << 0;
    }
    void rleWithoutRule() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        // Two live cells and a header with no rule field.
        const QString in = Write("norule.rle", "x = 2, y = 1\n2o!\n");
        arguments = WithOutput(arguments, Temp("norule.png"));
        arguments.replaceInStrings(QRegularExpression("^IN$"), in);
        const Run run = Cli(arguments);
        QCOMPARE(run.status, status);
        if (status == 0) {
            // A command that succeeds here must also say nothing on standard error.
            QVERIFY(run.err.isEmpty());
            return;
        }
        // The refusal names the input and the rule Golly would assume.
        QCOMPARE(QString::fromUtf8(run.err),
                 "tambris-cli: " + in +
                     ": the pattern names no rule, so it is Golly's default B3/S23 on square "
                     "cells; give the rule with --rule B.../S...H, as B2/S34H\n");
    }

    // convert never writes over its input: the same name, or a link to it.
    void convertRefusesToReplaceItsInput_data() {
        QTest::addColumn<QString>("out");
        QTest::addColumn<bool>("link");
        QTest::newRow("the same name") << "pair" << false;
        QTest::newRow("a link to the input") << "link.rle" << true;
    }
    void convertRefusesToReplaceItsInput() {
        QFETCH(QString, out);
        QFETCH(bool, link);
        const QByteArray tmb = Tmb(PairField(), {3, 3, 2});
        // The old file is removed first, since QFile::link does not replace an existing name. In
        // the first row Temp(out) is the input itself.
        QFile::remove(Temp(out));
        const QString in = Write("pair", tmb);
        if (link) QVERIFY(QFile::link(in, Temp(out)));
        const Run run = Cli({"convert", in, Temp(out), "--to", "rle"});
        QCOMPARE(run.status, 1);
        QCOMPARE(QString::fromUtf8(run.err), "tambris-cli: " + Temp(out) + ": is the input " + in +
                                                 "; a pattern in RLE there would replace it\n");
        // The refusal must leave the input's bytes exactly as written.
        QCOMPARE(ReadAll(in), tmb);
    }

    // Birth on 0 neighbours fills the interior; the border stays dead.
    void birthOnZeroKeepsTheBorderDead() {
        // An empty field given by the header alone. Under B0/S0123456H every interior cell is born
        // in the default single step.
        const QString empty = Write("empty.tmb", "3 3 2\r\n"), out = Temp("full.rle");
        const Run run = Cli({"step", empty, "--rule", "B0/S0123456H", "-o", out});
        QCOMPARE(run.status, 0);
        const life::RlePattern full = life::ParseRle(ReadAll(out).toStdString());
        for (int c = 1; c <= life::CellCols; ++c)
            for (int r = 1; r <= life::CellRows; ++r) {
                // The first and last columns, the first two rows and rows from 134 on are where
                // the test expects dead cells; every other cell must be alive.
                const bool border = c == 1 || c == life::CellCols || r <= 2 || r >= 134;
                QCOMPARE(full.field(c, r) != 0, !border);
            }
    }

    void helpNamesTheNotationAndHowGollyRunsB0_data() {
        QTest::addColumn<QString>("command");
        for (const char* command : {"step", "analyse", "animate", "census", "convert"})
            QTest::newRow(command) << QString::fromLatin1(command);
    }
    void helpNamesTheNotationAndHowGollyRunsB0() {
        QFETCH(QString, command);
        const Run help = Cli({command, "--help"});
        QCOMPARE(help.status, 0);
        // Each command's help lists the option with a tab before its text and notes how Golly
        // handles birth on 0.
        QVERIFY(help.out.contains("  --rule B.../S...H\t"));
        QVERIFY(help.out.contains("Golly emulates them differently"));
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(RuleTest)
#include "RuleTest.moc"
