// tambris-cli convert: pattern files to Golly's RLE and back, through the
// real executable and real files; and, when Golly's batch tool is there,
// the same generations on both sides.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "Life.h"

#include "CliRun.h"

using namespace clitest;

namespace {

// The pattern file the engine writes for what it reads from `path`.
QByteArray Canonical(const QString& path) {
    // The round trip is checked against the engine's own rendering of the sample, not the sample's
    // raw bytes. So a sample whose cells or line endings are spelled differently from what
    // FormatPattern writes still passes, as long as it holds the same field.
    life::TCellField field;
    life::LoadField(field, path.toStdString());
    return QByteArray::fromStdString(life::FormatPattern(field));
}

// FormatPattern takes only the field, so the rule values go into the engine's globals first. They
// stay set after the call.
QByteArray Tmb(const life::TCellField& field, const life::RuleValues& rule) {
    life::ContinueLifeMin = rule.continueLifeMin;
    life::ContinueLifeMax = rule.continueLifeMax;
    life::BornCount = rule.bornCount;
    return QByteArray::fromStdString(life::FormatPattern(field));
}

// The least column and row of the live cells.
QStringList TopLeft(const life::TCellField& field) {
    // Both start one past the last column and row, so any live cell lowers them. An empty field
    // gives CellCols+1 and CellRows+1, which --at rejects, so the caller asks only when some cell
    // is live.
    int c0 = life::CellCols + 1, r0 = life::CellRows + 1;
    for (int c = 1; c <= life::CellCols; ++c)
        for (int r = 1; r <= life::CellRows; ++r)
            if (field(c, r)) c0 = std::min(c0, c), r0 = std::min(r0, r);
    // The result is returned as strings so it can be appended directly after "--at" on a command
    // line.
    return {QString::number(c0), QString::number(r0)};
}

// The directory of sample RLE files, given to the build as a compile-time definition.
const QString Samples = QStringLiteral(TAMBRIS_SAMPLES);

}  // namespace

