// The batch tool given names that are not plain files, or run under limits:
// the real executable, which must end with a clear error instead of waiting
// or spinning. A run that has not ended after a generous while is killed and
// counts as a failure, so a hang fails the test instead of stopping it.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "CliRun.h"

using clitest::Execute;
using clitest::Hung;
using clitest::Pattern;
using clitest::ReadAll;
using clitest::Run;

namespace {

// Runs the tool; one still running after a generous while counts as hung.
Run Cli(const QStringList& arguments, const std::function<void()>& inChild = {}) {
    return Execute(QStringLiteral(TAMBRIS_CLI), arguments, {}, 20000, inChild);
}

// The tool's own last word; Qt may warn before it when a picture is made.
QString LastLine(const QByteArray& err) {
    return QString::fromUtf8(err).trimmed().split(QLatin1Char('\n')).last();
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
        QTest::addColumn<QString>("odd");  // keeps its kind and its inode, if given
        static QTemporaryDir dir;
        const QString in = MakeFifo(dir, "in.tmb"), out = MakeFifo(dir, "out.tmb");
        // A device file of our own, never the system's, which a faulty writer
        // running as root would replace; only root can make one.
        const QString null = dir.filePath(QStringLiteral("null.tmb"));
        const bool haveNull =
            mknod(QFile::encodeName(null).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
        QTest::newRow("reading the zero device") << QStringList{"step", "/dev/zero"} << QString();
        QTest::newRow("reading a FIFO without a writer") << QStringList{"step", in} << in;
        QTest::newRow("rendering a FIFO")
            << QStringList{"render", in, "-o", dir.filePath("x.png")} << in;
        QTest::newRow("writing a FIFO without a reader")
            << QStringList{"step", Pattern("pair.tmb"), "-o", out} << out;
        QTest::newRow("writing a picture to a FIFO")
            << QStringList{"render", Pattern("pair.tmb"), "-o", out} << out;
        QTest::newRow("writing a device file")
            << QStringList{"random", "-o", null} << (haveNull ? null : QStringLiteral("-"));
    }
    void oddFilesAreRefusedAtOnce() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, odd);
        if (odd == QStringLiteral("-")) QSKIP("making a device file needs root");
        struct stat before {};
        if (!odd.isEmpty()) QCOMPARE(lstat(QFile::encodeName(odd).constData(), &before), 0);
        const Run run = Cli(arguments);
        QVERIFY2(run.status != Hung, "still running after 20 s");
        QCOMPARE(run.status, 1);
        QVERIFY(run.out.isEmpty());
        QCOMPARE(LastLine(run.err), QStringLiteral("tambris-cli: File access denied"));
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
        QCOMPARE(QString::fromUtf8(run.err).trimmed(), QStringLiteral("tambris-cli: Disk full"));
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
