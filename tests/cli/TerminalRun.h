// Running the real batch tool on a terminal of its own (a pseudo-terminal),
// typing Ctrl+C once a text shows. POSIX only.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <vector>

namespace clitest {

// What the tool wrote to the terminal, and how it ended.
struct TerminalRun {
    int status = -1;  // the exit code; -1 when killed by a signal or still running
    QByteArray screen;
};

// Runs the tool on a terminal (a pseudo-terminal of our own); once `await`
// shows on it, types Ctrl+C. Ends it after `timeoutMs` at most.
// With `errorFile`, standard error goes there instead (standard output stays
// the terminal).
inline TerminalRun OnTerminal(const QStringList& arguments, const QByteArray& await, int timeoutMs,
                              const QString& errorFile = {}) {
    QList<QByteArray> args{QByteArray(TAMBRIS_CLI)};
    for (const QString& a : arguments) args << a.toLocal8Bit();
    std::vector<char*> argv;
    for (QByteArray& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int master = -1;
    const QByteArray errorPath = QFile::encodeName(errorFile);
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        if (!errorPath.isEmpty()) {
            const int fd = open(errorPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || dup2(fd, 2) < 0) _exit(126);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    TerminalRun run;
    QElapsedTimer clock;
    clock.start();
    bool typed = false;
    while (clock.elapsed() < timeoutMs) {
        pollfd ready{master, POLLIN, 0};
        if (poll(&ready, 1, 100) > 0) {
            char buffer[4096];
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) break;  // the tool has ended and closed the terminal
            run.screen.append(buffer, n);
        }
        if (!typed && !await.isEmpty() && run.screen.contains(await)) {
            typed = write(master, "\x03", 1) == 1;
        }
    }
    int status = 0;
    pid_t ended = 0;
    for (int wait = 0; wait < 100 && (ended = waitpid(pid, &status, WNOHANG)) == 0; ++wait)
        usleep(50000);  // closing the terminal comes just before the end
    if (ended == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        status = -1;
    }
    close(master);
    run.status = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace clitest
