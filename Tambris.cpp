// Tambris: a hexagonal Game of Life in one window.
#include <QApplication>

#include "ErrorReport.h"
#include "MainForm.h"
#include "PlatformServices.h"
#include "QtTranslations.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    platform::KeepNoSettings();
    QApplication::setApplicationName(QString::fromUtf8(errorreport::ApplicationTitle));
    translations::InstallRussianQtTexts(app);
    TfrmMain frmMain(QApplication::arguments());
    frmMain.show();
    return QApplication::exec();
}
