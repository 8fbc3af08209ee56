#include "ErrorReport.h"

#include <QMessageBox>

namespace errorreport {

QString ReportText(const QString& message) {
    if (!message.isEmpty() && message.back() > QLatin1Char('.')) return message + QLatin1Char('.');
    return message;
}

void ShowErrorReport(QWidget* parent, const QString& message) {
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(ApplicationTitle), ReportText(message),
                    QMessageBox::Ok, parent);
    box.exec();
}

}  // namespace errorreport
