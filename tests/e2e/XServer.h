// A private Xvfb server for one test run, on a display number it picks itself.
#pragma once

#include <sys/types.h>
#include <QString>

class XServer {
  public:
    XServer();  // starts Xvfb and waits until it accepts clients; isRunning() tells
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool isRunning() const { return pid_ > 0 && !display_.isEmpty(); }
    const QString& display() const { return display_; }  // ":N"

  private:
    pid_t pid_ = -1;
    QString display_;
};
