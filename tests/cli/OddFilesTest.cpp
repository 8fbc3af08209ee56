// The batch tool given names that are not plain files, or run under limits:
// the real executable, which must end with a clear error instead of waiting
// or spinning. A run that has not ended after a generous while is killed and
// counts as a failure, so a hang fails the test instead of stopping it.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <QThread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include "CliRun.h"

using clitest::Execute;
using clitest::Hung;
using clitest::LastLine;
using clitest::Pattern;
using clitest::ReadAll;
using clitest::Run;

namespace {

// Runs the tool; one still running after a generous while counts as hung.
Run Cli(const QStringList& arguments, const std::function<void()>& inChild = {}) {
    return Execute(QStringLiteral(TAMBRIS_CLI), arguments, {}, 20000, inChild);
}

QString MakeFifo(const QTemporaryDir& dir, const char* name) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    return mkfifo(QFile::encodeName(path).constData(), 0666) == 0 ? path : QString();
}

}  // namespace

class OddFilesTest : public QObject {
    Q_OBJECT

  private slots:
    void oddFilesAreRefusedAtOnce_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("odd");    // keeps its kind and its inode, if given
        QTest::addColumn<QString>("named");  // in the message
        static QTemporaryDir dir;
        const QString in = MakeFifo(dir, "in.tmb"), out = MakeFifo(dir, "out.tmb"),
                      picture = MakeFifo(dir, "out.png");
        // A device file of our own, never the system's, which a faulty writer
        // running as root would replace; only root can make one. It is the
        // zero device: the null device is the one that takes any output.
        const QString zero = dir.filePath(QStringLiteral("zero.tmb"));
        const bool haveZero =
            mknod(QFile::encodeName(zero).constData(), S_IFCHR | 0666, makedev(1, 5)) == 0;
        QTest::newRow("reading the zero device")
            << QStringList{"step", "/dev/zero"} << QString() << "/dev/zero";
        QTest::newRow("reading a FIFO without a writer") << QStringList{"step", in} << in << in;
        QTest::newRow("rendering a FIFO without a writer")
            << QStringList{"render", in, "-o", dir.filePath("x.png")} << in << in;
        QTest::newRow("writing a FIFO without a reader")
            << QStringList{"step", Pattern("pair.tmb"), "-o", out} << out << out;
        QTest::newRow("writing a picture to a FIFO")
            << QStringList{"render", Pattern("pair.tmb"), "-o", picture} << picture << picture;
        QTest::newRow("writing a device file")
            << QStringList{"random", "-o", zero} << (haveZero ? zero : QStringLiteral("-")) << zero;
    }
    void oddFilesAreRefusedAtOnce() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, odd);
        QFETCH(QString, named);
        if (odd == QStringLiteral("-")) QSKIP("making a device file needs root");
        struct stat before {};
        if (!odd.isEmpty()) QCOMPARE(lstat(QFile::encodeName(odd).constData(), &before), 0);
        const Run run = Cli(arguments);
        QVERIFY2(run.status != Hung, "still running after 20 s");
        QCOMPARE(run.status, 1);
        QVERIFY(run.out.isEmpty());
        QCOMPARE(LastLine(run.err),
                 QStringLiteral("tambris-cli: %1: File access denied").arg(named));
        if (!odd.isEmpty()) {
            struct stat after {};
            QCOMPARE(lstat(QFile::encodeName(odd).constData(), &after), 0);
            QCOMPARE(after.st_mode, before.st_mode);
            QCOMPARE(after.st_ino, before.st_ino);
        }
    }

    void standardOutputNamedAsAFileIsThePipe_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("start");
        QTest::newRow("pattern") << QStringList{"step", Pattern("pair.tmb"), "-o", "/dev/stdout"}
                                 << QByteArray("3 3 2\r\n10 11\r\n11 11\r\n");
        QTest::newRow("picture") << QStringList{"render", Pattern("pair.tmb"), "-o", "/dev/stdout"}
                                 << QByteArray("\x89PNG\r\n");
    }
    void standardOutputNamedAsAFileIsThePipe() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, start);
        const Run run = Cli(arguments);
        QCOMPARE(run.status, 0);
        QVERIFY(!run.err.contains("tambris-cli"));
        QVERIFY(run.out.startsWith(start));
        if (start.startsWith("3 3")) QCOMPARE(run.out, start);
    }

    // A pipe with a writer is read as a stream: a FIFO, "<(...)", "/dev/stdin".
    void streamsAreReadAsPatterns_data() {
        QTest::addColumn<QString>("script");  // run by bash with the tool as $0, pair.tmb as $1
        QTest::newRow("process substitution") << "exec \"$0\" step <(cat \"$1\") -n 2";
        QTest::newRow("/dev/stdin from a pipe") << "cat \"$1\" | exec \"$0\" step /dev/stdin -n 2";
        QTest::newRow("/dev/stdin from a file") << "exec \"$0\" step /dev/stdin -n 2 <\"$1\"";
        QTest::newRow("a FIFO with a writer")
            << "d=$(mktemp -d) && mkfifo \"$d/f\" && { cat \"$1\" >\"$d/f\" & } && "
               "\"$0\" step \"$d/f\" -n 2; s=$?; wait; rm -r \"$d\"; exit $s";
        QTest::newRow("a slow writer")
            << "{ echo '3 3 2'; sleep 0.3; tail -n +2 \"$1\"; } | exec \"$0\" step - -n 2";
    }
    void streamsAreReadAsPatterns() {
        QFETCH(QString, script);
        const Run run =
            Execute(QStringLiteral("bash"),
                    {"-c", script, QStringLiteral(TAMBRIS_CLI), Pattern("pair.tmb")}, {}, 20000);
        QVERIFY2(run.status != Hung, "still running after 20 s");
        QVERIFY2(run.status == 0, run.err.constData());
        QCOMPARE(run.out, ReadAll(Pattern("pair.tmb")));
    }

    // A stream could give bytes for ever; a pattern is small.
    void aStreamBeyond64MiBIsRefused_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("message");
        QTest::newRow("64 MiB") << qint64(64) * 1024 * 1024 << QString();
        QTest::newRow("a byte more")
            << qint64(64) * 1024 * 1024 + 1
            << "tambris-cli: standard input: Stream too large (more than 64 MiB)";
        QTest::newRow("the zero device as stdin")
            << qint64(-1) << "tambris-cli: standard input: Stream too large (more than 64 MiB)";
    }
    void aStreamBeyond64MiBIsRefused() {
        QFETCH(qint64, size);
        QFETCH(QString, message);
        const QString script =
            size < 0 ? QStringLiteral("exec \"$0\" step - -n 0 </dev/zero")
                     : QStringLiteral("head -c %1 /dev/zero | \"$0\" step - -n 0").arg(size);
        const Run run =
            Execute(QStringLiteral("bash"), {"-c", script, QStringLiteral(TAMBRIS_CLI)}, {}, 60000);
        QVERIFY2(run.status != Hung, "still running after 60 s");
        if (message.isEmpty()) {
            QCOMPARE(run.status, 0);
            QCOMPARE(run.out, QByteArray("0 0 0\r\n"));
        } else {
            QCOMPARE(run.status, 1);
            QCOMPARE(LastLine(run.err), message);
        }
    }

    // A stream set not to wait says "try again" when it is full or empty;
    // the tool waits for it, in both directions.
    void nonBlockingPipesLoseNothing() {
        const QByteArray field = clitest::Cli({QStringLiteral("random")}).out;
        QVERIFY(field.size() > 8192);
        int in[2], out[2];
        QCOMPARE(pipe2(in, O_CLOEXEC), 0);
        QCOMPARE(pipe2(out, O_CLOEXEC), 0);
        fcntl(out[1], F_SETPIPE_SZ, 4096);  // full after a page
        QCOMPARE(fcntl(in[0], F_SETFL, O_NONBLOCK), 0);
        QCOMPARE(fcntl(out[1], F_SETFL, O_NONBLOCK), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        const QByteArray program(TAMBRIS_CLI);
        char* argv[] = {const_cast<char*>(program.constData()),
                        const_cast<char*>("step"),
                        const_cast<char*>("-"),
                        const_cast<char*>("-n"),
                        const_cast<char*>("0"),
                        nullptr};
        pid_t child = 0;
        QCOMPARE(posix_spawn(&child, argv[0], &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        // A tool that ends early fails the test, not the test's own process.
        std::signal(SIGPIPE, SIG_IGN);
        // A little, a pause in which the tool finds its input empty, the rest.
        const bool wroteHead = write(in[1], field.constData(), 100) == 100;
        QThread::msleep(300);
        const bool wroteRest =
            write(in[1], field.constData() + 100, field.size() - 100) == field.size() - 100;
        close(in[1]);
        QThread::msleep(300);  // the tool finds its output full
        QByteArray got;
        char buffer[65536];
        for (ssize_t count; (count = read(out[0], buffer, sizeof buffer)) > 0;)
            got.append(buffer, count);
        close(out[0]);
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(wroteHead && wroteRest);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QCOMPARE(got, field);
    }

    // The null device takes any output, whatever standard output is.
    void theNullDeviceTakesAnyOutput_data() {
        QTest::addColumn<QStringList>("arguments");
        const QString pair = Pattern("pair.tmb");
        QTest::newRow("pattern") << QStringList{"step", pair, "-o", "/dev/null"};
        QTest::newRow("picture") << QStringList{"render", pair, "-o", "/dev/null"};
        QTest::newRow("table and plot")
            << QStringList{"analyse", pair, "--series", "/dev/null", "--plot", "/dev/null"};
    }
    void theNullDeviceTakesAnyOutput() {
        QFETCH(QStringList, arguments);
        const Run run = Cli(arguments);
        QCOMPARE(run.status, 0);
        QVERIFY(!run.err.contains("tambris-cli"));
        if (arguments[0] != QStringLiteral("analyse")) QCOMPARE(run.out, QByteArray());
    }

    // Killed by the file-size signal, the tool would leave its scratch file.
    void aFileSizeLimitIsDiskFullAndLeavesNoScratchFile() {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("p.tmb"));
        QFile old(out);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("3 3 2\r\n7 7\r\n");
        old.close();
        const Run run = Cli({QStringLiteral("random"), QStringLiteral("-o"), out}, [] {
            const rlimit limit{1000, 1000};  // the random field's text is some 14 KB
            setrlimit(RLIMIT_FSIZE, &limit);
        });
        QCOMPARE(run.status, 1);
        QCOMPARE(QString::fromUtf8(run.err).trimmed(),
                 QStringLiteral("tambris-cli: %1: Disk full").arg(out));
        QCOMPARE(ReadAll(out), QByteArray("3 3 2\r\n7 7\r\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("p.tmb")});
    }

    // A name outside ASCII reaches the file system as it was typed.
    void namesOutsideAsciiAreTakenAsUtf8() {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("поле.tmb"));
        QCOMPARE(
            Cli({QStringLiteral("step"), Pattern("pair.tmb"), QStringLiteral("-o"), out}).status,
            0);
        const Run run =
            Cli({QStringLiteral("step"), out, QStringLiteral("-n"), QStringLiteral("1")});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, ReadAll(Pattern("pair.tmb")));
    }
};

QTEST_GUILESS_MAIN(OddFilesTest)
#include "OddFilesTest.moc"
