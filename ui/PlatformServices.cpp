#include "PlatformServices.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QSettings>
#include <QUrl>

namespace platform {

std::filesystem::path ToFsPath(const QString& path) {
    return QFileInfo(path).filesystemFilePath();
}

void OpenWithDesktopHandler(const QString& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void KeepNoSettings() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // The user's settings files live under this folder, and /dev/null is no
    // folder: nothing is found there and nothing can be written.
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
#endif
}

}  // namespace platform
