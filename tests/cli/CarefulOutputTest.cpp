// The batch tool where outputs go wrong: an output that is an input, a
// missing folder found before the work, a file written in place under a
// size limit, error numbers in plain words, too few threads, and the
// progress line of a long step on a terminal. POSIX only.
#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include "CliRun.h"
#include "TerminalRun.h"

using namespace clitest;

namespace {

// Runs the tool; one still running after a while counts as hung.
Run Tool(const QStringList& arguments, const std::function<void()>& inChild = {}) {
    return Execute(QStringLiteral(TAMBRIS_CLI), arguments, {}, 60000, inChild);
}

// As nobody, allowed no process or thread beyond itself; in a child after fork.
void WithoutThreads() {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(90);
    const rlimit one{1, 1};  // after setuid: counted for nobody, and exec still works
    setrlimit(RLIMIT_NPROC, &one);
}

}  // namespace

class CarefulOutputTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString Path(const QString& name) { return dir.filePath(name); }

  private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777));  // for nobody too
        QCOMPARE(Tool({"random", "-o", Path("first.tmb")}).status, 0);
        // The first random field under 2 2 2 does not repeat for a long time.
        QByteArray never = ReadAll(Path("first.tmb"));
        never.replace(0, never.indexOf('\r'), "2 2 2");
        WriteAll(Path("never.tmb"), never);
    }

    // A picture or a table over the pattern it came from would destroy it.
    void anOutputThatIsAnInputOfAnotherKindIsRefused_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("render") << QStringList{"render", "r1.tmb", "-o", "r1.tmb"}
                                << "r1.tmb: is the input " + dir.filePath("r1.tmb") +
                                       "; a PNG picture there would replace it";
        QTest::newRow("render through a second name")
            << QStringList{"render", "r1.tmb", "-o", "r1-link.tmb"} << "r1-link.tmb: is the input";
        QTest::newRow("analyse series")
            << QStringList{"analyse", "r1.tmb", "--series", "r1.tmb"} << "a CSV table there";
        QTest::newRow("analyse plot")
            << QStringList{"analyse", "r1.tmb", "--plot", "./r1.tmb"} << "a PNG picture there";
        QTest::newRow("atlas table")
            << QStringList{"atlas", "r1.tmb", "--shard", "0/2", "--csv", "r1.tmb"}
            << "a CSV table there";
    }
    void anOutputThatIsAnInputOfAnotherKindIsRefused() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const QByteArray pattern = ReadAll(Path("first.tmb"));
        WriteAll(Path("r1.tmb"), pattern);
        QFile::remove(Path("r1-link.tmb"));
        QVERIFY(QFile::link(Path("r1.tmb"), Path("r1-link.tmb")));
        for (QString& a : arguments)
            if (a.endsWith(".tmb")) a = Path(a);
        const Run run = Tool(arguments);
        QCOMPARE(run.status, 1);
        QVERIFY2(LastLine(run.err).contains(message), run.err.constData());
        QCOMPARE(ReadAll(Path("r1.tmb")), pattern);
    }

    // The same format may replace its own input.
    void stepMayWriteOverItsInput() {
        WriteAll(Path("self.tmb"), ReadAll(Path("first.tmb")));
        const Run run = Tool({"step", Path("self.tmb"), "-n", "2", "-o", Path("self.tmb")});
        QCOMPARE(run.status, 0);
        QCOMPARE(ReadAll(Path("self.tmb")), Tool({"step", Path("first.tmb"), "-n", "2"}).out);
    }

    // A missing folder fails at once, before work that would last for hours.
    void outputsAreCheckedBeforeTheWork_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("output");
        const QString missing = QStringLiteral("nodir/out");
        QTest::newRow("atlas sheet")
            << QStringList{"atlas", "--nth", "1", "--max", "1000000000000", "-o", missing}
            << missing;
        QTest::newRow("atlas table")
            << QStringList{"atlas",   "--nth", "1",     "--max", "1000000000000",
                           "--shard", "0/1",   "--csv", missing}
            << missing;
        QTest::newRow("analyse series")
            << QStringList{"analyse", "never.tmb", "--max", "1000000000000", "--series", missing}
            << missing;
        QTest::newRow("step") << QStringList{"step", "never.tmb", "-n", "1000000000000000000",
                                             "-o",   missing}
                              << missing;
    }
    void outputsAreCheckedBeforeTheWork() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, output);
        for (QString& a : arguments)
            if (a.endsWith(".tmb") || a.startsWith("nodir")) a = Path(a);
        const Run run = Tool(arguments);
        QVERIFY2(run.status != Hung, "the work ran before the output was looked at");
        QCOMPARE(run.status, 1);
        QCOMPARE(LastLine(run.err), "tambris-cli: " + Path(output) + ": File not found");
    }

    // A file with a second name is written in place; a size limit part way
    // must leave the old field, not the start of the new one before the old.
    void aFailedInPlaceSaveLeavesTheOldFile() {
        const QString old = Path("old.tmb"), other = Path("old-too.tmb");
        QFile::remove(old);
        QFile::remove(other);
        const QByteArray oldField = Tool({"random", "--nth", "3"}).out;
        WriteAll(old, oldField);
        QCOMPARE(link(QFile::encodeName(old).constData(), QFile::encodeName(other).constData()), 0);
        const Run run = Tool({"random", "--nth", "2", "-o", old}, [] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{8192, 8192};  // the field's text is some 14 KB
            setrlimit(RLIMIT_FSIZE, &limit);
        });
        QCOMPARE(run.status, 1);
        QCOMPARE(LastLine(run.err), "tambris-cli: " + old + ": Disk full");
        QCOMPARE(ReadAll(old), oldField);
        QCOMPARE(ReadAll(other), oldField);
    }

    // The one table of error texts, for every command.
    void errorNumbersReadAsPlainWords_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("stdoutTo");  // 0: closed, 1: /dev/full
        QTest::addColumn<QString>("message");
        QTest::newRow("analyse to a full disk")
            << QStringList{"analyse", "--nth", "1", "--max", "100"} << 1
            << "tambris-cli: standard output: Disk full";
        QTest::newRow("step to a full disk")
            << QStringList{"step", "first.tmb"} << 1 << "tambris-cli: standard output: Disk full";
        QTest::newRow("analyse to a closed output")
            << QStringList{"analyse", "--nth", "1", "--max", "100"} << 0
            << "tambris-cli: standard output: File not open";
        QTest::newRow("a loop of links")
            << QStringList{"step", "loop.tmb"} << 1 << "Too many levels of symbolic links";
    }
    void errorNumbersReadAsPlainWords() {
        QFETCH(QStringList, arguments);
        QFETCH(int, stdoutTo);
        QFETCH(QString, message);
        QFile::remove(Path("loop.tmb"));
        QVERIFY(QFile::link(Path("loop.tmb"), Path("loop.tmb")));
        for (QString& a : arguments)
            if (a.endsWith(".tmb")) a = Path(a);
        const Run run = Tool(arguments, [stdoutTo] {
            if (stdoutTo == 0) {
                close(1);
            } else {
                const int full = open("/dev/full", O_WRONLY);
                dup2(full, 1);
                close(full);
            }
        });
        QCOMPARE(run.status, 1);
        QVERIFY2(LastLine(run.err).contains(message), run.err.constData());
        QVERIFY(!run.err.contains("I/O error"));
    }

    // Under a process limit no thread can be started: the rules are worked
    // through on the calling thread, the table written, and the drawing,
    // which Qt shares out to threads of its own, refused with a clear word.
    void tooFewThreadsAreNoCrash() {
        if (geteuid() != 0) QSKIP("needs root, to run as a user with no other processes");
        // The leak checker of a sanitized build needs a thread of its own at
        // exit, which the limit refuses it.
        const QByteArray sanitizer = qgetenv("ASAN_OPTIONS");
        qputenv("ASAN_OPTIONS", sanitizer + (sanitizer.isEmpty() ? "" : ":") + "detect_leaks=0");
        const auto restore = qScopeGuard([sanitizer] {
            if (sanitizer.isEmpty())
                qunsetenv("ASAN_OPTIONS");
            else
                qputenv("ASAN_OPTIONS", sanitizer);
        });
        QFile::remove(Path("few.csv"));
        Run run = Tool({"atlas", "--nth", "1", "--max", "2000", "--threads", "8", "--csv",
                        Path("few.csv"), "--shard", "0/1"},
                       WithoutThreads);
        QCOMPARE(run.status, 0);
        const QByteArray table = ReadAll(Path("few.csv"));
        QCOMPARE(table.count('\n'), 133);
        run = Tool({"atlas", "--nth", "1", "--max", "2000", "--threads", "8", "--csv",
                    Path("few.csv"), "-o", Path("few.png")},
                   WithoutThreads);
        QVERIFY2(run.status != Hung, "waited for threads that never came");
        QCOMPARE(run.status, 1);
        QVERIFY2(LastLine(run.err).contains("no more can be started"), run.err.constData());
        QCOMPARE(ReadAll(Path("few.csv")), table);
        QVERIFY(!QFile::exists(Path("few.png")));
    }

    // A long step on a terminal says how far it has come; Ctrl+C ends it
    // with nothing written.
    void aLongStepShowsItsProgressAndStopsOnCtrlC() {
        const QString out = Path("never-out.tmb");
        const TerminalRun run =
            OnTerminal({"step", Path("never.tmb"), "-n", "1000000000000000000", "-o", out},
                       "no repeat found yet", 60000);
        QVERIFY2(run.screen.contains("\rgeneration "), run.screen.constData());
        QVERIFY(run.screen.contains(" of 1000000000000000000, "));
        QVERIFY(run.screen.contains(" years left; no repeat found yet"));
        QVERIFY2(run.screen.contains("tambris-cli: stopped by Ctrl+C; nothing written"),
                 run.screen.constData());
        QCOMPARE(run.status, 130);
        QVERIFY(!QFile::exists(out));
        QVERIFY(!FolderEntries(dir.path()).join(' ').contains(".tmp"));
    }

    // A step that repeats soon, or one whose standard error is no terminal, shows nothing.
    void aShortStepOrAPipeShowsNoProgress() {
        const TerminalRun soon = OnTerminal(
            {"step", Path("first.tmb"), "-n", "1000000000000000000", "-o", Path("soon.tmb")}, {},
            30000);
        QCOMPARE(soon.status, 0);
        QVERIFY2(!soon.screen.contains("generation"), soon.screen.constData());
        const Run piped = Tool({"step", Path("never.tmb"), "-n", "1500000", "-o", Path("p.tmb")});
        QCOMPARE(piped.status, 0);
        QVERIFY2(piped.err.isEmpty(), piped.err.constData());
    }
};

QTEST_GUILESS_MAIN(CarefulOutputTest)
#include "CarefulOutputTest.moc"
