#include "PlatformServices.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace platform {

std::filesystem::path ToFsPath(const QString& path) {
    return QFileInfo(path).filesystemFilePath();
}

void OpenWithDesktopHandler(const QString& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace platform
