/*
 * Forks Xvfb with -displayfd aimed at a pipe and reads the display number it writes there up to a
 * newline. It keeps ":N" only if some digits arrived. The destructor sends SIGTERM and reaps the
 * child.
 */
#include "XServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

XServer::XServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        close(fds[0]);
        const QByteArray fd = QByteArray::number(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.constData(), "-screen", "0", "1280x1024x24",
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        // Reached only when exec fails; the pipe then closes with nothing written, so the display
        // stays empty.
        _exit(127);
    }
    close(fds[1]);
    // Xvfb writes its display number once it is ready for clients.
    QByteArray number;
    pollfd ready{fds[0], POLLIN, 0};
    char ch = 0;
    while (poll(&ready, 1, 20000) > 0 && read(fds[0], &ch, 1) == 1 && ch != '\n') number += ch;
    close(fds[0]);
    if (!number.isEmpty()) display_ = QStringLiteral(":") + QString::fromLatin1(number);
}

XServer::~XServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
}
