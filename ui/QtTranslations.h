// Qt's own texts (message box buttons, file dialogs) in Russian.
#pragma once

class QCoreApplication;

namespace translations {

// Installs Qt's Russian translations when they are present; without them
// the program runs with Qt's English texts.
void InstallRussianQtTexts(QCoreApplication& app);

// Makes Russian the locale of the program's own formatting (what Qt writes
// for the program, such as the kinds of file in the file dialogs), whatever
// the system's. Numbers and paths in pattern files are read without any locale.
void UseRussianLocale();

}  // namespace translations
