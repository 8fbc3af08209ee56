#include "RussianFileDetails.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>

namespace filedetails {

namespace {

QLocale Russian() {
    return QLocale(QLocale::Russian, QLocale::Russia);
}

// The columns of Qt's file system model.
enum Column { Name, Size, Kind, Date };

class RussianDetails : public QIdentityProxyModel {
  public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || !index.isValid() || index.column() == Name)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        const bool folder = files->isDir(source);
        switch (index.column()) {
            case Size:
                return folder ? QString() : SizeText(files->size(source));
            case Kind:
                // A file's kind comes from the MIME data, in the default locale's language.
                if (folder) return QStringLiteral("Папка");
                break;
            case Date:
                return DateText(files->lastModified(source));
        }
        return QIdentityProxyModel::data(index, role);
    }
};

}  // namespace

QString SizeText(qint64 bytes) {
    // Qt's Russian data says "байты" for every count, and "KiB" in Latin letters.
    if (bytes < 1024) return QStringLiteral("%1 байт").arg(Russian().toString(bytes));
    return Russian().formattedDataSize(bytes, 2, QLocale::DataSizeTraditionalFormat);
}

QString DateText(const QDateTime& when) {
    return Russian().toString(when, QLocale::ShortFormat);
}

void ShowInRussian(QFileDialog* dialog) {
    dialog->setProxyModel(new RussianDetails(dialog));  // which a desktop's own dialog ignores
}

}  // namespace filedetails
