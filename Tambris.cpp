// Tambris: a hexagonal Game of Life in one window.
#include <QApplication>
#include <csignal>

#include "DeferredIcons.h"
#include "ErrorReport.h"
#include "MainForm.h"
#include "PlatformServices.h"
#include "QtTranslations.h"

int main(int argc, char* argv[]) {
#ifdef SIGXFSZ
    // Saving beyond a file-size limit then reports "Disk full" and keeps the
    // old file, instead of the window being killed half way.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    QApplication app(argc, argv);
    platform::KeepNoSettings();
    QApplication::setApplicationName(QString::fromUtf8(errorreport::ApplicationTitle));
    translations::InstallRussianQtTexts(app);
    translations::UseRussianLocale();
    deferredicons::Install();
    TfrmMain frmMain(QApplication::arguments());
    frmMain.show();
    return QApplication::exec();
}
