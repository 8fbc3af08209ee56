// Qt's own texts (message box buttons, file dialogs) in Russian.
#pragma once

class QCoreApplication;

namespace translations {

// Installs Qt's Russian translations when they are present; without them
// the program runs with Qt's English texts.
void InstallRussianQtTexts(QCoreApplication& app);

}  // namespace translations
