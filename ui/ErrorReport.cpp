/*
 * Turns an exception into report text and shows that text in a modal critical box.
 */
#include "ErrorReport.h"

#include <QMessageBox>

#include "RleMessages.h"

namespace errorreport {

QString ReportText(const QString& message) {
    // "Disk full" becomes "Disk full."; "Done." and an empty message stay as they are.
    if (!message.isEmpty() && message.back() > QLatin1Char('.')) return message + QLatin1Char('.');
    return message;
}

QString MessageOf(const std::exception& error) {
    if (const auto* rle = dynamic_cast<const life::RleError*>(&error))
        return rlemessages::Text(*rle);
    return QString::fromUtf8(error.what());
}

void ShowErrorReport(QWidget* parent, const QString& message) {
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(ApplicationTitle), ReportText(message),
                    QMessageBox::Ok, parent);
    box.exec();
}

}  // namespace errorreport
