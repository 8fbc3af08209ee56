// The batch tool as scripts use it: the real executable, real files.
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

#include "FieldPicture.h"
#include "Life.h"

#include "CliRun.h"

using namespace clitest;

namespace {

// What the engine itself makes of a file advanced n generations.
QByteArray Expected(const QString& path, int n) {
    // The field starts default-constructed, and LoadField fills it from the file at path.
    life::TCellField field;
    life::LoadField(field, path.toStdString());
    // With n equal to 0 the loaded field is formatted as it is, which is what "-n 0" must print.
    for (int i = 0; i < n; ++i) life::NextGeneration(field);
    // FormatPattern returns a std::string, turned into bytes so that it compares directly with
    // ReadAll.
    return QByteArray::fromStdString(life::FormatPattern(field));
}

}  // namespace

// Each private slot runs the built tool through Cli and checks its exit status, standard output
// and standard error against fixed text or against what the engine computes in this process.
// QtTest runs each _data slot first, then runs its partner once per row. Every slot shares the one
// QTemporaryDir, so names such as out.tmb or b24.rle are rewritten from row to row and from slot
// to slot.
class CliTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

  private slots:
    // Passes only if the tool's help exits with 0 and names each of the three commands, and if
    // each of those commands' own help also exits with 0 and starts with that command's usage
    // line.
    void helpForTheToolAndEachCommand() {
        const Run tool = Cli({QStringLiteral("--help")});
        QCOMPARE(tool.status, 0);
        // Only step, random and render are checked here, although other slots run analyse, census,
        // animate and atlas.
        for (const char* command : {"step", "random", "render"}) {
            QVERIFY(tool.out.contains(command));
            // The command word comes first and --help second, so this is the command's own help
            // and not the tool's.
            const Run help = Cli({QString::fromLatin1(command), QStringLiteral("--help")});
            QCOMPARE(help.status, 0);
            QVERIFY(help.out.startsWith(QByteArray("Usage: tambris-cli ") + command));
        }
    }

    // One generation of pair.tmb must give the fixed text, and two generations must give back the
    // file byte for byte. So the pattern returns after two steps, and the file is already written
    // exactly as the tool writes it.
    void stepsThePairIntoItsPartner() {
        const Run run = Cli({QStringLiteral("step"), Pattern("pair.tmb")});
        QCOMPARE(run.status, 0);
        // With no -o the field goes to standard output, with CRLF line ends and the three rule
        // values first.
        QCOMPARE(run.out, QByteArray("3 3 2\r\n10 11\r\n11 11\r\n"));
        QCOMPARE(Cli({QStringLiteral("step"), Pattern("pair.tmb"), QStringLiteral("-n"),
                      QStringLiteral("2")})
                     .out,
                 ReadAll(Pattern("pair.tmb")));
    }

    // Makes one row for each .tmb file in the sample folder and each of the counts 0, 1, 7 and
    // 1000, named like "pair.tmb -n 7".
    void everySamplePatternStepsAsTheEngineDoes_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("generations");
        const auto files =
            QDir(QStringLiteral(TAMBRIS_PATTERNS)).entryList({QStringLiteral("*.tmb")});
        // With no sample files there would be no rows, and the slot would pass without testing
        // anything; this check makes an empty folder fail.
        QVERIFY(!files.isEmpty());
        for (const QString& name : files)
            for (int n : {0, 1, 7, 1000})
                QTest::addRow("%s -n %d", qPrintable(name), n)
                    << QDir(QStringLiteral(TAMBRIS_PATTERNS)).filePath(name) << n;
    }
    // Compares the tool with the engine linked into this test, for every sample. The 0 row checks
    // that loading and writing back agree with FormatPattern. The 1000 row checks that long runs
    // agree too.
    void everySamplePatternStepsAsTheEngineDoes() {
        QFETCH(QString, path);
        QFETCH(int, generations);
        // Every row writes the same out.tmb, so each ReadAll sees only the current row's output.
        const QString out = dir.filePath(QStringLiteral("out.tmb"));
        const Run run = Cli({QStringLiteral("step"), path, QStringLiteral("-n"),
                             QString::number(generations), QStringLiteral("-o"), out});
        QCOMPARE(run.status, 0);
        // With -o naming a file, nothing may reach standard output.
        QVERIFY(run.out.isEmpty());
        QCOMPARE(ReadAll(out), Expected(path, generations));
    }

    // The warning for dropped cells must be the only text on standard error. It reads
    // "tambris-cli: warning: ", then the path, then the engine's own DroppedCellsWarning text. The
    // run still exits with 0.
    void droppedCellsWarnOnStandardErrorOnly() {
        const Run run = Cli({QStringLiteral("step"), Pattern("corners.tmb"), QStringLiteral("-n"),
                             QStringLiteral("0")});
        QCOMPARE(run.status, 0);
        QCOMPARE(QString::fromUtf8(run.err).trimmed(),
                 QStringLiteral("tambris-cli: warning: ") + Pattern("corners.tmb") + ": " +
                     QString::fromUtf8(life::DroppedCellsWarning));
        // Standard output still carries the field that was kept: a rule line and three cell lines.
        QCOMPARE(run.out, QByteArray("2 3 1\r\n7 8\r\n10 20\r\n60 135\r\n"));
    }

    // Read as the window reads it, but likelier a truncated file than a wish.
    void aFileWithoutARuleLineWarns_data() {
        // The empty, all-NUL and blank-line rows have no rule line and so must warn. A rule line,
        // even one holding a single value, must not warn.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("warns");
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("NUL bytes only") << QByteArray(4096, '\0') << true;
        QTest::newRow("blank lines only") << QByteArray("\r\n \r\n") << true;
        QTest::newRow("rules alone") << QByteArray("0 0 0\r\n") << false;
        QTest::newRow("one rule value") << QByteArray("4") << false;
    }
    // A missing rule line is a warning, not an error: the run exits with 0 and still writes a
    // field.
    void aFileWithoutARuleLineWarns() {
        QFETCH(QByteArray, content);
        QFETCH(bool, warns);
        const QString path = dir.filePath(QStringLiteral("norule.tmb"));
        WriteAll(path, content);
        const Run run = Cli({"step", path, "-n", "0"});
        QCOMPARE(run.status, 0);
        // Only the "one rule value" row starts with '4', and its output must begin "4 0 0". The
        // values it lacks come out as 0, just as "0 0 0" does for every row without a rule line.
        QVERIFY(run.out.startsWith(content.startsWith('4') ? "4 0 0\r\n" : "0 0 0\r\n"));
        // QVERIFY2 prints the whole of standard error when its start does not match.
        if (warns)
            QVERIFY2(
                run.err.startsWith("tambris-cli: warning: " + path.toUtf8() + ": no rule line"),
                run.err.constData());
        else
            QCOMPARE(run.err, QByteArray());
    }

    // "-" is standard input where a pattern is read, standard output where a file is written.
    void aDashIsTheStandardStream_data() {
        // Every row feeds pair.tmb on standard input, and start is the prefix that standard output
        // must begin with.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("start");
        QTest::newRow("step - -o -")
            << QStringList{"step", "-", "-o", "-"} << QByteArray("3 3 2\r\n10 11\r\n11 11\r\n");
        // Two generations give back the file, so this expected start is pair.tmb's own first
        // lines.
        QTest::newRow("step -") << QStringList{"step", "-", "-n", "2"}
                                << QByteArray("3 3 2\r\n10 10\r\n10 12\r\n");
        // random reads nothing, so the input given to it is ignored. "3 3 2\r\n1 3\r\n" is also
        // the start of the first random field checked in randomGivesTheFieldsAfterStart.
        QTest::newRow("random -o -")
            << QStringList{"random", "-o", "-"} << QByteArray("3 3 2\r\n1 3\r\n");
        QTest::newRow("render - -o -")
            << QStringList{"render", "-", "-o", "-"} << QByteArray("\x89PNG\r\n");
        // analyse names its source "standard input" when its file is "-".
        QTest::newRow("analyse -")
            << QStringList{"analyse", "-"} << QByteArray("source: standard input\nrules: 3 3 2\n");
        QTest::newRow("--series -") << QStringList{"analyse", "-", "--series", "-"}
                                    << QByteArray("generation,live,born,died\n0,2,0,0\n");
        QTest::newRow("--plot -") << QStringList{"analyse", "-", "--plot", "-"}
                                  << QByteArray("\x89PNG\r\n");
    }
    // For every use of "-", the output must be the only thing written. So standard error may hold
    // no message with the tool's prefix, neither an error nor a warning.
    void aDashIsTheStandardStream() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, start);
        const Run run = Cli(arguments, ReadAll(Pattern("pair.tmb")));
        QCOMPARE(run.status, 0);
        QVERIFY2(run.out.startsWith(start), run.out.left(80).constData());
        QVERIFY(!run.err.contains("tambris-cli"));
        // With --series on standard output, the CSV must stand alone there, with no "verdict" text
        // from the report mixed into it.
        if (arguments.contains("--series")) QVERIFY(!run.out.contains("verdict"));
        // A PNG written to a pipe must be complete. The last eight bytes of every PNG are the IEND
        // chunk's type and checksum.
        if (start.startsWith("\x89PNG"))
            QCOMPARE(run.out.right(8), QByteArray("IEND\xae\x42\x60\x82"));
    }

    // "--opt=value" as "--opt value"; after "--" every word is a file, even one named "-n".
    void optionsTakeEqualsAndADoubleDashEndsThem() {
        // The file goes between the options in one run and after them in the other, and both runs
        // must print the same JSON.
        const Run spaced = Cli({"analyse", Pattern("pair.tmb"), "--max", "10", "--json"});
        const Run joined = Cli({"analyse", "--max=10", Pattern("pair.tmb"), "--json"});
        QCOMPARE(spaced.status, 0);
        QCOMPARE(joined.out, spaced.out);
        QVERIFY(joined.out.contains("\"max_generations\": 10,"));

        // A copy of pair.tmb named "-n" lies in the temporary folder, so a bare "-n" given after
        // "--" finds that file as a relative path.
        QVERIFY(QFile::copy(Pattern("pair.tmb"), dir.filePath(QStringLiteral("-n"))));
        const std::string folder = dir.path().toStdString();
        // Execute is used directly to pass a 30-second limit and a function that runs in the child
        // before the tool starts.
        const Run dashed = Execute(QStringLiteral(TAMBRIS_CLI), {"step", "-n", "2", "--", "-n"}, {},
                                   30000, [folder] {
                                       // chdir makes the relative name "-n" resolve in the
                                       // temporary folder. If it fails, _exit ends the child at
                                       // once without running the parent's exit handlers, and
                                       // status 127 then fails the comparison below.
                                       if (chdir(folder.c_str()) != 0) _exit(127);
                                   });
        QCOMPARE(dashed.status, 0);
        // The "-n 2" before "--" is still an option, so two generations come back to pair.tmb.
        QCOMPARE(dashed.out, ReadAll(Pattern("pair.tmb")));
    }

    // --to chooses, over the output's extension where it names none; the
    // extension .rle or .tmb chooses without it.
    void patternsGoWhereToOrTheNameSays_data() {
        // Each row gives the command line, the file that should be written (empty when the output
        // is standard output) and the start of that output.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("out");  // the file written, empty for standard output
        QTest::addColumn<QByteArray>("start");
        const QString pair = Pattern("pair.tmb");
        // The header that every RLE output here is expected to open with.
        const QByteArray rle = "#C A 60 x 135 Tambris field";
        const QByteArray tmb = "3 3 2\r\n";
        // b24.rle is written while the data function runs, before any row runs.
        // aFormatThatCannotBeIsRefused_data writes the same file again.
        const QString b24 = dir.filePath("b24.rle");
        // Its rule can be written only as RLE, as the "B24 --to tmb" refusal in
        // aFormatThatCannotBeIsRefused shows.
        WriteAll(b24, "x = 2, y = 1, rule = B24/S135H\n2o!\n");
        // plain has no extension, so only --to can choose its format.
        const QString plain = dir.filePath("plain");
        const QString named = dir.filePath("named.rle");
        const QString tmbNamed = dir.filePath("named.tmb");
        QTest::newRow("step --to rle") << QStringList{"step", pair, "--to", "rle"} << "" << rle;
        // The value of --to is matched without regard to case, and "-o -" still means standard
        // output.
        QTest::newRow("step --to=RLE -o -")
            << QStringList{"step", pair, "--to=RLE", "-o", "-"} << "" << rle;
        QTest::newRow("step --to tmb") << QStringList{"step", pair, "--to", "tmb"} << "" << tmb;
        QTest::newRow("step -o plain --to rle")
            << QStringList{"step", pair, "-o", plain, "--to", "rle"} << plain << rle;
        QTest::newRow("step -o x.rle") << QStringList{"step", pair, "-o", named} << named << rle;
        // The .rle name alone is enough to carry the B24 rule into the output.
        QTest::newRow("step B24 -o x.rle") << QStringList{"step", b24, "-o", named} << named << rle;
        QTest::newRow("step B24 --to rle")
            << QStringList{"step", b24, "--to", "rle", "-n0"} << "" << rle;
        QTest::newRow("random -o x.rle") << QStringList{"random", "-o", named} << named << rle;
        QTest::newRow("random --to rle") << QStringList{"random", "--to", "rle"} << "" << rle;
        QTest::newRow("random -o x.tmb")
            << QStringList{"random", "-o", tmbNamed} << tmbNamed << tmb;
    }
    // The expected file is removed first, so a file left by an earlier row cannot make this row
    // pass.
    void patternsGoWhereToOrTheNameSays() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, out);
        QFETCH(QByteArray, start);
        QFile::remove(out);
        const Run run = Cli(arguments);
        QCOMPARE(run.status, 0);
        // The written output is read from the file when one is named, and from standard output
        // otherwise.
        const QByteArray written = out.isEmpty() ? run.out : ReadAll(out);
        QVERIFY2(written.startsWith(start), written.left(60).constData());
        // For RLE output the rule must also match. The sample pair and random fields carry B2/S3H,
        // and the B24 rows keep B24/S135H. The || binds tighter than ?:, so the whole test chooses
        // between the two strings.
        if (start.startsWith('#'))
            QVERIFY(written.contains(arguments.contains(Pattern("pair.tmb")) ||
                                             arguments.front() == "random"
                                         ? "rule = B2/S3H\n"
                                         : "rule = B24/S135H\n"));
    }

    // Each row gives the command line, the expected exit status and the first line of standard
    // error without its "tambris-cli: " prefix.
    void aFormatThatCannotBeIsRefused_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QString pair = Pattern("pair.tmb");
        const QString b24 = dir.filePath("b24.rle");
        WriteAll(b24, "x = 2, y = 1, rule = B24/S135H\n2o!\n");
        // An unknown --to value, or a --to that contradicts the output's extension, is a usage
        // error with status 2.
        QTest::newRow("--to gif") << QStringList{"step", pair, "--to", "gif"} << 2
                                  << "--to takes rle or tmb, not 'gif'";
        QTest::newRow("--to against the name")
            << QStringList{"step", pair, "--to", "rle", "-o", "x.tmb"} << 2
            << "x.tmb is not a .rle file";
        QTest::newRow("random --to against the name")
            << QStringList{"random", "--to", "tmb", "-o", "x.RLE"} << 2
            << "x.RLE is not a .tmb file";
        // A rule that a .tmb file cannot hold is an error with status 1, raised once the field is
        // to be written. The message names the output, here standard output, and says to give --to
        // rle.
        QTest::newRow("B24 --to tmb")
            << QStringList{"step", b24, "--to", "tmb"} << 1
            << "standard output: the rule B24/S135H cannot be written in a .tmb file, whose three "
               "rule values say one birth count and one range of survival counts; give --to rle";
    }
    void aFormatThatCannotBeIsRefused() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, message);
        const Run run = Cli(arguments);
        QCOMPARE(run.status, status);
        // Nothing may reach standard output before a refusal.
        QVERIFY(run.out.isEmpty());
        // Only the first line is compared, because usage errors add more lines after it.
        QCOMPARE(QString::fromUtf8(run.err).section(QLatin1Char('\n'), 0, 0),
                 QStringLiteral("tambris-cli: ") + message);
    }

    // random with no options must print a fixed first field. Its 2001 newlines are the rule line
    // and 2000 more lines.
    void randomGivesTheFieldsAfterStart() {
        const Run first = Cli({QStringLiteral("random")});
        QCOMPARE(first.status, 0);
        QVERIFY(first.out.startsWith("3 3 2\r\n1 3\r\n1 14\r\n1 17\r\n1 19\r\n1 22\r\n"));
        QCOMPARE(first.out.count('\n'), 2001);

        // --nth 3 must write the field that the engine's third RandomField call makes after
        // RandomSeed is reset to 0. So the tool starts from seed 0 and draws each earlier field in
        // turn.
        const QString out = dir.filePath(QStringLiteral("third.tmb"));
        QCOMPARE(Cli({QStringLiteral("random"), QStringLiteral("--nth"), QStringLiteral("3"),
                      QStringLiteral("-o"), out})
                     .status,
                 0);
        // This changes the engine's global seed inside the test process; no other slot here
        // depends on it.
        life::RandomSeed = 0;
        life::TCellField field;
        for (int i = 0; i < 3; ++i) life::RandomField(field);
        QCOMPARE(ReadAll(out), QByteArray::fromStdString(life::FormatPattern(field)));
    }

    // render must draw exactly what the test draws itself: the background of an empty field, with
    // the loaded live cells painted on it by polygon, at 1080 by 675.
    void renderDrawsWhatTheWindowShows() {
        const QString png = dir.filePath(QStringLiteral("mixed.png"));
        const Run run =
            Cli({QStringLiteral("render"), Pattern("mixed.tmb"), QStringLiteral("-o"), png});
        QCOMPARE(run.status, 0);
        QImage image(png);
        QCOMPARE(image.size(), QSize(1080, 675));
        life::TCellField field;
        life::LoadField(field, Pattern("mixed.tmb").toStdString());
        // The background comes from an empty TCellField, not from the loaded field.
        const QImage background = fieldpicture::MakeBackground(life::TCellField{});
        // The saved PNG is converted to RGB32 before comparing, so the images compare pixel by
        // pixel.
        QCOMPARE(image.convertToFormat(QImage::Format_RGB32),
                 fieldpicture::PaintLiveCellsByPolygon(background, field));
    }

    // The picture in the format its name says, the same pixels where the
    // format keeps them all.
    void renderWritesWhatTheExtensionSays_data() {
        // Each row gives the output name, the signature the file must start with, and whether its
        // pixels must equal the PNG's.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("magic");
        QTest::addColumn<bool>("lossless");
        QTest::newRow("png") << "x.png" << QByteArray("\x89PNG") << true;
        // With no extension the picture is a PNG.
        QTest::newRow("no extension") << "x" << QByteArray("\x89PNG") << true;
        // JPEG loses detail, so for these rows only the signature and the size are checked.
        QTest::newRow("jpg") << "x.jpg" << QByteArray("\xff\xd8\xff") << false;
        QTest::newRow("JPEG") << "x.JPEG" << QByteArray("\xff\xd8\xff") << false;
        QTest::newRow("webp") << "x.webp" << QByteArray("RIFF") << true;
        QTest::newRow("bmp") << "x.bmp" << QByteArray("BM") << true;
    }
    // The picture is read back for its size and, on lossless rows, compared with a PNG of the same
    // field written to standard output.
    void renderWritesWhatTheExtensionSays() {
        QFETCH(QString, name);
        QFETCH(QByteArray, magic);
        QFETCH(bool, lossless);
        const QString path = dir.filePath(name);
        const Run run = Cli({"render", Pattern("mixed.tmb"), "-o", path});
        QCOMPARE(run.status, 0);
        QVERIFY(ReadAll(path).startsWith(magic));
        const QImage image(path);
        QCOMPARE(image.size(), QSize(1080, 675));
        if (lossless) {
            const Run png = Cli({"render", Pattern("mixed.tmb"), "-o", "-"});
            QCOMPARE(image.convertToFormat(QImage::Format_RGB32),
                     QImage::fromData(png.out).convertToFormat(QImage::Format_RGB32));
        }
    }

    // An unsupported extension is a usage error with status 2. The file must not exist afterwards,
    // so the extension is refused before anything is written.
    void renderRefusesAPictureItCannotWrite() {
        const QString path = dir.filePath("x.gif");
        const Run run = Cli({"render", Pattern("mixed.tmb"), "-o", path});
        QCOMPARE(run.status, 2);
        QVERIFY(!QFile::exists(path));
        QCOMPARE(run.err.left(run.err.indexOf('\n')),
                 QByteArray("tambris-cli: render writes no .gif pictures here: name the picture "
                            ".png, .jpg, .jpeg, .webp, .bmp, or give no extension for PNG"));
    }

    // The plot and the sheet, as render's picture, in the format their name
    // says: the pixels of the PNG where the format keeps them all.
    void everyPictureIsWhatItsExtensionSays_data() {
        // OUT in these command lines stands for the picture's path, and MERGED for a CSV table;
        // the test slot replaces both before running.
        QTest::addColumn<QStringList>("arguments");  // OUT: the picture
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QByteArray>("magic");
        QTest::addColumn<bool>("lossless");
        const QStringList plot{"analyse", "--nth", "1", "--max", "300", "--plot", "OUT"};
        const QStringList sheet{"atlas", "--nth", "1", "--max", "100", "-o", "OUT"};
        // Each format appears in a row for analyse's plot and a row for atlas's sheet. PNG is not
        // listed because it is the reference every row compares against.
        const struct {
            const char* extension;
            QByteArray magic;
            bool lossless;
        } formats[] = {{"jpg", "\xff\xd8\xff", false},
                       {"JPEG", "\xff\xd8\xff", false},
                       {"webp", "RIFF", true},
                       {"bmp", "BM", true}};
        for (const auto& f : formats) {
            QTest::addRow("analyse --plot .%s", f.extension)
                << plot << f.extension << f.magic << f.lossless;
            QTest::addRow("atlas -o .%s", f.extension)
                << sheet << f.extension << f.magic << f.lossless;
        }
        // The --merge row needs the CSV that the test slot makes first.
        QTest::newRow("atlas --merge -o .bmp")
            << QStringList{"atlas", "--merge", "MERGED", "-o", "OUT"} << "bmp" << QByteArray("BM")
            << true;
    }
    void everyPictureIsWhatItsExtensionSays() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, extension);
        QFETCH(QByteArray, magic);
        QFETCH(bool, lossless);
        // Only the --merge row writes merged.csv, using atlas --csv with the same --nth and --max
        // as the sheet rows.
        const QString table = dir.filePath("merged.csv");
        if (arguments.contains("MERGED"))
            QCOMPARE(Cli({"atlas", "--nth", "1", "--max", "100", "--csv", table}).status, 0);
        // Returns a copy with the placeholders filled in. The anchors mean only an argument that
        // is exactly OUT or MERGED is replaced.
        const auto named = [&](const QString& name) {
            QStringList a = arguments;
            a.replaceInStrings(QRegularExpression("^OUT$"), name);
            a.replaceInStrings(QRegularExpression("^MERGED$"), table);
            return a;
        };
        // Names start with the command word, so analyse's and atlas's pictures do not overwrite
        // each other.
        const QString path = dir.filePath(arguments.first() + "-picture." + extension);
        const QString png = dir.filePath(arguments.first() + "-picture.png");
        const Run run = Cli(named(path));
        // On failure the tool's standard error is printed as the message.
        QVERIFY2(run.status == 0, run.err.constData());
        QVERIFY(ReadAll(path).startsWith(magic));
        // The same command line is run again to write the PNG reference. The lossless comparison
        // holds only if both runs draw the same pixels.
        QCOMPARE(Cli(named(png)).status, 0);
        const QImage image(path), reference(png);
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), reference.size());
        if (lossless)
            QCOMPARE(image.convertToFormat(QImage::Format_RGB32),
                     reference.convertToFormat(QImage::Format_RGB32));
    }

    // A .gif output must be refused by analyse --plot, atlas -o and atlas --merge alike.
    void everyPictureRefusesAnotherExtension_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("analyse --plot") << QStringList{"analyse", "--nth", "1", "--plot", "OUT"};
        QTest::newRow("atlas -o") << QStringList{"atlas", "--nth", "1", "-o", "OUT"};
        // The CSV named here does not exist, and status 2 is still expected, so the picture's
        // extension is checked before the table is read.
        QTest::newRow("atlas --merge -o")
            << QStringList{"atlas", "--merge", dir.filePath("no-such.csv"), "-o", "OUT"};
    }
    void everyPictureRefusesAnotherExtension() {
        QFETCH(QStringList, arguments);
        const QString path = dir.filePath("refused.gif");
        arguments.replaceInStrings(QRegularExpression("^OUT$"), path);
        const Run run = Cli(arguments);
        QCOMPARE(run.status, 2);
        QVERIFY(!QFile::exists(path));
        // The message starts with the command word, here taken from the first argument.
        QCOMPARE(run.err.left(run.err.indexOf('\n')),
                 "tambris-cli: " + arguments.first().toUtf8() +
                     " writes no .gif pictures here: name the picture .png, .jpg, .jpeg, .webp, "
                     ".bmp, or give no extension for PNG");
    }

    // The window's text, after the file and, in a pattern file, the line.
    void errorsPrintTheUsersTextAndExitWithOne_data() {
        // Each row gives the command line, the standard input and the whole expected message after
        // "tambris-cli: ": the path, the line when a pattern is being read, then the error text.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("message");
        // Writes content to a file in the temporary folder while the data function runs, and
        // returns its path.
        const auto file = [&](const char* name, const QByteArray& content) {
            const QString path = dir.filePath(QString::fromLatin1(name));
            WriteAll(path, content);
            return path;
        };
        // This file uses LF line ends, and its second line holds a value that is not a number.
        const QString bad = file("bad.tmb", "3 3 2\n1 0x\n");
        const QString late = file("late.tmb", "3 3 2\r\n10 11\r\n\r\n\r\n11 11 junk\r\n12 y\r\n");
        const QString rules = file("rules.tmb", "3 three 2\r\n10 11\r\n");
        const QString none = dir.filePath("none.tmb");
        QTest::newRow("missing file")
            << QStringList{"step", none} << QByteArray() << none + ": File not found";
        QTest::newRow("bad number")
            << QStringList{"step", bad} << QByteArray() << bad + ": line 2: Invalid numeric input";
        QTest::newRow("bad number after blank lines")
            << QStringList{"analyse", late} << QByteArray()
            << late + ": line 6: Invalid numeric input";
        QTest::newRow("bad rule value") << QStringList{"step", rules} << QByteArray()
                                        << rules + ": line 1: Invalid numeric input";
        // Input read from "-" is named "standard input" in place of a path.
        QTest::newRow("bad number on standard input")
            << QStringList{"step", "-"} << QByteArray("3 3 2\n1 0x\n")
            << "standard input: line 2: Invalid numeric input";
        // Reading a folder as a pattern gives "File access denied", not "File not found".
        QTest::newRow("folder as file") << QStringList{"step", dir.path()} << QByteArray()
                                        << dir.path() + ": File access denied";
        // An output in a folder that does not exist gives "File not found", naming the output
        // path.
        QTest::newRow("output folder missing")
            << QStringList{"step", Pattern("pair.tmb"), "-o", dir.filePath("no/such/out.tmb")}
            << QByteArray() << dir.filePath("no/such/out.tmb") + ": File not found";
        QTest::newRow("render of a missing file")
            << QStringList{"render", none, "-o", dir.filePath("x.png")} << QByteArray()
            << none + ": File not found";
    }
    // Errors in files or input exit with 1 and leave standard output empty. Standard error must
    // hold exactly one line.
    void errorsPrintTheUsersTextAndExitWithOne() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(QString, message);
        const Run run = Cli(arguments, input);
        QCOMPARE(run.status, 1);
        QVERIFY(run.out.isEmpty());
        QCOMPARE(QString::fromUtf8(run.err).trimmed(), QStringLiteral("tambris-cli: ") + message);
    }

    // Every row is a command line that must be refused as a usage error. The test slot checks only
    // the error's shape, not its text.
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
        // The value is just past 10^18, the top of step's -n range.
        QTest::newRow("absurd count") << QStringList{"step", pair, "-n", "1000000000000000001"};
        // This value is larger than even an unsigned 64-bit integer can hold, so it must be
        // refused rather than wrap around.
        QTest::newRow("huge count") << QStringList{"step", pair, "-n", "99999999999999999999999"};
        QTest::newRow("output twice") << QStringList{"step", pair, "-o", "a.tmb", "-o", "b.tmb"};
        // "--ru" begins both census's --rules and its --rule.
        QTest::newRow("ambiguous option") << QStringList{"census", "--ru", "3", "3", "2"};
        QTest::newRow("unknown short option with a value") << QStringList{"step", pair, "-x5"};
        // --nth counts from 1, so 0 is out of range.
        QTest::newRow("zeroth field") << QStringList{"random", "--nth", "0"};
        QTest::newRow("absurd field") << QStringList{"random", "--nth", "1073741825"};
        QTest::newRow("render without output") << QStringList{"render", pair};
        QTest::newRow("misspelt command") << QStringList{"analyze", pair};
        QTest::newRow("value for a switch") << QStringList{"analyse", pair, "--json=yes"};
        QTest::newRow("equals without option") << QStringList{"step", pair, "--=3"};
    }
    // The three lines checked are the error, the usage line and the pointer to --help, which ends
    // " --help' for more.".
    void badCommandLinesPrintUsageAndExitWithTwo() {
        QFETCH(QStringList, arguments);
        const Run run = Cli(arguments);
        QCOMPARE(run.status, 2);
        QVERIFY(run.out.isEmpty());
        QVERIFY(run.err.startsWith("tambris-cli: "));
        QVERIFY(run.err.contains("Usage: tambris-cli"));
        QVERIFY(run.err.endsWith(" --help' for more.\n"));
        QCOMPARE(run.err.count('\n'), 3);
    }

    // Each row gives the exact first line of standard error after "tambris-cli: ".
    void usageErrorsSayWhatIsWrong_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        const QString pair = Pattern("pair.tmb");
        // A misspelt command or option gets a "did you mean" suggestion when a close name exists;
        // "grow" gets none.
        QTest::newRow("analyze") << QStringList{"analyze", pair}
                                 << "unknown command 'analyze' (did you mean 'analyse'?)";
        QTest::newRow("rendr") << QStringList{"rendr"}
                               << "unknown command 'rendr' (did you mean 'render'?)";
        QTest::newRow("nothing near") << QStringList{"grow"} << "unknown command 'grow'";
        QTest::newRow("misspelt option") << QStringList{"analyse", pair, "--jsno"}
                                         << "unknown option '--jsno' (did you mean '--json'?)";
        QTest::newRow("required option") << QStringList{"render", pair} << "missing -o OUT.png";
        QTest::newRow("switch with a value")
            << QStringList{"analyse", pair, "--json=yes"} << "option --json takes no value";
        // A value joined to a switch is refused even when the rest of the command line is valid,
        // so --help=3 does not print help.
        QTest::newRow("bad joined value")
            << QStringList{"step", pair, "-o", "x", "--help=3"} << "option --help takes no value";
        // An ambiguous beginning lists every option it could mean.
        QTest::newRow("ambiguous beginning")
            << QStringList{"census", "--ru", "3", "3", "2"}
            << "option '--ru' is ambiguous; possibilities: '--rules' '--rule'";
        // A whole option name with characters added is not a beginning of that option; it is
        // unknown, but the suggestion still names --json.
        QTest::newRow("beginning of nothing")
            << QStringList{"analyse", pair, "--jsonx"}
            << "unknown option '--jsonx' (did you mean '--json'?)";
        QTest::newRow("two outputs") << QStringList{"step", pair, "-o", "a.tmb", "-o", "b.tmb"}
                                     << "option -o given twice, as 'a.tmb' and 'b.tmb': one file "
                                        "to write";
        // An abbreviation of an option is the same option, so "--ser=b.csv" after "--series a.csv"
        // is reported with both values.
        QTest::newRow("two outputs, one shortened")
            << QStringList{"analyse", pair, "--series", "a.csv", "--ser=b.csv"}
            << "option --series given twice, as 'a.csv' and 'b.csv': one file to write";
        QTest::newRow("unknown short option")
            << QStringList{"step", pair, "-x5"} << "unknown option '-x5'";
        QTest::newRow("tool option misspelt")
            << QStringList{"--verison"} << "unknown option '--verison' (did you mean '--version'?)";
    }
    void usageErrorsSayWhatIsWrong() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const Run run = Cli(arguments);
        QCOMPARE(run.status, 2);
        QCOMPARE(QString::fromUtf8(run.err).section(QLatin1Char('\n'), 0, 0),
                 QStringLiteral("tambris-cli: ") + message);
    }

    // The error, the one usage line and where the rest is: not the whole help.
    void usageErrorsPrintTheUsageLineAlone_data() {
        // Each row gives the whole of standard error: the error, then the command's usage line (or
        // the tool's), then where the full help is.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("err");
        QTest::newRow("command") << QStringList{"step", "--fast"}
                                 << QByteArray(
                                        "tambris-cli: unknown option '--fast'\n"
                                        "Usage: tambris-cli step FILE [-n N] [-o OUT] "
                                        "[--to rle|tmb]\n"
                                        "Try 'tambris-cli step --help' for more.\n");
        // A usage error stops the run before standard input is read.
        QTest::newRow("output twice") << QStringList{"render", "-", "-o", "x.png", "-o", "y.png"}
                                      << QByteArray(
                                             "tambris-cli: option -o given twice, as 'x.png' and "
                                             "'y.png': one file to write\n"
                                             "Usage: tambris-cli render FILE -o OUT.png\n"
                                             "Try 'tambris-cli render --help' for more.\n");
        // Errors at the tool's level show the general usage line and point to the tool's --help.
        QTest::newRow("tool") << QStringList{}
                              << QByteArray(
                                     "tambris-cli: no command given\n"
                                     "Usage: tambris-cli COMMAND [OPTIONS]\n"
                                     "Try 'tambris-cli --help' for more.\n");
        QTest::newRow("unknown command")
            << QStringList{"rendr"}
            << QByteArray(
                   "tambris-cli: unknown command 'rendr' (did you mean 'render'?)\n"
                   "Usage: tambris-cli COMMAND [OPTIONS]\n"
                   "Try 'tambris-cli --help' for more.\n");
    }
    // Standard error must match exactly, so no further help lines may follow the three.
    void usageErrorsPrintTheUsageLineAlone() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, err);
        const Run run = Cli(arguments);
        QCOMPARE(run.status, 2);
        QCOMPARE(run.err, err);
        QVERIFY(run.out.isEmpty());
    }

    // As getopt_long takes them: a value joined to a short option, a long
    // option by a beginning of its own, and the last of a repeated option.
    void optionsAsGnuToolsTakeThem_data() {
        // Each row pairs a command line with an equivalent, fully spelt-out one.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("same");
        const QString pair = Pattern("pair.tmb");
        QTest::newRow("-n2") << QStringList{"step", pair, "-n2"}
                             << QStringList{"step", pair, "-n", "2"};
        QTest::newRow("-o-") << QStringList{"step", pair, "-o-"}
                             << QStringList{"step", pair, "-o", "-"};
        QTest::newRow("--js") << QStringList{"analyse", pair, "--js", "--ma", "10"}
                              << QStringList{"analyse", pair, "--json", "--max", "10"};
        QTest::newRow("--ma=10") << QStringList{"analyse", pair, "--ma=10"}
                                 << QStringList{"analyse", pair, "--max", "10"};
        // Giving census the rule as --rule B2/S3H or as the three values of --rules must produce
        // the same run.
        QTest::newRow("--rule beside --rules")
            << QStringList{"census", "--soups", "3", "--rule", "B2/S3H"}
            << QStringList{"census", "--soups", "3", "--rules", "3", "3", "2"};
        // analyse has --rules too, as census has: there --rul is ambiguous.
        QTest::newRow("--rul is --rule alone in step")
            << QStringList{"step", pair, "--rul", "B2/S34H"}
            << QStringList{"step", pair, "--rule", "B2/S34H"};
        QTest::newRow("last -n") << QStringList{"step", pair, "-n", "1", "-n2"}
                                 << QStringList{"step", pair, "-n", "2"};
        QTest::newRow("last --max") << QStringList{"analyse", pair, "--max=3", "--max", "10"}
                                    << QStringList{"analyse", pair, "--max", "10"};
        // Naming the same output twice is not an error, and "-" is what no -o means already.
        QTest::newRow("same output twice")
            << QStringList{"step", pair, "-o", "-", "-o-"} << QStringList{"step", pair};
        QTest::newRow("--he") << QStringList{"step", "--he"} << QStringList{"step", "--help"};
        QTest::newRow("tool --he") << QStringList{"--he"} << QStringList{"--help"};
        QTest::newRow("tool --vers") << QStringList{"--vers"} << QStringList{"--version"};
    }
    // Both command lines must exit with 0 and produce the same standard output and standard error
    // byte for byte.
    void optionsAsGnuToolsTakeThem() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, same);
        const Run run = Cli(arguments);
        const Run expected = Cli(same);
        QCOMPARE(expected.status, 0);
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, expected.out);
        QCOMPARE(run.err, expected.err);
    }

    // The range an option's help gives is the one its check keeps: the help
    // line says `said`, and a value beyond it is refused saying `refused`.
    void rangesSaidAreRangesChecked_data() {
        // Each row gives the command line, the text that the option's help line must contain, and
        // the first line of the refusal.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("refused");
        const QString gif = dir.filePath("x.gif");
        QTest::newRow("census --soups 0")
            << QStringList{"census", "--soups", "0"}
            << "--soups N  how many random fields, 1 to 2^30"
            << "invalid value for --soups: '0' (expected 1 to 1073741824)";
        QTest::newRow("census --soups 2^30 + 1")
            << QStringList{"census", "--soups", "1073741825"}
            << "--soups N  how many random fields, 1 to 2^30"
            << "invalid value for --soups: '1073741825' (expected 1 to 1073741824)";
        // With the default --every the frame count for -n 100000 is 100001, one over the frame
        // limit, so this refusal is about frames and not the range of -n.
        QTest::newRow("animate -n 10^5")
            << QStringList{"animate", "--nth", "1", "-n", "100000", "-o", gif}
            << "-n N  generations to show after the first, 0 to 10^6 (default 100), in N div S + "
               "1 frames, at most 10^5: N up to 99999 S"
            << "too many frames: 100001 (N div S + 1, at most 100000; raise --every)";
        // With --every 100, 1000001 would give 1000001 div 100 + 1 = 10001 frames, within the
        // frame limit, so only the range of -n can refuse it.
        QTest::newRow("animate -n beyond 10^6")
            << QStringList{"animate", "--nth", "1", "-n", "1000001", "--every", "100", "-o", gif}
            << "-n N  generations to show after the first, 0 to 10^6"
            << "invalid value for -n: '1000001' (expected 0 to 1000000)";
        QTest::newRow("animate --every 0")
            << QStringList{"animate", "--nth", "1", "--every", "0", "-o", gif}
            << "--every S  generations from one frame to the next, 1 to 10^6"
            << "invalid value for --every: '0' (expected 1 to 1000000)";
        QTest::newRow("random --nth beyond")
            << QStringList{"random", "--nth", "1073741825"} << "--nth K  which field, 1 to 2^30"
            << "invalid value for --nth: '1073741825' (expected 1 to 1073741824)";
        // step reads pair.tmb from "-", so only the count can be refused.
        QTest::newRow("step -n beyond")
            << QStringList{"step", "-", "-n", "1000000000000000001"}
            << "-n N  generations to advance, 0 to 10^18"
            << "invalid value for -n: '1000000000000000001' (expected 0 to 1000000000000000000)";
    }
    void rangesSaidAreRangesChecked() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, said);
        QFETCH(QString, refused);
        QString line;
        // Scans the command's help for the line that starts with two spaces and the option's first
        // word, after tabs become two spaces. The last such line is kept. each is a copy, so
        // replace does not change the list.
        for (QString each : QString::fromUtf8(Cli({arguments[0], "--help"}).out).split('\n'))
            if (each.replace('\t', "  ").startsWith("  " + said.section(' ', 0, 0) + " "))
                line = each;
        QVERIFY2(line.contains(said), qPrintable(line));
        // pair.tmb goes on standard input for the rows that read "-"; the other commands ignore
        // it.
        const Run run = Cli(arguments, ReadAll(Pattern("pair.tmb")));
        QCOMPARE(run.status, 2);
        // Only the first line of standard error is compared, because the usage lines follow it.
        QCOMPARE(QString::fromUtf8(run.err).section('\n', 0, 0), "tambris-cli: " + refused);
    }

    // What a command cannot run without stands in its usage line unbracketed.
    void usageLinesShowRequiredOptions() {
        // render cannot run without -o, so -o stands unbracketed in its usage line.
        const Run render = Cli({"render", "--help"});
        QCOMPARE(render.out.left(render.out.indexOf('\n')),
                 QByteArray("Usage: tambris-cli render FILE -o OUT.png"));
        // step's -n, -o and --to are optional, so each appears in brackets.
        const Run step = Cli({"step", "--help"});
        QVERIFY(
            step.out.startsWith("Usage: tambris-cli step FILE [-n N] [-o OUT] [--to rle|tmb]\n"));
    }
};

// Builds a main that runs every private slot of CliTest under a QCoreApplication. The moc include
// is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(CliTest)
#include "CliTest.moc"
