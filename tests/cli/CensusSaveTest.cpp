// census --save: every object a file, whatever its code's length; one file
// that cannot be written costs only itself; the table comes first.
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "CliRun.h"

using namespace clitest;

namespace {

Run Tool(const QStringList& arguments) {
    return Execute(QStringLiteral(TAMBRIS_CLI), arguments, {}, 120000);
}

// index.csv's rows, file name to code; the codes here hold no commas.
QMap<QString, QString> Index(const QString& folder) {
    QMap<QString, QString> index;
    const QList<QByteArray> lines = ReadAll(folder + "/index.csv").split('\n');
    for (const QByteArray& line : lines.mid(1)) {
        const QList<QByteArray> fields = line.split(',');
        if (fields.size() == 2)
            index.insert(QString::fromUtf8(fields[0]), QString::fromUtf8(fields[1]));
    }
    return index;
}

const QStringList Census243 = {"census",  "--rules", "2",         "4", "3",
                               "--soups", "300",     "--threads", "2", "--save"};

}  // namespace

class CensusSaveTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString Path(const QString& name) { return dir.filePath(name); }

  private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    // Under 2 4 3 some codes are longer than a file name may be: those get a
    // short name of their own, and index.csv names every file's code; each
    // file holds the object whose code it is.
    void longCodesGetShortNamesAndAnIndex() {
        const QString folder = Path("long");
        const Run run = Tool(Census243 + QStringList{folder});
        QCOMPARE(run.status, 0);
        const QMap<QString, QString> index = Index(folder);
        QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
        files.removeOne("index.csv");
        QCOMPARE(QStringList(index.keys()), files);
        int shortened = 0;
        for (auto it = index.begin(); it != index.end(); ++it) {
            QVERIFY2(it.key().toUtf8().size() <= 255, qPrintable(it.key()));
            QVERIFY2(run.out.contains(it.value().toUtf8()), qPrintable(it.value()));
            if (it.key() != it.value() + ".tmb") {
                ++shortened;
                QVERIFY(it.value().toUtf8().size() > 200);
                QVERIFY(it.value().startsWith(it.key().left(150)));
            }
        }
        QVERIFY2(shortened > 0, "no code long enough to need a short name");
        // A saved object's file, counted again, gives back its own code.
        const QString someFile = folder + "/" + index.lastKey();
        const Run again =
            Tool({"census", someFile, "--rules", "2", "4", "3", "--threads", "1", "--csv", "-"});
        QCOMPARE(again.status, 0);
        QVERIFY2(again.out.contains(index.last().toUtf8() + ","), again.out.constData());
    }

    // A file that cannot be written (a folder stands in its place) is told,
    // naming it; the table is out before, and every other file is saved.
    void oneFailedFileCostsOnlyItself() {
        const QString folder = Path("blocked");
        QCOMPARE(Tool(Census243 + QStringList{folder}).status, 0);
        const QMap<QString, QString> index = Index(folder);
        QVERIFY(index.size() > 10);
        QDir(folder).removeRecursively();
        const QString blocked = folder + "/" + index.firstKey();
        QVERIFY(QDir().mkpath(blocked));
        const Run run = Tool(Census243 + QStringList{folder, "--csv", Path("blocked.csv")});
        QCOMPARE(run.status, 1);
        QCOMPARE(LastLine(run.err), "tambris-cli: " + blocked + ": File access denied");
        QVERIFY(run.out.contains(index.first().toUtf8()));  // the table
        QVERIFY(ReadAll(Path("blocked.csv")).contains(index.first().toUtf8()));
        QCOMPARE(Index(folder).size(), index.size() - 1);
        for (auto it = std::next(index.begin()); it != index.end(); ++it)
            QVERIFY2(QFileInfo(folder + "/" + it.key()).isFile(), qPrintable(it.key()));
        QVERIFY(QDir(folder).entryList({".*"}, QDir::Files | QDir::Hidden).isEmpty());
    }

    // --to picks the objects' format, as it does a pattern's: RLE that Golly
    // opens, or pattern files where the rule allows them.
    void saveFormatIsChosenByTo_data() {
        QTest::addColumn<QStringList>("rule");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QByteArray>("start");
        QTest::newRow("rle of three values") << QStringList{"--rules", "3", "3", "2"} << "rle"
                                             << ".rle" << QByteArray("#C A 60 x 135");
        QTest::newRow("tmb of three values") << QStringList{"--rules", "3", "3", "2"} << "tmb"
                                             << ".tmb" << QByteArray("3 3 2\r\n");
        QTest::newRow("rle of any rule")
            << QStringList{"--rule", "B2/S35H", "--max", "3000"} << "rle"
            << ".rle" << QByteArray("#C A 60 x 135");
    }
    void saveFormatIsChosenByTo() {
        QFETCH(QStringList, rule);
        QFETCH(QString, to);
        QFETCH(QString, extension);
        QFETCH(QByteArray, start);
        const QString folder = Path("to-" + QString(QTest::currentDataTag()).replace(' ', '-'));
        const Run run =
            Tool(QStringList{"census", "--soups", "10", "--save", folder, "--to", to} + rule);
        QVERIFY2(run.status == 0, run.err.constData());
        QStringList files = QDir(folder).entryList(QDir::Files);
        QVERIFY(files.removeOne("index.csv"));
        QVERIFY(!files.isEmpty());
        for (const QString& name : files) {
            QVERIFY2(name.endsWith(extension), qPrintable(name));
            QFile file(folder + "/" + name);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(file.readAll().startsWith(start), qPrintable(name));
        }
    }

    // A pattern file cannot hold every rule; --to without --save has nothing to pick.
    void saveFormatRefusals_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("tmb of any rule")
            << QStringList{"census", "--rule", "B24/S135H", "--save", Path("never"), "--to", "tmb"}
            << QByteArray("cannot be written in a .tmb file");
        QTest::newRow("to without save")
            << QStringList{"census", "--to", "rle"} << QByteArray("--to goes with --save");
    }
    void saveFormatRefusals() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, message);
        const Run run = Tool(arguments);
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(message), run.err.constData());
        QVERIFY(!QFileInfo::exists(Path("never")));
    }

    // "-" is standard output, which cannot hold a folder of files.
    void saveToStandardOutputIsRefused() {
        QDir::setCurrent(dir.path());
        const Run run = Tool({"census", "--soups", "10", "--save", "-"});
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains("--save takes a folder"), run.err.constData());
        QVERIFY(!QFileInfo::exists(Path("-")));
    }

    // A folder name longer than a name may be says so in plain words.
    void aTooLongFolderNameSaysSo() {
        const QString folder = Path(QString(300, 'd'));
        const Run run = Tool({"census", "--soups", "10", "--save", folder});
        QCOMPARE(run.status, 1);
        QCOMPARE(LastLine(run.err), "tambris-cli: " + folder + ": File name too long");
    }
};

QTEST_GUILESS_MAIN(CensusSaveTest)
#include "CensusSaveTest.moc"
