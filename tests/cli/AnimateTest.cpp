// `animate` through the real batch tool, its GIF decoded by two independent
// readers (Pillow and ImageMagick) and every frame compared with `render` of
// its generation.
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include "CliRun.h"

using namespace clitest;

namespace {

// Debian's own interpreter, where python3-pil puts Pillow. Writes each frame,
// composed as a viewer shows it, as frame-K.png, and prints the loop count
// and each frame's duration in milliseconds.
const QString Python = QStringLiteral("/usr/bin/python3");
// Run as `python3 -c` with the GIF as argv[1] and the output folder as argv[2], so its output is
// one loop line and then one duration line per frame; the test relies on that count of 1 + frames
// lines. Converting to RGB lets Qt compare the written frames without a palette or alpha.
const char* const Decoder = R"(
import sys
from PIL import Image, ImageSequence
im = Image.open(sys.argv[1])
print(im.info.get('loop', 'none'))
for k, frame in enumerate(ImageSequence.Iterator(im)):
    frame.convert('RGB').save('%s/frame-%d.png' % (sys.argv[2], k))
    print(frame.info['duration'])
)";

// ImageMagick composes the frames as a viewer shows them, frame-K.png.
const QString ImageMagick = QStringLiteral("/usr/bin/convert");

// QImage equality also needs the same format, so every picture, whoever wrote it, goes through
// this before a comparison and is compared by its pixels alone.
QImage Rgb(const QImage& image) {
    return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

// Every test shares one temporary folder. initTestCase writes first.tmb and first-222.tmb there
// before any data row names them, and each row works in names of its own where leftovers from an
// earlier row could mislead it.
class AnimateTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Paths inside the temporary folder, which goes away with the test object.
    QString Path(const QString& name) { return dir.filePath(name); }

    // The picture `render` draws of generation `generation` of `file`.
    QImage Rendered(const QString& file, int generation) {
        // Named by generation, so a later call for the same generation overwrites these files
        // rather than reusing them.
        const QString stepped = Path(QStringLiteral("g%1.tmb").arg(generation));
        const QString png = Path(QStringLiteral("g%1.png").arg(generation));
        // On any failed step or render the null image is returned, and the caller's isNull check
        // turns it into a failure.
        if (Cli({"step", file, "-n", QString::number(generation), "-o", stepped}).status != 0)
            return {};
        if (Cli({"render", stepped, "-o", png}).status != 0) return {};
        return Rgb(QImage(png));
    }

  private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        // The rows that give animate `--nth 1` are compared against first.tmb, so this must be the
        // same field the tool makes for that option.
        QCOMPARE(Cli({"random", "--nth", "1", "-o", Path("first.tmb")}).status, 0);
        // The same cells under other rules: the file's rules must be the ones stepped.
        QByteArray text = ReadAll(Path("first.tmb"));
        // Only the first line, up to but not including its line end, becomes "2 2 2"; every line
        // after it is kept byte for byte.
        text.replace(0, text.indexOf('\n'), "2 2 2");
        WriteAll(Path("first-222.tmb"), text);
    }

    // first, every and frames give the generations each frame must show: frame k is generation
    // first + k × every; delayMs is what Pillow reads back as each frame's duration.
    void framesAreTheRenderedGenerations_data() {
        QTest::addColumn<QStringList>("source");  // as animate takes it
        QTest::addColumn<QString>("file");        // the same field as a pattern file
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("every");
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("delayMs");

        // With every 1, -n 6 spans generations 0 to 6, which is seven frames.
        QTest::newRow("defaults, settling") << QStringList{"--nth", "1"} << "first.tmb"
                                            << QStringList{"-n", "6"} << 0 << 1 << 7 << 100;
        // From 40 over 10 generations every 3 gives 40, 43, 46 and 49, so four frames. GIF delays
        // count hundredths of a second: 1000 / 3 ≈ 333 ms is kept as 33 hundredths, read back as
        // 330.
        QTest::newRow("from, every, rate 3")
            << QStringList{"--nth", "1"} << "first.tmb"
            << QStringList{"-n", "10", "--from", "40", "--every", "3", "--rate", "3"} << 40 << 3
            << 4 << 330;
        // The file is its own source here, so the frames must follow its rules 2 2 2. Generations
        // 0, 2 and 4 make three frames, and rate 50 gives 2 hundredths, 20 ms.
        QTest::newRow("file's rules, rate 50")
            << QStringList{Path("first-222.tmb")} << "first-222.tmb"
            << QStringList{"-n", "4", "--every", "2", "--rate", "50"} << 0 << 2 << 3 << 20;
        QTest::newRow("still field") << QStringList{Pattern("empty.tmb")} << Pattern("empty.tmb")
                                     << QStringList{"-n", "2"} << 0 << 1 << 3 << 100;
        // Two cells die where two are born, and back: few pixels change, and
        // every other frame is the one two before.
        QTest::newRow("oscillator, born where one dies")
            << QStringList{Pattern("pair.tmb")} << Pattern("pair.tmb") << QStringList{"-n", "5"}
            << 0 << 1 << 6 << 100;
        QTest::newRow("settling into oscillators")
            << QStringList{Pattern("mixed.tmb")} << Pattern("mixed.tmb") << QStringList{"-n", "6"}
            << 0 << 1 << 7 << 100;
    }
    // Each row runs animate once and reads the GIF with two separate decoders. Both must give
    // every frame equal to `render` of its generation, with the same duration for every frame and
    // looping without end.
    void framesAreTheRenderedGenerations() {
        QFETCH(QStringList, source);
        QFETCH(QString, file);
        QFETCH(QStringList, options);
        QFETCH(int, first);
        QFETCH(int, every);
        QFETCH(int, frames);
        QFETCH(int, delayMs);
        const QString gif = Path("out.gif");
        // One folder per data tag, so a row with fewer frames cannot pass on frame files left by
        // an earlier row; the final check for an extra frame depends on it.
        const QString framesDir = Path(QStringLiteral("frames-%1").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(framesDir));
        // Relative names are files made in the temporary folder; absolute paths are kept as given.
        if (!QFileInfo(file).isAbsolute()) file = Path(file);

        const Run run = Cli(QStringList{"animate"} + source + options + QStringList{"-o", gif});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.err, QByteArray());  // nor Qt's notes
        // Frame delays and looping are carried in extensions that only the GIF89a version defines.
        QVERIFY(ReadAll(gif).startsWith("GIF89a"));

        const Run decoded = Execute(Python, {"-c", Decoder, gif, framesDir});
        QVERIFY2(decoded.status == 0, decoded.err.constData());
        // Trimming first keeps the final line end from adding an empty line to the count.
        const QList<QByteArray> lines = decoded.out.trimmed().split('\n');
        QCOMPARE(lines.size(), 1 + frames);
        // Had the looping extension been left out, the decoder would have printed "none" here.
        QCOMPARE(lines[0], QByteArray("0"));  // loops for ever
        const QString composed = framesDir + QStringLiteral("/magick");
        QVERIFY(QDir().mkpath(composed));
        // Without gamma chunks, which would give the pictures a colour space of their own.
        const Run magick =
            Execute(ImageMagick, {gif, "-coalesce", "-strip", composed + "/frame-%d.png"});
        QVERIFY2(magick.status == 0, magick.err.constData());
        for (int k = 0; k < frames; ++k) {
            QCOMPARE(lines[1 + k].toInt(), delayMs);
            const QImage expected = Rendered(file, first + k * every);
            QVERIFY(!expected.isNull());
            for (const QString& reader : {framesDir, composed}) {
                const QImage frame = Rgb(QImage(reader + QStringLiteral("/frame-%1.png").arg(k)));
                QVERIFY2(frame == expected,
                         qPrintable(QStringLiteral("frame %1 by %2").arg(k).arg(reader)));
            }
        }
        // Pillow's frame count is checked through its lines; this checks that ImageMagick wrote no
        // frame beyond the last one expected either.
        QVERIFY(!QFile::exists(composed + QStringLiteral("/frame-%1.png").arg(frames)));
    }

    // A scaled frame drawn over the ones before it is the same picture as the
    // frame alone: what stays transparent is what did not change.
    void scaledFramesAreTheFramesAlone_data() {
        // scale is passed to --scale as written; size is the frame size expected at that scale,
        // and the half-scale size is exactly twice the quarter-scale one.
        QTest::addColumn<QStringList>("source");
        QTest::addColumn<QString>("scale");
        QTest::addColumn<int>("frames");
        QTest::addColumn<QSize>("size");
        QTest::newRow("settling, a quarter")
            << QStringList{"--nth", "1"} << "0.25" << 6 << QSize(270, 169);
        QTest::newRow("oscillator, a half")
            << QStringList{Pattern("pair.tmb")} << "0.5" << 4 << QSize(540, 338);
    }
    // Every generation is animated twice: as frame k of one GIF of all of them, and as the only
    // frame of a GIF of its own. Pillow composes each frame over the ones before it, so the two
    // must match pixel for pixel.
    void scaledFramesAreTheFramesAlone() {
        QFETCH(QStringList, source);
        QFETCH(QString, scale);
        QFETCH(int, frames);
        QFETCH(QSize, size);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        // Returns how many frames Pillow read, the decoder's lines less the loop line, or 0 when
        // the tool, the folder or the decoder fails, so a failure shows up as a wrong count.
        const auto decode = [&](const QStringList& options, const QString& name) {
            const QString gif = Path(name + ".gif"), framesDir = Path(name);
            const Run run = Cli(QStringList{"animate"} + source + options +
                                QStringList{"--scale", scale, "-o", gif});
            if (run.status != 0 || !QDir().mkpath(framesDir)) return 0;
            const Run decoded = Execute(Python, {"-c", Decoder, gif, framesDir});
            return decoded.status == 0 ? int(decoded.out.trimmed().split('\n').size()) - 1 : 0;
        };
        // -n frames - 1 from generation 0 with every 1 gives exactly `frames` frames.
        QCOMPARE(decode({"-n", QString::number(frames - 1)}, tag), frames);
        for (int k = 0; k < frames; ++k) {
            const QString alone = tag + QStringLiteral(" alone %1").arg(k);
            // --from k with -n 0 makes a GIF of generation k alone, as its frame 0.
            QCOMPARE(decode({"--from", QString::number(k), "-n", "0"}, alone), 1);
            const QImage frame = Rgb(QImage(Path(tag) + QStringLiteral("/frame-%1.png").arg(k)));
            QCOMPARE(frame.size(), size);
            QVERIFY2(frame == Rgb(QImage(Path(alone) + "/frame-0.png")),
                     qPrintable(QStringLiteral("frame %1").arg(k)));
        }
    }

    // Faults in the options give status 2 and a failed read gives 1. An empty message leaves only
    // the tool's prefix to be checked.
    void refusals_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("no output")
            << QStringList{"animate", "--nth", "1"} << 2 << "missing -o OUT.gif";
        QTest::newRow("file and nth")
            << QStringList{"animate", Pattern("pair.tmb"), "--nth", "1", "-o", Path("x.gif")} << 2
            << "give either FILE or --nth K";
        QTest::newRow("scale above 1")
            << QStringList{"animate", "--nth", "1", "--scale", "2", "-o", Path("x.gif")} << 2
            << "invalid value for --scale: '2' (expected 0.01 to 1)";
        QTest::newRow("rate 0") << QStringList{"animate", "--nth", "1",          "--rate",
                                               "0",       "-o",    Path("x.gif")}
                                << 2 << "invalid value for --rate: '0' (expected 1 to 100)";
        QTest::newRow("missing file")
            << QStringList{"animate", Path("none.tmb"), "-o", Path("x.gif")} << 1 << "";
    }
    // Every row names the same x.gif, so a file left behind by any row also fails the rows after
    // it.
    void refusals() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, message);
        const Run run = Cli(arguments);
        QCOMPARE(run.status, status);
        QVERIFY(run.err.startsWith("tambris-cli: "));
        if (!message.isEmpty()) QVERIFY2(run.err.contains(message.toUtf8()), run.err.constData());
        QVERIFY(!QFile::exists(Path("x.gif")));
    }
};

// The main here runs every slot under a QCoreApplication, so no display is needed to load or
// compare images.
QTEST_GUILESS_MAIN(AnimateTest)
#include "AnimateTest.moc"
