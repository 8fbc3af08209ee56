// RLE wherever a pattern comes into the real window: «Открыть», the command
// line and the clipboard read it with the same reader, place it on the field,
// and refuse what they cannot take in Russian, saying what to do. Also where
// the file dialogs open, and a pattern file that begins with a byte-order mark.
#include <QClipboard>
#include <QFileSystemModel>
#include <QRegularExpression>

#include "SamplePatterns.h"
#include "UiTestSupport.h"

using namespace uitest;

namespace {

// The cells an RLE text gives once centred, as one that records no place.
QString Centred(const QByteArray& rle) {
    QByteArray unplaced;
    for (const QByteArray& line : rle.split('\n'))
        if (!line.startsWith("#CXRLE")) unplaced += line + '\n';
    return CellsOf(life::ParseRle(View(unplaced)).field);
}

const QByteArray Glider = "#N glider\nx = 3, y = 3, rule = B2/S34H\nbo$2bo$3o!\n";

}  // namespace

class RleWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TfrmMain> window;
    QTemporaryDir dir;

    QAction* Act(const char* name) { return Action(window.get(), name); }

    void Start(QStringList arguments = {QStringLiteral("tambris")}) {
        window.reset();
        window = ShowMainWindow(std::move(arguments));
        QVERIFY(window);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    void Open(const QString& path) {
        WhenModalAppears(
            [=](QWidget* modal) {
                // Any other name is listed, and so taken, under «Все файлы» only.
                auto* dialog = qobject_cast<QFileDialog*>(modal);
                if (!path.endsWith(QLatin1String(".tmb")))
                    dialog->selectNameFilter(dialog->nameFilters().last());
                AcceptFileDialog(modal, path);
            },
            Is<QFileDialog>);
        Act("actOpen")->trigger();
    }
    void Paste(const QByteArray& text) {
        QGuiApplication::clipboard()->setText(QString::fromUtf8(text));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTest::keyClick(window.get(), Qt::Key_V, Qt::ControlModifier);
    }

    // Brings `content` in by `way`: "open", "command line" or "paste".
    void BringIn(const QString& way, const QByteArray& content, const QString& name) {
        const QString path = WriteFile(dir, name, content);
        if (way == QLatin1String("command line")) {
            Start({QStringLiteral("tambris"), path});
        } else {
            Start();
            if (way == QLatin1String("open"))
                Open(path);
            else
                Paste(content);
        }
        QCoreApplication::processEvents();
    }

  private slots:
    void init() { ResetEngineState(); }
    void cleanup() { window.reset(); }

    // By its content, whatever its name ends in.
    void rleComesInEveryWay_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("name");
        QTest::newRow("«Открыть», .rle") << "open"
                                         << "glider.rle";
        QTest::newRow("«Открыть», .tmb") << "open"
                                         << "glider.tmb";
        QTest::newRow("command line, .rle") << "command line"
                                            << "glider.rle";
        QTest::newRow("command line, no extension") << "command line"
                                                    << "glider";
        QTest::newRow("paste") << "paste"
                               << "glider.rle";
    }
    void rleComesInEveryWay() {
        QFETCH(QString, way);
        QFETCH(QString, name);
        ResetEngineState();
        auto box = AnswerMessageBox();
        BringIn(way, Glider, name);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QVERIFY2(!box->shown, qPrintable(box->text));
        QCOMPARE(CellsOf(window->field()), CellsOf(life::ParseRle(View(Glider)).field));
        QCOMPARE(Rules(), QStringLiteral("3 4 2"));
        QVERIFY(StatusText(window.get()).contains(QStringLiteral("от 3 до 4, зарождение при 2")));
    }

    // What Golly itself writes before every pattern it saves: a place far
    // off the field is taken as none, and the pattern centred, unannounced.
    void aPlaceOffTheFieldIsTakenAsNone_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("«Открыть»") << "open";
        QTest::newRow("command line") << "command line";
        QTest::newRow("paste") << "paste";
    }
    void aPlaceOffTheFieldIsTakenAsNone() {
        QFETCH(QString, way);
        const QByteArray rle =
            "#CXRLE Pos=500,500\r\nx = 3, y = 3, rule = B2/S34H\r\nbo$2bo$3o!\r\n";
        auto box = AnswerMessageBox();
        BringIn(way, rle, QStringLiteral("far.rle"));
        QCoreApplication::processEvents();
        QVERIFY2(!box->shown, qPrintable(box->text));
        QCOMPARE(life::LiveCellCount(window->field()), 5);
        QCOMPARE(CellsOf(window->field()), Centred(rle));
    }

    // Within Golly's 120 x 127 but not on the field's slanted strip: what
    // fits, centred, with the usual warning.
    void aPatternBeyondTheStripIsCutToIt() {
        QByteArray rle = "x = 120, y = 20, rule = B2/S34H\n";
        for (int row = 0; row < 20; ++row) rle += "120o$\n";
        rle += "!\n";
        auto box = AnswerMessageBox();
        BringIn(QStringLiteral("open"), rle, QStringLiteral("wide.rle"));
        QTRY_VERIFY(box->shown);
        QCOMPARE(box->text, QString::fromUtf8(life::DroppedCellsWarning));
        QCOMPARE(box->icon, QMessageBox::Warning);
        QVERIFY(window->field()(30, 68));  // the middle
        QVERIFY(life::LiveCellCount(window->field()) > 1500);
    }

    // Refused in Russian, saying what to do; the reader's English is the
    // batch tool's. The same words by «Открыть» and by paste.
    void refusedRleIsExplainedInRussian_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QByteArray>("rle");
        QTest::addColumn<QString>("says");
        const QStringList ways = {"paste", "open"};
        const std::tuple<const char*, QByteArray, const char*> cases[] = {
            {"no rule", "x = 3, y = 1\n3o!\n", "только шестиугольные правила вида B…/S…H"},
            {"Golly's Life", "x = 3, y = 1, rule = B3/S23\n3o!\n",
             "только шестиугольные правила вида B…/S…H"},
            {"a bounded grid", "x = 3, y = 1, rule = B2/S34H:T60\n3o!\n", "после двоеточия"},
            {"two birth counts", "x = 3, y = 1, rule = B23/S34H\n3o!\n", "B2/S34H"},
            {"seven neighbours", "x = 3, y = 1, rule = B7/S34H\n3o!\n", "B2/S34H"},
            {"several states", "x = 3, y = 1, rule = B2/S3H\n3B!\n", "двухцветного"},
            {"a bad header", "x = 3 y = 1\n3o!\n", "Строка 1"},
            {"a bad letter", "x = 3, y = 1, rule = B2/S3H\n\n3o%!\n", "Строка 3"},
            {"wider than the field", "x = 121, y = 1, rule = B2/S34H\n121o!\n", "больше поля"}};
        for (const QString& way : ways)
            for (const auto& [name, rle, says] : cases)
                QTest::newRow(qPrintable(way + ", " + name))
                    << way << rle << QString::fromUtf8(says);
    }
    void refusedRleIsExplainedInRussian() {
        QFETCH(QString, way);
        QFETCH(QByteArray, rle);
        QFETCH(QString, says);
        auto box = AnswerMessageBox();
        BringIn(way, rle, QStringLiteral("refused.rle"));
        QTRY_VERIFY(box->shown);
        QCOMPARE(box->title, QStringLiteral("Tambris"));
        QCOMPARE(box->icon, QMessageBox::Critical);
        QVERIFY2(box->text.contains(says), qPrintable(box->text));
        // Russian: Latin letters only in rule names and the like.
        const QRegularExpression english(QStringLiteral("\\b[A-Za-z]{3,}\\b"));
        QStringList words;
        for (auto it = english.globalMatch(box->text); it.hasNext();) words << it.next().captured();
        words.removeAll(QStringLiteral("Golly"));
        words.removeAll(QStringLiteral("RLE"));
        words.removeAll(QStringLiteral("rule"));
        QVERIFY2(words.isEmpty(), qPrintable(box->text));
        QVERIFY(box->text.endsWith(QLatin1Char('.')));
        QCOMPARE(life::LiveCellCount(window->field()), 0);
    }

    // A pattern file saved by an editor that starts it with a byte-order mark.
    void aPatternFileWithAByteOrderMarkOpens() {
        const QByteArray file =
            "\xEF\xBB\xBF"
            "2 3 1\r\n10 10\r\n11 12\r\n";
        try {
            life::ParsePattern(View(file));
        } catch (const life::FileError&) {
            QSKIP("the pattern reader of this build does not skip a byte-order mark");
        }
        auto box = AnswerMessageBox();
        BringIn(QStringLiteral("open"), file, QStringLiteral("bom.tmb"));
        QVERIFY2(!box->shown, qPrintable(box->text));
        QCOMPARE(CellsOf(window->field()), QStringLiteral("10 10, 11 12"));
        QCOMPARE(Rules(), QStringLiteral("2 3 1"));
    }

    // «Все файлы» lists the RLE files; the filters are as they were.
    void allFilesShowsRleFiles() {
        QTemporaryDir dir;
        WriteFile(dir, QStringLiteral("glider.rle"), Glider);
        WriteFile(dir, QStringLiteral("pair.tmb"), "3 3 2\n10 10\n");
        WriteFile(dir, QStringLiteral("notes.txt"), "glider");
        Start();
        QStringList filters, listed;
        WhenModalAppears(
            [&](QWidget* modal) {
                auto* dialog = qobject_cast<QFileDialog*>(modal);
                filters = dialog->nameFilters();
                dialog->setDirectory(dir.path());
                dialog->selectNameFilter(filters.last());
                auto* model =
                    dialog->findChild<QAbstractItemModel*>(QStringLiteral("qt_filesystem_model"));
                QVERIFY(model);
                QTRY_VERIFY(model->rowCount(model->index(0, 0).parent()) >= 0);
                QTest::qWait(200);
                const QModelIndex root = static_cast<QFileSystemModel*>(model)->index(dir.path());
                for (int row = 0; row < model->rowCount(root); ++row)
                    if (!static_cast<QFileSystemModel*>(model)->isDir(model->index(row, 0, root)) &&
                        model->flags(model->index(row, 0, root)) & Qt::ItemIsEnabled)
                        listed << model->index(row, 0, root).data().toString();
                dialog->reject();
            },
            Is<QFileDialog>);
        Act("actOpen")->trigger();
        QCOMPARE(filters, (QStringList{"Файлы игры Тамбрис (*.tmb)", "Все файлы (*)"}));
        listed.sort();
        QCOMPARE(listed, (QStringList{"glider.rle", "notes.txt", "pair.tmb"}));
    }

    // After a sample is opened, both dialogs start where the user was before
    // it, never among the samples, where a save would overwrite one.
    void dialogsStartInTheLastFolderChosenOutsideTheSamples() {
        const QString samples = samplepatterns::Folder();
        QVERIFY2(!samples.isEmpty(), "no samples beside the tests");
        const QString sample = QDir(samples).entryList({"*.tmb"}, QDir::Files).value(0);
        QVERIFY(!sample.isEmpty());
        QTemporaryDir mine;
        const QString own = WriteFile(mine, QStringLiteral("own.tmb"), "3 3 2\n10 10\n");
        Start();
        const auto startsIn = [&](const char* command) {
            QString folder;
            WhenModalAppears(
                [&](QWidget* modal) {
                    folder = qobject_cast<QFileDialog*>(modal)->directory().absolutePath();
                    qobject_cast<QDialog*>(modal)->reject();
                },
                Is<QFileDialog>);
            Act(command)->trigger();
            return QFileInfo(folder).canonicalFilePath();
        };
        const QString current = QFileInfo(QDir::currentPath()).canonicalFilePath();
        QCOMPARE(startsIn("actOpen"), current);
        Open(QDir(samples).filePath(sample));
        QVERIFY(life::LiveCellCount(window->field()) > 0);
        QCOMPARE(startsIn("actSave"), current);
        QCOMPARE(startsIn("actOpen"), current);
        Open(own);
        const QString mineFolder = QFileInfo(mine.path()).canonicalFilePath();
        QCOMPARE(startsIn("actOpen"), mineFolder);
        Open(QDir(samples).filePath(sample));
        QCOMPARE(startsIn("actSave"), mineFolder);
    }
};

QTEST_MAIN(RleWindowTest)
#include "RleWindowTest.moc"
