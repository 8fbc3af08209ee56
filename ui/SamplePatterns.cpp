#include "SamplePatterns.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QListView>
#include <QUrl>

namespace samplepatterns {
namespace {

// Where the side bar keeps a place's address (Qt's own, one past UserRole).
constexpr int UrlRole = Qt::UserRole + 1;

void NamePlace(QAbstractItemModel* model, const QUrl& url) {
    const QString name = QString::fromUtf8(PlaceName);
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (index.data(UrlRole).toUrl() == url && index.data().toString() != name)
            model->setData(index, name);
    }
}

}  // namespace

QString Folder() {
    const QString programFolder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    const QString candidates[] = {
        programFolder + QStringLiteral("patterns"),
        // The installed folder, as the build found it from the program's own.
        programFolder + QStringLiteral(TAMBRIS_PATTERNS_FROM_PROGRAM),
    };
    for (const QString& folder : candidates)
        if (QFileInfo(folder).isDir()) return QDir(folder).canonicalPath();
    return {};
}

void AddToSideBar(QFileDialog& dialog, const QString& folder) {
    if (folder.isEmpty()) return;
    const QUrl url = QUrl::fromLocalFile(folder);
    QList<QUrl> places = dialog.sidebarUrls();
    if (!places.contains(url)) places << url;
    dialog.setSidebarUrls(places);
    // The side bar names a place after its folder, and names it again
    // whenever the folder's entry changes: the name is put back each time.
    auto* sideBar = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
    if (!sideBar || !sideBar->model()) return;
    QAbstractItemModel* model = sideBar->model();
    NamePlace(model, url);
    QObject::connect(model, &QAbstractItemModel::dataChanged, sideBar,
                     [model, url] { NamePlace(model, url); });
}

}  // namespace samplepatterns
