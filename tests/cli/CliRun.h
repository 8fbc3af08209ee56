// Running the real batch tool from a test, and reading what it wrote.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>
#include <functional>

namespace clitest {

// The status of a run that had not ended in time and was killed.
inline constexpr int Hung = -2;

struct Run {
    int status = -1;  // the exit code; -1 when killed by a signal, Hung when the test ended it
    QByteArray out, err;
};

// Runs `program` with `input` on its standard input. A run that has not ended
// within `timeoutMs` is killed, so a hang fails the test instead of stopping it.
inline Run Execute(const QString& program, const QStringList& arguments,
                   const QByteArray& input = {}, int timeoutMs = 300000,
                   const std::function<void()>& inChild = {}) {
    QProcess process;
    if (inChild) process.setChildProcessModifier(inChild);
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    Run run;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        run.status = Hung;
        return run;
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

#ifdef TAMBRIS_CLI
inline Run Cli(const QStringList& arguments, const QByteArray& input = {}) {
    return Execute(QStringLiteral(TAMBRIS_CLI), arguments, input);
}
#endif

#ifdef TAMBRIS_PATTERNS
// A sample pattern file of the tests.
inline QString Pattern(const char* name) {
    return QStringLiteral(TAMBRIS_PATTERNS "/") + QString::fromLatin1(name);
}
#endif

// The tool's own last word; Qt may warn before it when a picture is made.
inline QString LastLine(const QByteArray& err) {
    return QString::fromUtf8(err).trimmed().split(QLatin1Char('\n')).last();
}

// Everything in `folder`, hidden entries too, by name.
inline QStringList FolderEntries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// The whole file, or nothing when it cannot be read.
inline QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes the file whole; a test that cannot fails there.
inline void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}  // namespace clitest