// One temporary directory serves every test function. Data rows reuse the same file names, so each
// row overwrites or removes what the previous row left.
class ConvertTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // Paths built here lie inside the temporary directory, which QTemporaryDir deletes together
    // with its contents when the test object goes.
    QString Temp(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

  private slots:
    // Both the general help and the command's own help must name convert. The command's help must
    // show its options, so a renamed option fails here.
    void helpNamesTheCommand() {
        QVERIFY(Cli({QStringLiteral("--help")}).out.contains("convert"));
        const Run help = Cli({QStringLiteral("convert"), QStringLiteral("--help")});
        QCOMPARE(help.status, 0);
        QVERIFY(help.out.startsWith("Usage: tambris-cli convert IN OUT"));
        QVERIFY(help.out.contains("[--at C R] [--rule MIN MAX BORN]"));
    }

    // There is one row per .tmb file in the patterns directory, named after the file, so a failure
    // names the sample.
    void samplePatternsGoToRleAndBackUnchanged_data() {
        QTest::addColumn<QString>("path");
        const QDir patterns(QStringLiteral(TAMBRIS_PATTERNS));
        for (const QString& name : patterns.entryList({QStringLiteral("*.tmb")}))
            QTest::newRow(qPrintable(name)) << patterns.filePath(name);
    }
    void samplePatternsGoToRleAndBackUnchanged() {
        QFETCH(QString, path);
        // Every row writes the same two scratch files, which is fine because rows run one after
        // another.
        const QString rle = Temp("sample.rle"), back = Temp("back.tmb");
        const Run there = Cli({QStringLiteral("convert"), path, rle});
        QCOMPARE(there.status, 0);
        // With a file as OUT, nothing may go to standard output.
        QVERIFY(there.out.isEmpty());
        // The exported RLE must begin with the engine's origin comment before anything else.
        QVERIFY(ReadAll(rle).startsWith(life::RleOriginComment));
        const Run again = Cli({QStringLiteral("convert"), rle, back});
        QCOMPARE(again.status, 0);
        // A warning on the way back would mean the RLE lost something the pattern file had.
        QVERIFY(again.err.isEmpty());
        QCOMPARE(ReadAll(back), Canonical(path));
    }

    void writesTheRleOfAField() {
        const QString tmb = Temp("pair.tmb");
        // The header "3 4 2" holds the survival range 3 to 4 and the birth count 2, hence rule
        // B2/S34H in the expected RLE. The two lines after it are column and row pairs.
        WriteAll(tmb, "3 4 2\r\n30 68\r\n31 67\r\n");
        // "-" as OUT sends the RLE to standard output, and the .tmb input decides the direction.
        const Run run = Cli({QStringLiteral("convert"), tmb, QStringLiteral("-")});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QByteArray(life::RleOriginComment) +
                              "\n#CXRLE Pos=0,0\nx = 2, y = 1, rule = B2/S34H\n2o!\n");
    }

    // The sample has no position line, so with no --at the cells land in the middle of the field.
    void readsAnRleFromElsewhere() {
        const QString out = Temp("elsewhere.tmb");
        const Run run =
            Cli({QStringLiteral("convert"), Samples + QStringLiteral("/elsewhere.rle"), out});
        QCOMPARE(run.status, 0);
        QVERIFY(run.err.isEmpty());
        // Centred on the interior, since the file records no position.
        QCOMPARE(ReadAll(out), QByteArray("3 4 2\r\n29 68\r\n30 66\r\n30 67\r\n30 70\r\n30 71\r\n"
                                          "32 66\r\n32 68\r\n"));
        // With --at 5 5, the least column and the least row of the output are both 5, which is
        // what the Golly comparison below relies on.
        const Run placed = Cli({QStringLiteral("convert"),
                                Samples + QStringLiteral("/elsewhere.rle"), QStringLiteral("-"),
                                QStringLiteral("--at"), QStringLiteral("5"), QStringLiteral("5")});
        QCOMPARE(placed.status, 0);
        QCOMPARE(placed.out,
                 QByteArray("3 4 2\r\n5 6\r\n5 7\r\n5 10\r\n6 5\r\n6 9\r\n8 5\r\n8 7\r\n"));
    }

    // Golly's spellings of one pattern all give the same pattern file.
    void readsWhatGollyReads_data() {
        // Every row spells the same two-row pattern, three live cells over one, so all rows must
        // give one and the same four-cell pattern file.
        QTest::addColumn<QByteArray>("input");
        QTest::newRow("canonical") << QByteArray("x = 3, y = 2, rule = B2/S34H\n3o$bo!\n");
        QTest::newRow("no slash") << QByteArray("x = 3, y = 2, rule = B2S34H\n3o$bo!\n");
        // Here survival comes first and birth after the slash, so "34/2" equals B2/S34.
        QTest::newRow("survival/birth") << QByteArray("x = 3, y = 2, rule = 34/2H\n3o$bo!\n");
        QTest::newRow("text after the rule")
            << QByteArray("x = 3, y = 2, rule = B2/S34H, extra = 1\n3o$bo!\n");
        QTest::newRow("no final !") << QByteArray("x = 3, y = 2, rule = B2/S34H\n3o$bo\n");
        QTest::newRow("A and .") << QByteArray("x = 3, y = 2, rule = B2/S34H\n3A$.A!\n");
        // In the expected file, x and y must both count as live cells, since the four cells
        // survive.
        QTest::newRow("lone x and y") << QByteArray("x = 3, y = 2, rule = B2/S34H\nx2y$bx!\n");
        QTest::newRow("CR LF") << QByteArray(
            "#N l\r\nx = 3, y = 2, rule = B2/S34H\r\n3o$\r\nbo!\r\n");
        QTest::newRow("lone CR") << QByteArray("#N l\rx = 3, y = 2, rule = B2/S34H\r3o$\rbo!\r");
        QTest::newRow("byte-order mark")
            << QByteArray("\xEF\xBB\xBFx = 3, y = 2, rule = B2/S34H\n3o$bo!\n");
        QTest::newRow("byte-order mark and comment")
            << QByteArray("\xEF\xBB\xBF#N l\r\nx = 3, y = 2, rule = B2/S34H\r\n3o$bo!\r\n");
        // Header sizes that disagree with the body, larger or negative, must not be refused.
        QTest::newRow("header larger than the body")
            << QByteArray("x = 500, y = 500, rule = B2/S34H\n3o$bo!\n");
        QTest::newRow("negative header") << QByteArray("x = -3, y = 2, rule = B2/S34H\n3o$bo!\n");
        QTest::newRow("H set apart") << QByteArray("x = 3, y = 2, rule = B2/S34 H\n3o$bo!\n");
        QTest::newRow("no S") << QByteArray("x = 3, y = 2, rule = B2/34H\n3o$bo!\n");
        QTest::newRow("no B") << QByteArray("x = 3, y = 2, rule = 2/S34H\n3o$bo!\n");
    }
    // The input path ends in .rle, but the step command below must still read it by content. With
    // zero generations, its output must equal what convert wrote.
    void readsWhatGollyReads() {
        QFETCH(QByteArray, input);
        const QString in = Temp("golly.rle"), out = Temp("golly.tmb");
        WriteAll(in, input);
        const Run run = Cli({QStringLiteral("convert"), in, out});
        QCOMPARE(run.status, 0);
        QVERIFY2(run.err.isEmpty(), run.err.constData());
        QCOMPARE(ReadAll(out), QByteArray("3 4 2\r\n30 68\r\n30 69\r\n30 70\r\n31 67\r\n"));
        // Told from a pattern file by its content, as every command reads it.
        const Run step = Cli({"step", in, "-n0", "--to", "tmb"});
        QCOMPARE(step.status, 0);
        QCOMPARE(step.out, ReadAll(out));
    }

    // Centred or placed, a pattern as wide as the field keeps all its cells.
    void aPatternThatFitsKeepsEveryCell_data() {
        // An empty list adds no option, so the pattern is centred. "--at 1 8" pins its least
        // column to the first one.
        QTest::addColumn<QStringList>("placement");
        QTest::newRow("centred") << QStringList();
        QTest::newRow("--at 1 8") << QStringList{"--at", "1", "8"};
    }
    void aPatternThatFitsKeepsEveryCell() {
        QFETCH(QStringList, placement);
        const QString in = Temp("wide.rle"), out = Temp("wide.tmb");
        // One row of 120 live cells is exactly as wide as the field can hold. Any cell dropped at
        // an edge leaves fewer than 120.
        WriteAll(in, "x = 120, y = 1, rule = B2/S3H\n120o!\n");
        const Run run = Cli(QStringList{QStringLiteral("convert"), in, out} + placement);
        QCOMPARE(run.status, 0);
        QVERIFY2(run.err.isEmpty(), run.err.constData());
        life::TCellField field;
        // Loading the written file back lets the engine count cells rather than compare text whose
        // order could differ.
        life::LoadField(field, out.toStdString());
        QCOMPARE(life::LiveCellCount(field), 120);
    }

    // Rule values that the rule string says in another form come back.
    void ruleValuesComeBackAsTheyWere_data() {
        // "5 2 3" has a survival range that is empty because min exceeds max, so the rule reads
        // B3/S. In "0 9 7", the birth count 7 lies beyond the six neighbours and the range covers
        // every count, giving B/S0123456H. The last row has no cells and values outside any count.
        // In every row, the pattern file that comes back must match byte for byte.
        QTest::addColumn<QByteArray>("tmb");
        QTest::newRow("5 2 3 is B3/S") << QByteArray("5 2 3\r\n10 12\r\n");
        QTest::newRow("0 9 7 is B/S0123456H") << QByteArray("0 9 7\r\n10 12\r\n11 11\r\n");
        QTest::newRow("-4 9 12") << QByteArray("-4 9 12\r\n");
    }
    void ruleValuesComeBackAsTheyWere() {
        QFETCH(QByteArray, tmb);
        const QString in = Temp("values.tmb"), rle = Temp("values.rle"), back = Temp("back.tmb");
        WriteAll(in, tmb);
        // Only the status of the export matters here; the check is on the second conversion.
        QCOMPARE(Cli({QStringLiteral("convert"), in, rle}).status, 0);
        const Run run = Cli({QStringLiteral("convert"), rle, back});
        QCOMPARE(run.status, 0);
        QCOMPARE(ReadAll(back), tmb);
    }

    void standardInputAndOutput() {
        // Rule values 3 3 2 mean survival on exactly 3 and birth on 2, hence "B2/S3H".
        const QByteArray tmb = "3 3 2\r\n10 12\r\n11 11\r\n";
        // With "-" on both sides there is no extension to go by, so --to gives the direction.
        // Without it, the call is the "no direction" usage error.
        const Run rle = Cli({QStringLiteral("convert"), QStringLiteral("-"), QStringLiteral("-"),
                             QStringLiteral("--to"), QStringLiteral("rle")},
                            tmb);
        QCOMPARE(rle.status, 0);
        QVERIFY(rle.out.contains("rule = B2/S3H\n"));
        // The RLE from the first run is fed back through standard input and must give the original
        // bytes.
        const Run back = Cli({QStringLiteral("convert"), QStringLiteral("-"), QStringLiteral("-"),
                              QStringLiteral("--to"), QStringLiteral("tmb")},
                             rle.out);
        QCOMPARE(back.status, 0);
        QCOMPARE(back.out, tmb);
        const QString file = Temp("stdin.tmb");
        // Reading from standard input while writing to a named .tmb file takes its direction from
        // OUT's extension.
        QCOMPARE(Cli({QStringLiteral("convert"), QStringLiteral("-"), file}, rle.out).status, 0);
        QCOMPARE(ReadAll(file), tmb);
    }

    void birthOnZeroIsWrittenWithAWarning() {
        const QString tmb = Temp("b0.tmb"), rle = Temp("b0.rle");
        // Rule values 1 2 0 give survival on 1 or 2 and birth on no neighbours, written B0/S12H.
        // The file is still written and the status stays 0; only a warning goes to standard error.
        WriteAll(tmb, "1 2 0\r\n20 20\r\n");
        const Run run = Cli({QStringLiteral("convert"), tmb, rle});
        QCOMPARE(run.status, 0);
        QVERIFY(ReadAll(rle).contains("rule = B0/S12H\n"));
        QVERIFY(run.err.startsWith("tambris-cli: warning: Golly will not run B0/S12H"));
    }

    void cellsOffTheFieldAreDroppedWithTheWindowsWarning() {
        const QString rle = Temp("edge.rle"), out = Temp("edge.tmb");
        // The position line places the two cells so that one of them falls outside the field. The
        // run still succeeds, and the warning names the input file.
        WriteAll(rle, "#CXRLE Pos=60,63\nx = 2, y = 1, rule = B2/S3H\n2o!\n");
        const Run run = Cli({QStringLiteral("convert"), rle, out});
        QCOMPARE(run.status, 0);
        QCOMPARE(QString::fromUtf8(run.err).trimmed(),
                 QStringLiteral("tambris-cli: warning: ") + rle + ": " +
                     QString::fromUtf8(life::DroppedCellsWarning));
        // One cell is left; the one off the field is gone.
        QCOMPARE(ReadAll(out), QByteArray("3 3 2\r\n60 134\r\n"));
    }

    void aMissingRuleNeedsRuleValues() {
        const QString rle = Temp("norule.rle"), out = Temp("norule.tmb");
        // The header has no rule, so the conversion is refused with status 1 and no output file.
        WriteAll(rle, "x = 2, y = 1\n2o!\n");
        const Run refused = Cli({QStringLiteral("convert"), rle, out});
        QCOMPARE(refused.status, 1);
        QVERIFY(refused.err.contains("no rule"));
        QVERIFY(refused.err.contains("--rule MIN MAX BORN"));
        QVERIFY(!QFileInfo::exists(out));
        // The rule values are taken as given, even -1, and are written into the header unchanged.
        // "--at 10 11" makes 10 the least column and 11 the least row.
        const Run given = Cli({QStringLiteral("convert"), rle, out, QStringLiteral("--rule"),
                               QStringLiteral("-1"), QStringLiteral("9"), QStringLiteral("2"),
                               QStringLiteral("--at"), QStringLiteral("10"), QStringLiteral("11")});
        QCOMPARE(given.status, 0);
        QCOMPARE(ReadAll(out), QByteArray("-1 9 2\r\n10 12\r\n11 11\r\n"));
    }

    void badInputLeavesNoFileOrTheOldOne_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("message");
        // The header is shared by the rows that only need a bad body.
        const QByteArray header = "x = 3, y = 1, rule = B2/S3H\n";
        QTest::newRow("bad header") << QByteArray("x = three\n3o!\n") << "line 1: bad header";
        // A pattern file given where an RLE is expected has no "x =" header, so it fails on its
        // first line.
        QTest::newRow("a pattern file") << QByteArray("3 3 2\r\n10 12\r\n") << "line 1: bad header";
        QTest::newRow("too wide") << QByteArray("x = 5, y = 1, rule = B2/S3H\n500o!\n")
                                  << "line 2: run count 500 reaches beyond the field";
        QTest::newRow("count beyond the field") << header + "130o!\n"
                                                << "line 2: run count 130 reaches beyond the field";
        // 2^31 does not fit a 32-bit signed count, and it is refused rather than wrapped.
        QTest::newRow("2^31 run count") << header + "2147483648o!\n"
                                        << "run count of 2^31";
        QTest::newRow("too large")
            << QByteArray("x = 99999999999999999999, y = 1, rule = B2/S3H\n128$o!\n")
            << "line 2: run count 128 reaches beyond the field";
        // The size 9 is passed because the literal holds zero bytes. Without it, the QByteArray
        // would stop at the first one.
        QTest::newRow("binary") << QByteArray(
                                       "\x7f"
                                       "ELF\x02\x01\x01\0\0",
                                       9)
                                << "not an RLE file";
        // A pattern file has one birth count, so two birth digits cannot be written in it.
        QTest::newRow("two birth counts")
            << QByteArray("x = 1, y = 1, rule = B23/S3H\no!\n")
            << "the rule B23/S3H cannot be written in a pattern file, whose three rule values say "
               "one birth count and one range of survival counts";
        QTest::newRow("repeated count") << QByteArray("x = 1, y = 1, rule = B22/S3H\no!\n")
                                        << "the birth count 2 is given twice";
        QTest::newRow("multi-state") << header + "2B!\n"
                                     << "multi-state";
        QTest::newRow("multi-state prefix") << header + "pA!\n"
                                            << "the multi-state cell 'pA'";
        QTest::newRow("bounded grid") << QByteArray("x = 1, y = 1, rule = B2/S3H:T60,120\no!\n")
                                      << "bad.rle: line 1: rule \"B2/S3H:T60,120\": the bounded "
                                         "grid \":T60,120\" is not read";
        QTest::newRow("the field's own bounded grid")
            << QByteArray("#N l\nx = 1, y = 1, rule = B2/S34H:P60,135\no!\n")
            << "bad.rle: line 2: rule \"B2/S34H:P60,135\": the bounded grid \":P60,135\" is not "
               "read, nor is any: even the Tambris field's own 60 x 135 hexagons, whose border "
               "cells always die, make no rectangle of Golly's";
        QTest::newRow("square grid")
            << QByteArray("x = 1, y = 1, rule = B3/S23\no!\n") << "not a hexagonal rule";
    }
    // Each row checks three outputs. A new file is never created, an existing file keeps its old
    // bytes, and standard output gets nothing. No hidden ".tmp" scratch file may remain after any
    // of them.
    void badInputLeavesNoFileOrTheOldOne() {
        QFETCH(QByteArray, input);
        QFETCH(QString, message);
        const QString in = Temp("bad.rle"), fresh = Temp("fresh.tmb"), old = Temp("old.tmb");
        WriteAll(in, input);
        // The fresh file is removed first because an earlier row may have left it, which would
        // make the existence check meaningless.
        QFile::remove(fresh);
        WriteAll(old, "2 3 1\r\n7 8\r\n");

        const Run run = Cli({QStringLiteral("convert"), in, fresh});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.startsWith("tambris-cli: "), run.err.constData());
        QVERIFY2(QString::fromUtf8(run.err).contains(message), run.err.constData());
        QVERIFY(!QFileInfo::exists(fresh));
        // A failed conversion onto an existing file must leave that file's contents as they were.
        QCOMPARE(Cli({QStringLiteral("convert"), in, old}).status, 1);
        QCOMPARE(ReadAll(old), QByteArray("2 3 1\r\n7 8\r\n"));
        QCOMPARE(Cli({QStringLiteral("convert"), QStringLiteral("-"), QStringLiteral("-"),
                      QStringLiteral("--to"), QStringLiteral("tmb")},
                     input)
                     .out,
                 QByteArray());
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral(".*.tmp")}, QDir::Hidden | QDir::Files),
                 QStringList());
    }

    // A missing input file gives status 1 and a message ending in "File not found".
    void missingInputIsTheUsualError() {
        const Run run = Cli({QStringLiteral("convert"), Temp("none.rle"), Temp("none.tmb")});
        QCOMPARE(run.status, 1);
        QCOMPARE(run.err.trimmed(),
                 "tambris-cli: " + Temp("none.rle").toUtf8() + ": File not found");
    }

    // Column and row each say their own range.
    void aBadPlaceSaysItsRange_data() {
        // Columns run from 1 to 60 and rows from 1 to 135. A non-number is reported with the
        // column's range like any out-of-range value.
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("message");
        QTest::newRow("column 0") << "0"
                                  << "5"
                                  << "column '0' (expected 1 to 60)";
        QTest::newRow("column 61") << "61"
                                   << "5"
                                   << "column '61' (expected 1 to 60)";
        QTest::newRow("column 200") << "200"
                                    << "5"
                                    << "column '200' (expected 1 to 60)";
        QTest::newRow("column not a number") << "x"
                                             << "5"
                                             << "column 'x' (expected 1 to 60)";
        QTest::newRow("row 136") << "5"
                                 << "136"
                                 << "row '136' (expected 1 to 135)";
        QTest::newRow("row 0") << "5"
                               << "0"
                               << "row '0' (expected 1 to 135)";
    }
    void aBadPlaceSaysItsRange() {
        QFETCH(QString, column);
        QFETCH(QString, row);
        QFETCH(QString, message);
        // A one-cell RLE arrives on standard input, so only the --at values can fail. Only the
        // first line of standard error is compared, because usage text may follow it.
        const Run run = Cli({"convert", "-", "-", "--to", "tmb", "--at", column, row},
                            "x = 1, y = 1, rule = B2/S3H\no!\n");
        QCOMPARE(run.status, 2);
        QCOMPARE(QString::fromUtf8(run.err).section(QLatin1Char('\n'), 0, 0),
                 "tambris-cli: invalid value for --at: " + message);
    }

    // Every row is a command-line mistake. It must exit with 2, print usage on standard error and
    // write nothing to standard output.
    void badCommandLinesPrintUsageAndExitWithTwo_data() {
        QTest::addColumn<QStringList>("arguments");
        const QString rle = Samples + QStringLiteral("/elsewhere.rle");
        const QString tmb = QStringLiteral(TAMBRIS_PATTERNS "/pair.tmb");
        QTest::newRow("one file") << QStringList{"convert", rle};
        // Both names have the same format, so there is nothing to convert.
        QTest::newRow("both rle") << QStringList{"convert", rle, "out.rle"};
        QTest::newRow("both tmb") << QStringList{"convert", tmb, "out.tmb"};
        QTest::newRow("no direction") << QStringList{"convert", "-", "-"};
        QTest::newRow("unknown extensions") << QStringList{"convert", "a.txt", "b.txt"};
        QTest::newRow("bad --to") << QStringList{"convert", rle, "-", "--to", "png"};
        // --to names RLE while OUT's extension says pattern file, and the two disagree.
        QTest::newRow("--to against OUT") << QStringList{"convert", rle, "x.tmb", "--to", "rle"};
        QTest::newRow("--at column 0") << QStringList{"convert", rle, "-", "--at", "0", "5"};
        QTest::newRow("--at column 61") << QStringList{"convert", rle, "-", "--at", "61", "5"};
        QTest::newRow("--at row 136") << QStringList{"convert", rle, "-", "--at", "5", "136"};
        QTest::newRow("--at one value") << QStringList{"convert", rle, "-", "--at", "5"};
        QTest::newRow("--rule two values") << QStringList{"convert", rle, "-", "--rule", "3", "3"};
        QTest::newRow("--rule not numbers")
            << QStringList{"convert", rle, "-", "--rule", "a", "b", "c"};
        // 2147483648 is 2^31, one more than a 32-bit signed value holds.
        QTest::newRow("--rule beyond 32 bits")
            << QStringList{"convert", rle, "-", "--rule", "3", "3", "2147483648"};
        // --at places an RLE's cells; a pattern file already has positions, so the option is
        // refused.
        QTest::newRow("--at for a pattern file")
            << QStringList{"convert", tmb, "-", "--at", "5", "5"};
    }
    void badCommandLinesPrintUsageAndExitWithTwo() {
        QFETCH(QStringList, arguments);
        const Run run = Cli(arguments);
        QCOMPARE(run.status, 2);
        QVERIFY(run.out.isEmpty());
        QVERIFY(run.err.startsWith("tambris-cli: "));
        QVERIFY(run.err.contains("Usage: tambris-cli convert"));
    }

    // Golly's batch tool runs the exported pattern; mapped back to our cells,
    // its generations are ours. Fields stay away from the border, where our
    // cells die and Golly's plane goes on.
    void bgollyRunsTheSameGenerations_data() {
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("born");
        QTest::addColumn<int>("generations");
        QTest::addColumn<quint32>("seed");
        // The triples are survival min, survival max and birth count. Each is paired with 1, 6 and
        // 25 generations, making eighteen rows.
        const int rules[][3] = {{3, 3, 2}, {3, 4, 2}, {1, 2, 3}, {2, 4, 3}, {2, 3, 4}, {0, 6, 5}};
        for (const auto& rule : rules)
            for (const int generations : {1, 6, 25})
                QTest::addRow("%s -m %d",
                              life::FormatGollyRule({rule[0], rule[1], rule[2]}).c_str(),
                              generations)
                    << rule[0] << rule[1] << rule[2] << generations
                    << quint32(100 * rule[0] + 10 * rule[1] + rule[2] + generations);
    }
    void bgollyRunsTheSameGenerations() {
        const QString bgolly = QStandardPaths::findExecutable(QStringLiteral("bgolly"));
        // Without Golly's batch tool there is nothing to compare against, so the row is skipped
        // rather than failed.
        if (bgolly.isEmpty()) QSKIP("bgolly is not installed (Debian package golly)");
        QFETCH(int, min);
        QFETCH(int, max);
        QFETCH(int, born);
        QFETCH(int, generations);
        QFETCH(quint32, seed);
        const life::RuleValues rule{min, max, born};

        // A small soup in the middle, kept only if no live cell comes near
        // the border in the generations run.
        QRandomGenerator random(seed);
        life::TCellField field;
        for (int c = 25; c <= 35; ++c)
            for (int r = 58; r <= 78; ++r) field(c, r) = random.bounded(3) == 0;
        // NextGeneration reads the rule from these globals, so they must be set before the
        // stepping below.
        life::ContinueLifeMin = min;
        life::ContinueLifeMax = max;
        life::BornCount = born;
        // Only a copy is stepped, so the initial soup stays intact for export.
        life::TCellField later = field;
        // The check comes before each step, so the fields after 0 through the given number of
        // generations are all checked. The last step's result is never checked.
        for (int g = 0; g <= generations; ++g) {
            for (int c = 1; c <= life::CellCols; ++c)
                for (int r = 1; r <= life::CellRows; ++r)
                    if (later(c, r) && (c < 3 || c > 58 || r < 5 || r > 131))
                        QSKIP("the soup reaches the border: no comparison with Golly");
            life::NextGeneration(later);
        }

        const QString tmb = Temp("soup.tmb"), rle = Temp("soup.rle"), ours = Temp("ours.tmb"),
                      theirs = Temp("theirs.rle"), back = Temp("theirs.tmb");
        // The same field and rule go to both tools: ours steps the pattern file, and bgolly runs
        // the exported RLE.
        WriteAll(tmb, Tmb(field, rule));
        QCOMPARE(Cli({QStringLiteral("convert"), tmb, rle}).status, 0);
        QCOMPARE(Cli({QStringLiteral("step"), tmb, QStringLiteral("-n"),
                      QString::number(generations), QStringLiteral("-o"), ours})
                     .status,
                 0);
        // bgolly gets the generation count, the output path and the RLE as its last argument.
        const Run golly =
            Execute(bgolly, {QStringLiteral("-q"), QStringLiteral("-q"), QStringLiteral("-m"),
                             QString::number(generations), QStringLiteral("-o"), theirs, rle});
        QCOMPARE(golly.status, 0);

        // Golly writes no position: put its pattern where ours lies.
        life::TCellField expected;
        life::LoadField(expected, ours.toStdString());
        QStringList arguments{QStringLiteral("convert"), theirs, back};
        // A soup that died out has no top-left corner. Passing TopLeft's out-of-range values would
        // be a usage error, so --at is left off.
        if (life::LiveCellCount(expected) > 0)
            arguments << QStringLiteral("--at") << TopLeft(expected);
        const Run mapped = Cli(arguments);
        QCOMPARE(mapped.status, 0);
        // The byte comparison needs the same cells and the same rule values in both files.
        QCOMPARE(ReadAll(back), ReadAll(ours));
    }
};

// The tests need no GUI, so the runner is the GUI-less one, with a core application only.
QTEST_GUILESS_MAIN(ConvertTest)
#include "ConvertTest.moc"
