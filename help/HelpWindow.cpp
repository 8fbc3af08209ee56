// help-window: pictures of the real window and its two dialogs for the help
// pages, made from the program's own forms, so they show what it shows.
//   help-window WINDOW.png OPTIONS.png SPEED.png
// The window is shown after one "Случайно" (the first random field); the
// dialogs as their commands open them at start: rules 3 3 2, 10 frames a second.
// Run it under QT_QPA_PLATFORM=offscreen.
#include <QAction>
#include <QApplication>
#include <QPixmap>
#include <cstdio>

#include "MainForm.h"
#include "OptionsForm.h"
#include "PlatformServices.h"
#include "QtTranslations.h"
#include "SpeedForm.h"

namespace {

bool Save(QWidget& widget, const char* path) {
    widget.show();
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    if (widget.grab().save(QString::fromLocal8Bit(path), "PNG")) return true;
    std::fprintf(stderr, "help-window: cannot write %s\n", path);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: help-window WINDOW.png OPTIONS.png SPEED.png\n");
        return 2;
    }
    platform::KeepNoSettings();
    translations::InstallRussianQtTexts(app);
    translations::UseRussianLocale();

    TfrmMain window;
    window.show();
    QApplication::processEvents();
    auto* random = window.findChild<QAction*>(QStringLiteral("actRandom"));
    if (!random) {
        std::fprintf(stderr, "help-window: the window has no command actRandom\n");
        return 1;
    }
    random->trigger();
    if (!Save(window, argv[1])) return 1;

    TfrmOptions options(&window);
    options.setRules(3, 3, 2);
    if (!Save(options, argv[2])) return 1;

    TfrmSpeed speed(&window);
    speed.setFrameRate(10);
    if (!Save(speed, argv[3])) return 1;
    return 0;
}
