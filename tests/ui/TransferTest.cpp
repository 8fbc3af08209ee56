// Patterns in and out of the real window: Ctrl+C and Ctrl+V through the
// clipboard, files dropped with real drag and drop events, and the sample
// patterns in the open dialog's side bar.
#include <sys/stat.h>

#include <qpa/qplatformdrag.h>
#include <qpa/qwindowsysteminterface.h>
#include <QClipboard>
#include <QDropEvent>
#include <QFileDialog>
#include <QListView>
#include <QMimeData>
#include <QProcess>

#include "FieldImage.h"
#include "PatternText.h"
#include "SamplePatterns.h"
#include "UiTestSupport.h"

using namespace uitest;

namespace {

// Gives empty bytes when the file cannot be opened, so a comparison fails instead of the test
// stopping.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A glider-sized pattern in the middle, a cell in each corner of the field.
const char* const Cells = "1 1\r\n10 12\r\n11 11\r\n11 12\r\n30 70\r\n31 70\r\n60 135\r\n";

}  // namespace

// Copy and paste are driven by Ctrl key clicks on the active window. Files are dropped through the
// platform's drag entry points, and each case checks the field, the rules and any message box.
class TransferTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TfrmMain> window;
    // Holds start.tmb, saved.tmb and the dropped files. Files with the same name are rewritten row
    // after row.
    QTemporaryDir dir;

    // Shortcuts reach the active window only; a box just closed may still
    // hold the activation for a moment.
    void Key(Qt::Key key) {
        // Activates the window and waits for it before the key is sent.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTest::keyClick(window.get(), key, Qt::ControlModifier);
    }
    // The window's run timer, found by name. It is active exactly while a run is going, as the
    // tests check.
    QTimer* Timer() { return window->findChild<QTimer*>(QStringLiteral("Timer")); }

    // Opens `content` as the window's command-line pattern.
    void Start(const QByteArray& content) {
        // The old window goes first, before a new one reads start.tmb.
        window.reset();
        const QString path = WriteFile(dir, QStringLiteral("start.tmb"), content);
        // The arguments have the form of argv: the program name, then the pattern path.
        window = ShowMainWindow({QStringLiteral("tambris"), path});
        QVERIFY(window);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    // Writes the field through `SaveField` and reads back the bytes, as a canonical form to
    // compare before and after.
    QByteArray Saved() {
        const QString path = dir.filePath(QStringLiteral("saved.tmb"));
        life::SaveField(window->field(), path.toStdString());
        return ReadAll(path);
    }

    // The drag as the platform delivers it, over the picture: Qt makes the
    // drag enter, drag move and drop events of it. True when the drop is
    // taken, as a copy (a move would have the source delete the file).
    bool Drop(const QList<QUrl>& urls) {
        // The same data object is used for the drag and then the drop.
        QMimeData data;
        data.setUrls(urls);
        auto* img = window->findChild<FieldImage*>(QStringLiteral("img"));
        // `handleDrag` takes positions in the window, so the point (200, 200) of the picture is
        // mapped into them.
        const QPoint at = img->mapTo(window.get(), QPoint(200, 200));
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        const QPlatformDragQtResponse drag = QWindowSystemInterface::handleDrag(
            window->windowHandle(), &data, at, offered, Qt::LeftButton, Qt::NoModifier);
        // When the drag is refused, a drag with no data is sent so that it leaves the window; no
        // drop follows.
        if (!drag.isAccepted()) {
            QWindowSystemInterface::handleDrag(window->windowHandle(), nullptr, at, offered,
                                               Qt::NoButton, Qt::NoModifier);  // it leaves
            return false;
        }
        const QPlatformDropQtResponse drop = QWindowSystemInterface::handleDrop(
            window->windowHandle(), &data, at, offered, Qt::LeftButton, Qt::NoModifier);
        // The drop only takes the file; it is read after the drop returns, so the queued events
        // are run here.
        QCoreApplication::processEvents();  // the file is read once the drop is over
        return drop.isAccepted() && drop.acceptedAction() == Qt::CopyAction;
    }

  private slots:
    // No window is made here; each test opens its own with `Start`.
    void init() { ResetEngineState(); }
    void cleanup() { window.reset(); }

    // `rle` tells which form the copy must take for these rules: RLE for the first three rows, and
    // the pattern file's own text for the rest.
    void copyThenPasteGivesBackFieldAndRules_data() {
        QTest::addColumn<QByteArray>("rules");
        QTest::addColumn<bool>("rle");
        QTest::newRow("3 3 2, as RLE") << QByteArray("3 3 2") << true;
        QTest::newRow("1 6 4, as RLE") << QByteArray("1 6 4") << true;
        QTest::newRow("min = max, as RLE") << QByteArray("2 2 1") << true;
        QTest::newRow("birth on 0, as pattern file") << QByteArray("3 3 0") << false;
        QTest::newRow("0 9 7, as pattern file") << QByteArray("0 9 7") << false;
        QTest::newRow("min above max, as pattern file") << QByteArray("4 2 1") << false;
        QTest::newRow("birth on 7, as pattern file") << QByteArray("3 3 7") << false;
    }
    // The start pattern is copied and the field cleared. The rules are overwritten with other
    // values, and then the paste must bring back both the saved file and the rules.
    void copyThenPasteGivesBackFieldAndRules() {
        QFETCH(QByteArray, rules);
        QFETCH(bool, rle);
        Start(rules + "\r\n" + Cells);
        const QByteArray saved = Saved();
        const life::TCellField field = window->field();
        Key(Qt::Key_C);
        const QByteArray text = QGuiApplication::clipboard()->text().toUtf8();
        if (rle) {
            // The RLE text must be exactly what `FormatRle` gives for the field and the rules. It
            // must carry its position line and parse back to the same field.
            QCOMPARE(text, QByteArray::fromStdString(life::FormatRle(field, life::CurrentRules())));
            QVERIFY(text.contains("#CXRLE Pos="));
            QVERIFY(life::ParseRle(View(text)).field == field);
        } else {
            // For rules that are not written as RLE, the copy must be byte for byte the text that
            // `SaveField` writes.
            QCOMPARE(text, saved);
        }
        Action(window.get(), "actClear")->trigger();
        // Clearing changes only the cells; setting all three rule values to 5 means that only the
        // paste can restore the original rules.
        life::ContinueLifeMin = life::ContinueLifeMax = life::BornCount = 5;
        Key(Qt::Key_V);
        QCOMPARE(Saved(), saved);
        // The status line must show the rules as they stand after the paste.
        QCOMPARE(StatusText(window.get()),
                 QStringLiteral("Продолжение жизни от %1 до %2, зарождение при %3 соседей")
                     .arg(life::ContinueLifeMin)
                     .arg(life::ContinueLifeMax)
                     .arg(life::BornCount));
    }

    // Golly's batch tool reads the same cells: written back without their
    // place, both texts are centred alike.
    void bgollyReadsTheCopiedCells() {
        // Without bgolly on the PATH, the test is skipped, not failed.
        if (QStandardPaths::findExecutable(QStringLiteral("bgolly")).isEmpty())
            QSKIP("bgolly is not installed");
        Start(QByteArray("3 3 2\r\n") + Cells);
        Key(Qt::Key_C);
        const QByteArray text = QGuiApplication::clipboard()->text().toUtf8();
        const QString in = WriteFile(dir, QStringLiteral("copied.rle"), text);
        const QString out = dir.filePath(QStringLiteral("golly.rle"));
        QProcess bgolly;
        // bgolly reads the copied text and writes its own RLE to `out`.
        bgolly.start(QStringLiteral("bgolly"), {"-q", "-q", "-m", "0", "-o", out, in});
        // The test gives bgolly up to 30 seconds to finish.
        QVERIFY(bgolly.waitForFinished(30000));
        QCOMPARE(bgolly.exitCode(), 0);
        QByteArray unplaced;
        // Dropping the #CXRLE line removes the position, so both texts are parsed as patterns
        // without a place and centred the same way.
        for (const QByteArray& line : text.split('\n'))
            if (!line.startsWith("#CXRLE")) unplaced += line + '\n';
        const life::RlePattern golly = life::ParseRle(View(ReadAll(out)));
        const life::RlePattern ours = life::ParseRle(View(unplaced));
        QCOMPARE(CellsOf(golly.field), CellsOf(ours.field));
        // `Cells` has seven lines, so all seven cells must come through bgolly.
        QCOMPARE(life::LiveCellCount(golly.field), 7);
        // The rule that bgolly writes must read back as the current rules.
        QVERIFY(golly.values == life::CurrentRules());
    }

    // The placed RLE must always give the cells 60 70 and 60 71 and the rules 3 4 2, whatever line
    // ends, comments or byte-order mark come before it.
    void pasteReadsRleAndPatternText_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("cells");
        QTest::addColumn<QString>("rules");
        QTest::addColumn<QString>("warning");
        const QByteArray placed = "#CXRLE Pos=59,31\nx = 2, y = 1, rule = B2/S34H\n2o!\n";
        const QString placedCells = "60 70, 60 71";
        QTest::newRow("RLE, LF") << placed << placedCells << "3 4 2" << QString();
        QTest::newRow("RLE, CR LF")
            << QByteArray(placed).replace("\n", "\r\n") << placedCells << "3 4 2" << QString();
        QTest::newRow("RLE, lone CR")
            << QByteArray(placed).replace("\n", "\r") << placedCells << "3 4 2" << QString();
        // Without its place, RLE is centred as convert centres it.
        const QByteArray unplaced = "x = 3, y = 1, rule = B2/S3H\n3o!\n";
        // Here the expected cells come from `ParseRle` itself, so this row tests the paste path
        // against the parser's centring.
        QTest::newRow("RLE without its place")
            << unplaced << CellsOf(life::ParseRle(View(unplaced)).field) << "3 3 2" << QString();
        QTest::newRow("RLE after comments and blank lines")
            << QByteArray("\n#N name\r\n#C more\n\n") + placed << placedCells << "3 4 2"
            << QString();
        // Text copied from a file saved by some Windows editors.
        QTest::newRow("RLE after a byte-order mark")
            << "\xEF\xBB\xBF" + placed << placedCells << "3 4 2" << QString();
        QTest::newRow("RLE after a byte-order mark and a comment")
            << QByteArray("\xEF\xBB\xBF#N pair\r\n") + placed << placedCells << "3 4 2"
            << QString();
        QTest::newRow("pattern file after a byte-order mark") << QByteArray(
                                                                     "\xEF\xBB\xBF"
                                                                     "2 3 1\r\n10 10\r\n")
                                                              << "10 10"
                                                              << "2 3 1" << QString();
        QTest::newRow("pattern file, LF") << QByteArray("2 3 1\n10 10\n") << "10 10"
                                          << "2 3 1" << QString();
        // The three prefixes, and digits in either case, all read as hexadecimal; this yields the
        // rules 2 3 1 and the cell 10 10.
        QTest::newRow("pattern file, hexadecimal")
            << QByteArray("$2 0x3 x1\r\n$A $a\r\n") << "10 10"
            << "2 3 1" << QString();
        // The cells 61 5 and 5 136 lie just past the corner cell 60 135 of `Cells`. They are
        // dropped with the warning, and 10 10 is kept.
        QTest::newRow("pattern file, cells beyond the field")
            << QByteArray("3 3 2\r\n10 10\r\n61 5\r\n5 136\r\n") << "10 10"
            << "3 3 2" << QString::fromUtf8(life::DroppedCellsWarning);
        // One of the two cells falls beyond the field and is dropped with the warning, leaving 60
        // 70.
        QTest::newRow("RLE, cells beyond the field")
            << QByteArray("#CXRLE Pos=60,31\nx = 2, y = 1, rule = B2/S3H\n2o!\n") << "60 70"
            << "3 3 2" << QString::fromUtf8(life::DroppedCellsWarning);
    }
    void pasteReadsRleAndPatternText() {
        QFETCH(QByteArray, text);
        QFETCH(QString, cells);
        QFETCH(QString, rules);
        QFETCH(QString, warning);
        // The start field and rules differ from every row's result, so each comparison shows that
        // the paste took effect.
        Start("1 1 1\r\n5 5\r\n");
        // QString::fromUtf8 drops a leading mark: it is put in as the character.
        const bool marked = text.startsWith("\xEF\xBB\xBF");
        QGuiApplication::clipboard()->setText(
            marked ? QChar(0xFEFF) + QString::fromUtf8(text.mid(3)) : QString::fromUtf8(text));
        // This confirms that the clipboard kept the mark, so the paste really sees it.
        QCOMPARE(QGuiApplication::clipboard()->text().startsWith(QChar(0xFEFF)), marked);
        auto box = AnswerMessageBox();
        Key(Qt::Key_V);
        // A box appears only for rows that expect a warning, and then it carries that text with
        // the warning icon.
        QCOMPARE(box->shown, !warning.isEmpty());
        if (box->shown) {
            QCOMPARE(box->text, warning);
            QCOMPARE(box->icon, QMessageBox::Warning);
        }
        QCOMPARE(CellsOf(window->field()), cells);
        QCOMPARE(Rules(), rules);
        // The status line must show the new lower bound.
        QVERIFY(
            StatusText(window.get()).contains(QStringLiteral("от %1").arg(life::ContinueLifeMin)));
    }

    // Text that is no pattern is refused with one message; a malformed
    // pattern goes to the error report as a file does. Neither changes anything.
    void pasteRefusesWhatIsNoPattern_data() {
        // `message` is left empty when only the icon is checked.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QMessageBox::Icon>("icon");
        const QString refused = QString::fromUtf8(patterntext::NoPatternText);
        QTest::newRow("garbage") << QByteArray("Привет, мир!") << refused << QMessageBox::Warning;
        QTest::newRow("nothing") << QByteArray() << refused << QMessageBox::Warning;
        QTest::newRow("one number") << QByteArray("42") << refused << QMessageBox::Warning;
        QByteArray large = "3 3 2\r\n";
        while (large.size() <= 2 * 1024 * 1024) large += "10 10\r\n";
        QTest::newRow("2 MB of pattern file") << large << refused << QMessageBox::Warning;
        QTest::newRow("a bad number") << QByteArray("3 3 2\r\n10 1z\r\n")
                                      << "Invalid numeric input." << QMessageBox::Critical;
        // The RLE uses a state letter, and parsing it ends in the error report, whose text is not
        // checked.
        QTest::newRow("RLE of several states")
            << QByteArray("x = 3, y = 1, rule = B2/S3H\n3B!") << QString() << QMessageBox::Critical;
    }
    // After the box, both the field and the rules must still be those of the start pattern.
    void pasteRefusesWhatIsNoPattern() {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        QFETCH(QMessageBox::Icon, icon);
        Start("2 3 1\r\n5 5\r\n");
        QGuiApplication::clipboard()->setText(QString::fromUtf8(text));
        auto box = AnswerMessageBox();
        Key(Qt::Key_V);
        QVERIFY(box->shown);
        QCOMPARE(box->title, QStringLiteral("Tambris"));
        QCOMPARE(box->icon, icon);
        if (!message.isEmpty()) QCOMPARE(box->text, message);
        QCOMPARE(CellsOf(window->field()), QStringLiteral("5 5"));
        QCOMPARE(Rules(), QStringLiteral("2 3 1"));
    }

    // A run is started with a one-day interval, so the timer stays active but never fires on its
    // own, and one generation is advanced by hand.
    void copyWorksWhileRunningAndPasteDoesNot() {
        Start("3 3 2\r\n10 10\r\n10 12\r\n");
        Action(window.get(), "actStart")->trigger();
        Timer()->setInterval(24 * 3600 * 1000);  // running, with the ticks given by hand
        QMetaObject::invokeMethod(Timer(), "timeout");
        // Clearing the clipboard means that the RLE read below can only come from this copy.
        QGuiApplication::clipboard()->clear();
        Key(Qt::Key_C);
        // One tick turns 10 10 and 10 12 into 10 11 and 11 11.
        QCOMPARE(CellsOf(life::ParseRle(View(QGuiApplication::clipboard()->text().toUtf8())).field),
                 QStringLiteral("10 11, 11 11"));
        QGuiApplication::clipboard()->setText(QStringLiteral("2 3 1\n5 5\n"));
        Key(Qt::Key_V);
        // The paste is ignored while running: the timer keeps going, and the rules and field are
        // untouched.
        QVERIFY(Timer()->isActive());
        QCOMPARE(Rules(), QStringLiteral("3 3 2"));
        QCOMPARE(CellsOf(window->field()), QStringLiteral("10 11, 11 11"));
    }

    // `taken` is whether the drop is accepted as a copy. `report` is the message box text
    // expected, and an empty one means no box.
    void drops_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("cells");
        QTest::addColumn<QString>("rules");
        QTest::addColumn<QString>("report");
        QTest::newRow(".tmb") << "tmb" << true << "30 30"
                              << "2 3 1" << QString();
        QTest::newRow(".rle") << "rle" << true << "60 70, 60 71"
                              << "3 4 2" << QString();
        QTest::newRow("RLE named .txt") << "rle.txt" << true << "60 70, 60 71"
                                        << "3 4 2" << QString();
        QTest::newRow("beyond the field")
            << "beyond" << true << "10 10"
            << "3 3 2" << QString::fromUtf8(life::DroppedCellsWarning);
        QTest::newRow("two files") << "two" << false << "5 5"
                                   << "1 1 1" << QString();
        QTest::newRow("a folder") << "folder" << false << "5 5"
                                  << "1 1 1" << QString();
        QTest::newRow("a web address") << "http" << false << "5 5"
                                       << "1 1 1" << QString();
        // A FIFO is accepted as a drop but cannot be read, so it reports an error and changes
        // nothing.
        QTest::newRow("a FIFO") << "fifo" << true << "5 5"
                                << "1 1 1"
                                << "File access denied.";
        QTest::newRow("a link to a FIFO") << "fifo link" << true << "5 5"
                                          << "1 1 1"
                                          << "File access denied.";
        QTest::newRow("while running") << "running" << false << "5 5"
                                       << "1 1 1" << QString();
    }
    // Each row drops its URLs on a window started at 1 1 1 with 5 5. Ctrl+Z must then bring that
    // start back.
    void drops() {
        QFETCH(QString, what);
        QFETCH(bool, taken);
        QFETCH(QString, cells);
        QFETCH(QString, rules);
        QFETCH(QString, report);
        Start("1 1 1\r\n5 5\r\n");
        const QString tmb = WriteFile(dir, QStringLiteral("drop.tmb"), "2 3 1\r\n30 30\r\n");
        const QByteArray rle = "#CXRLE Pos=59,31\nx = 2, y = 1, rule = B2/S34H\n2o!\n";
        const QString fifo = dir.filePath(QStringLiteral("fifo"));
        // `dir` persists across rows, so the FIFO and link from an earlier row are removed before
        // being made again.
        QFile::remove(fifo);
        // `mkfifo` returns 0 on success.
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0666), 0);
        QFile::remove(dir.filePath(QStringLiteral("fifo-link")));
        // `QFile::link` makes a symbolic link here.
        QVERIFY(QFile::link(fifo, dir.filePath(QStringLiteral("fifo-link"))));

        QList<QUrl> urls;
        if (what == QLatin1String("tmb")) urls = {QUrl::fromLocalFile(tmb)};
        if (what == QLatin1String("rle"))
            urls = {QUrl::fromLocalFile(WriteFile(dir, QStringLiteral("drop.rle"), rle))};
        if (what == QLatin1String("rle.txt"))
            urls = {QUrl::fromLocalFile(WriteFile(dir, QStringLiteral("drop.txt"), rle))};
        if (what == QLatin1String("beyond"))
            urls = {QUrl::fromLocalFile(
                WriteFile(dir, QStringLiteral("beyond.tmb"), "3 3 2\r\n10 10\r\n70 70\r\n"))};
        if (what == QLatin1String("two"))
            urls = {QUrl::fromLocalFile(tmb), QUrl::fromLocalFile(tmb)};
        if (what == QLatin1String("folder")) urls = {QUrl::fromLocalFile(dir.path())};
        if (what == QLatin1String("http"))
            urls = {QUrl(QStringLiteral("http://example.org/a.tmb"))};
        if (what == QLatin1String("fifo")) urls = {QUrl::fromLocalFile(fifo)};
        if (what == QLatin1String("fifo link"))
            urls = {QUrl::fromLocalFile(dir.filePath(QStringLiteral("fifo-link")))};
        if (what == QLatin1String("running")) {
            urls = {QUrl::fromLocalFile(tmb)};
            Action(window.get(), "actStart")->trigger();
            // The huge interval keeps the run active without any tick changing the field.
            Timer()->setInterval(24 * 3600 * 1000);  // running, without ticks
        }

        auto box = AnswerMessageBox();
        QCOMPARE(Drop(urls), taken);
        // The box may appear only after queued events run, so this retries.
        QTRY_COMPARE(box->shown, !report.isEmpty());
        if (box->shown) QCOMPARE(box->text, report);
        QCOMPARE(CellsOf(window->field()), cells);
        QCOMPARE(Rules(), rules);
        // The run started for that row is ended before the undo check.
        if (what == QLatin1String("running")) Action(window.get(), "actStop")->trigger();
        Key(Qt::Key_Z);  // a drop, taken or failed, is one entry; the rest none
        // Whether the drop was undone or never made, the start pattern must be there.
        QCOMPARE(CellsOf(window->field()), QStringLiteral("5 5"));
        QCOMPARE(Rules(), QStringLiteral("1 1 1"));
    }

    // The samples are a place of the open dialog's side bar; all else of the
    // dialog stays as it is.
    void openDialogListsTheSamplePatterns() {
        // The start pattern has rules but no cells.
        Start("3 3 2\r\n");
        // The build-time sample folder in canonical form, to compare with `Folder()`.
        const QString samples = QDir(QStringLiteral(TAMBRIS_SAMPLE_PATTERNS)).canonicalPath();
        QCOMPARE(samplepatterns::Folder(), samples);
        // The folder must hold at least one .tmb file.
        QVERIFY(!QDir(samples).entryList({QStringLiteral("*.tmb")}, QDir::Files).isEmpty());
        bool seen = false;
        // The lambda runs on the first modal widget for which `Is<QFileDialog>` holds.
        WhenModalAppears(
            [&](QWidget* modal) {
                auto* dialog = qobject_cast<QFileDialog*>(modal);
                QCOMPARE(dialog->windowTitle(), QStringLiteral("Открытие файла игры"));
                // The dialog opens in the process's current directory, not in the samples folder.
                QCOMPARE(dialog->directory().canonicalPath(), QDir::current().canonicalPath());
                QVERIFY(dialog->sidebarUrls().contains(QUrl::fromLocalFile(samples)));
                auto* sideBar = dialog->findChild<QListView*>(QStringLiteral("sidebar"));
                QStringList names;
                for (int row = 0; row < sideBar->model()->rowCount(); ++row)
                    names << sideBar->model()->index(row, 0).data().toString();
                // The samples entry is the last one in the side bar.
                QCOMPARE(names.last(), QStringLiteral("Образцы"));
                // Going there names it again; the name stays.
                dialog->setDirectory(samples);
                // This gives the dialog time to update its side bar after the directory change.
                QTest::qWait(300);
                QCOMPARE(sideBar->model()->index(names.size() - 1, 0).data().toString(),
                         QStringLiteral("Образцы"));
                seen = true;
                // Rejecting the dialog closes it, so `trigger` returns and `seen` can be checked.
                dialog->reject();
            },
            Is<QFileDialog>);
        Action(window.get(), "actOpen")->trigger();
        QVERIFY(seen);
    }

    // Each sample opens without a warning and lies wholly inside the field's border.
    void samplePatternsOpenCleanly() {
        // The samples are read from the build-time folder directly, without any window.
        const QDir samples(QStringLiteral(TAMBRIS_SAMPLE_PATTERNS));
        const QStringList names = samples.entryList({QStringLiteral("*.tmb")}, QDir::Files);
        QVERIFY(!names.isEmpty());
        for (const QString& name : names) {
            // Soups are random fields, which reach the border by nature.
            if (name.contains(QStringLiteral("-soup-"))) continue;
            life::TCellField field;
            // The report's `droppedCells` tells whether any cell of the file fell outside the
            // field.
            const auto report = life::LoadField(field, samples.filePath(name).toStdString());
            QVERIFY2(!report.droppedCells, qPrintable(name));
            QVERIFY2(life::LiveCellCount(field) > 0, qPrintable(name));
            // The top two rows and the bottom two rows must be empty in every column.
            for (int c = 1; c <= life::CellCols; ++c)
                for (int r : {1, 2, life::CellRows - 1, life::CellRows})
                    QVERIFY2(!field(c, r), qPrintable(name));
            // The first column and the last column must be empty in every row.
            for (int r = 1; r <= life::CellRows; ++r)
                QVERIFY2(!field(1, r) && !field(life::CellCols, r), qPrintable(name));
        }
    }
};

QTEST_MAIN(TransferTest)
#include "TransferTest.moc"
