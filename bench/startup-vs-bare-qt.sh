#!/usr/bin/env bash
# Start-up of the real window against a bare Qt Widgets window, under Xvfb:
#   bench/startup-vs-bare-qt.sh [path/to/tambris] [runs]
# Builds two reference windows and a small probe, then starts the programs in
# turn, `runs` times each. The bare window is an empty QMainWindow. The
# "one of each" window has one menu with one command, a tool bar with one
# button, a status bar with one line of text and Qt's Russian texts: the least
# that a window with the parts of ours costs Qt, since text brings the fonts
# and the accessibility bridge in before the window is mapped. The probe takes
# the time from exec to the first window mapped on the (otherwise empty)
# display, and the resident memory half a second later. Prints the medians
# and their ratios.
# Needs g++, pkg-config, Qt 6 Widgets, libxcb headers, Xvfb.
set -euo pipefail
exe=$(realpath "${1:-build/release/tambris}")
runs=${2:-10}
tmp=$(mktemp -d)
chmod 700 "$tmp"
xvfb=
trap '[[ -n $xvfb ]] && kill $xvfb 2>/dev/null; rm -rf "$tmp"' EXIT

cat >"$tmp/bare.cpp" <<'CPP'
#include <QApplication>
#include <QMainWindow>
int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(557, 384);
    window.show();
    return QApplication::exec();
}
CPP

cat >"$tmp/parts.cpp" <<'CPP'
#include <QApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QTranslator>
int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QTranslator translator;
    if (translator.load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&translator);
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("Игра"))->addAction(QStringLiteral("Старт"));
    window.addToolBar(QStringLiteral("Панель"))->addAction(QStringLiteral("Очистить"));
    window.statusBar()->addWidget(new QLabel(QStringLiteral("Продолжение жизни от 3 до 3")));
    window.resize(557, 384);
    window.show();
    return QApplication::exec();
}
CPP

cat >"$tmp/probe.cpp" <<'CPP'
// probe PROGRAM: runs it, prints "<ms to first map> <VmRSS kB>", ends it.
#include <xcb/xcb.h>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
int main(int, char** argv) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 2;
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        freopen("/dev/null", "w", stderr);
        execv(argv[1], argv + 1);
        _exit(127);
    }
    double ms = -1;
    while (xcb_generic_event_t* e = xcb_wait_for_event(c)) {
        const bool mapped = (e->response_type & 0x7f) == XCB_MAP_NOTIFY;
        free(e);
        if (mapped) {
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            break;
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    long rss = -1;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) rss = std::atol(line.c_str() + 6);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    std::printf("%.1f %ld\n", ms, rss);
    return ms < 0 || rss < 0;
}
CPP

# shellcheck disable=SC2046
g++ -O2 -fPIC -o "$tmp/bare" "$tmp/bare.cpp" $(pkg-config --cflags --libs Qt6Widgets)
# shellcheck disable=SC2046
g++ -O2 -fPIC -o "$tmp/parts" "$tmp/parts.cpp" $(pkg-config --cflags --libs Qt6Widgets)
g++ -O2 -o "$tmp/probe" "$tmp/probe.cpp" $(pkg-config --cflags --libs xcb)

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [[ -s "$tmp/display" ]] && break; sleep 0.1; done
export DISPLAY=:$(cat "$tmp/display") QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$tmp

"$tmp/probe" "$tmp/bare" >/dev/null  # warm the file cache for all three
"$tmp/probe" "$tmp/parts" >/dev/null
"$tmp/probe" "$exe" >/dev/null
for _ in $(seq "$runs"); do
    "$tmp/probe" "$exe" >>"$tmp/tambris.txt"
    "$tmp/probe" "$tmp/bare" >>"$tmp/bare.txt"
    "$tmp/probe" "$tmp/parts" >>"$tmp/parts.txt"
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
t_app=$(cut -d' ' -f1 "$tmp/tambris.txt" | median)
m_app=$(cut -d' ' -f2 "$tmp/tambris.txt" | median)
echo "medians of $runs alternated starts: exec to mapped window, resident memory half a second later"
for ref in bare parts; do
    t=$(cut -d' ' -f1 "$tmp/$ref.txt" | median)
    m=$(cut -d' ' -f2 "$tmp/$ref.txt" | median)
    [[ $ref == bare ]] && what="the bare window" || what="one of each part"
    awk -v ta="$t_app" -v tb="$t" -v ma="$m_app" -v mb="$m" -v what="$what" 'BEGIN {
        printf "  tambris %.1f ms, %.1f MB; %s %.1f ms, %.1f MB: %.2f x the time, %.2f x the memory\n",
            ta, ma / 1024, what, tb, mb / 1024, ta / tb, ma / mb }'
done
