// The batch tool's outputs when the run is stopped or the disk says no: a
// signal part way through a write leaves the old file exactly (or no file at
// all) and no scratch file; a scratch file is never readable by more people
// than the file it replaces; every failed output names its file. The real
// tool in a child process, stopped with kill. POSIX only.
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>

#include "CliRun.h"

using namespace clitest;

namespace {

Run Tool(const QStringList& arguments, const std::function<void()>& inChild = {}) {
    return Execute(QStringLiteral(TAMBRIS_CLI), arguments, {}, 60000, inChild);
}

// The scratch files in `folder` (the writer's own names start with a dot).
QStringList ScratchFiles(const QString& folder) {
    return QDir(folder).entryList({".*"}, QDir::Files | QDir::Hidden, QDir::Name);
}

// An output written for minutes as it is made: an animation of the first
// random field under B23/S34H, which does not repeat.
const QStringList LongOutput = {"animate", "--nth", "1", "--rule", "B23/S34H", "-n", "99999", "-o"};

enum class Target { HardLinked, OneName, New };

}  // namespace

class StoppedWriteTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString Path(const QString& name) { return dir.filePath(name); }

    // Waits until `ready` holds, for 20 seconds at most.
    static bool WaitFor(const std::function<bool()>& ready) {
        QElapsedTimer timer;
        timer.start();
        while (!ready()) {
            if (timer.elapsed() > 20000) return false;
            QThread::msleep(5);
        }
        return true;
    }

  private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    // Ctrl+C, SIGTERM (timeout, batch queues) or a closed terminal while the
    // output is half written: the old bytes back (a file with a second name
    // is rewritten in place), or the scratch file gone; the shell's status
    // for the signal, and a word on standard error.
    void aSignalPartWayLeavesTheOldFile_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("target");
        const struct {
            const char* name;
            int signal, status;
        } signals_[] = {
            {"SIGINT", SIGINT, 130}, {"SIGTERM", SIGTERM, 143}, {"SIGHUP", SIGHUP, 129}};
        const struct {
            const char* name;
            Target target;
        } targets[] = {{"hard-linked", Target::HardLinked},
                       {"one name", Target::OneName},
                       {"new", Target::New}};
        for (const auto& s : signals_)
            for (const auto& t : targets)
                QTest::addRow("%s, %s", s.name, t.name) << s.signal << s.status << int(t.target);
    }
    void aSignalPartWayLeavesTheOldFile() {
        QFETCH(int, signal);
        QFETCH(int, status);
        QFETCH(int, target);
        const QString folder = Path(QString("stop-%1-%2").arg(signal).arg(target));
        QVERIFY(QDir().mkpath(folder));
        const QString out = folder + "/out.gif", other = folder + "/other.gif";
        // Larger than a write buffer, so that writing over it shows at once.
        QByteArray old;
        for (int i = 0; old.size() < 300000; ++i) old += "old line " + QByteArray::number(i) + '\n';
        if (Target(target) != Target::New) WriteAll(out, old);
        if (Target(target) == Target::HardLinked)
            QCOMPARE(link(QFile::encodeName(out).constData(), QFile::encodeName(other).constData()),
                     0);
        const QStringList before = FolderEntries(folder);

        QProcess tool;
        tool.start(TAMBRIS_CLI, LongOutput + QStringList{out});
        QVERIFY(tool.waitForStarted());
        // Stopped once the new bytes are on their way: over the old ones, or
        // into a scratch file.
        const bool writing = WaitFor([&] {
            if (Target(target) == Target::HardLinked) return ReadAll(out).startsWith("GIF89a");
            for (const QString& name : ScratchFiles(folder))
                if (QFileInfo(folder + "/" + name).size() > 0) return true;
            return false;
        });
        ::kill(pid_t(tool.processId()), signal);
        QVERIFY(tool.waitForFinished(20000));
        QVERIFY(writing);
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), status);
        QCOMPARE(LastLine(tool.readAllStandardError()), "tambris-cli: stopped; nothing written");
        QCOMPARE(FolderEntries(folder), before);
        if (Target(target) != Target::New) QVERIFY(ReadAll(out) == old);
        if (Target(target) == Target::HardLinked) QVERIFY(ReadAll(other) == old);
        // Nothing left in the temporary folder either.
        QVERIFY(ScratchFiles(QDir::tempPath()).filter("tambris-").isEmpty());
    }

    // A file only its owner may read is saved through a scratch file only
    // its owner may read, from the moment it exists; the saved file keeps
    // its mode.
    void theScratchFileIsNeverMoreReadableThanTheFile_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("0600") << 0600;
        QTest::newRow("0640") << 0640;
        QTest::newRow("0644") << 0644;
    }
    void theScratchFileIsNeverMoreReadableThanTheFile() {
        QFETCH(int, mode);
        const QString folder = Path(QString("mode-%1").arg(mode, 0, 8));
        QVERIFY(QDir().mkpath(folder));
        const QString out = folder + "/out.gif";
        WriteAll(out, "old\n");
        QCOMPARE(chmod(QFile::encodeName(out).constData(), mode_t(mode)), 0);
        QProcess tool;
        tool.start(TAMBRIS_CLI, LongOutput + QStringList{out});
        QVERIFY(tool.waitForStarted());
        mode_t seen = 0;
        const bool found = WaitFor([&] {
            for (const QString& name : ScratchFiles(folder)) {
                struct stat info;
                if (stat(QFile::encodeName(folder + "/" + name).constData(), &info) == 0) {
                    seen = info.st_mode & 07777;
                    return true;
                }
            }
            return false;
        });
        ::kill(pid_t(tool.processId()), SIGTERM);
        QVERIFY(tool.waitForFinished(20000));
        QVERIFY(found);
        QCOMPARE(seen & ~mode_t(mode), mode_t(0));

        // A run that ends gives the saved file the old one's mode.
        const Run run = Tool({"animate", "--nth", "1", "-n", "2", "-o", out});
        QCOMPARE(run.status, 0);
        struct stat info;
        QCOMPARE(stat(QFile::encodeName(out).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 07777), mode);
        QVERIFY(ReadAll(out).startsWith("GIF89a"));
    }

    // Every output that fails says which file: a file size limit (ulimit -f)
    // reads as a full disk.
    void aFailedOutputNamesItsFile_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("out");
        QTest::newRow("analyse --series")
            << (QStringList{"analyse", "--nth", "1", "--rule", "B23/S34H", "--max", "100000",
                            "--series"})
            << "series.csv";
        QTest::newRow("analyse --plot")
            << (QStringList{"analyse", "--nth", "1", "--plot"}) << "plot.png";
        QTest::newRow("animate") << (QStringList{"animate", "--nth", "1", "-n", "20", "-o"})
                                 << "frames.gif";
        // 2 3 3 leaves many kinds of still lifes: a table well past the limit.
        QTest::newRow("census --csv") << (QStringList{"census", "--soups", "300", "--rules", "2",
                                                      "3", "3", "--threads", "1", "--csv"})
                                      << "census.csv";
        QTest::newRow("random -o") << (QStringList{"random", "-o"}) << "field.tmb";
    }
    void aFailedOutputNamesItsFile() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, out);
        const QString path = Path("full/" + out);
        QVERIFY(QDir().mkpath(Path("full")));
        const Run run = Tool(arguments + QStringList{path}, [] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{1024, 1024};
            setrlimit(RLIMIT_FSIZE, &limit);
        });
        QCOMPARE(run.status, 1);
        QCOMPARE(LastLine(run.err), "tambris-cli: " + path + ": Disk full");
        QCOMPARE(FolderEntries(Path("full")), QStringList());
    }

    // Help and the version are output like any other: into a full device
    // they fail.
    void helpAndVersionIntoAFullDeviceFail_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("--help") << QStringList{"--help"};
        QTest::newRow("--version") << QStringList{"--version"};
        QTest::newRow("analyse --help") << QStringList{"analyse", "--help"};
    }
    void helpAndVersionIntoAFullDeviceFail() {
        QFETCH(QStringList, arguments);
        if (!QFileInfo::exists("/dev/full")) QSKIP("no /dev/full here");
        QProcess tool;
        tool.setStandardOutputFile("/dev/full");
        tool.start(TAMBRIS_CLI, arguments);
        QVERIFY(tool.waitForFinished(20000));
        QCOMPARE(tool.exitCode(), 1);
        QCOMPARE(LastLine(tool.readAllStandardError()), "tambris-cli: standard output: Disk full");
    }
};

QTEST_GUILESS_MAIN(StoppedWriteTest)
#include "StoppedWriteTest.moc"
