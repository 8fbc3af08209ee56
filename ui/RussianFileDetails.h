// The details that Qt's own file dialogs show beside each name (size, kind
// and date) in Russian, as the rest of those dialogs is, whatever the
// system's locale: Qt writes them in the system's locale and has no Russian
// word of its own for a folder.
#pragma once

#include <QtGlobal>

class QDateTime;
class QFileDialog;
class QString;

namespace filedetails {

// Makes the dialog show its sizes, kinds and dates in Russian.
void ShowInRussian(QFileDialog* dialog);

// As the dialog shows them: "2 байт", "2,93 кБ"; "17.12.2025 10:20".
QString SizeText(qint64 bytes);
QString DateText(const QDateTime& when);

}  // namespace filedetails
