// The few services the forms need from the system: the file system's form of
// a path, opening a document with the program the desktop assigns to it, and
// keeping Qt's own settings store out of the picture.
#pragma once

#include <QString>
#include <filesystem>

namespace platform {

// The path as the file system spells it (no text conversion surprises).
std::filesystem::path ToFsPath(const QString& path);

// Asks the desktop to open the file with its handler, as a file URL; no
// shell command is ever built from the path. The outcome is not reported.
void OpenWithDesktopHandler(const QString& path);

// The program keeps nothing between runs, but Qt's file dialogs read and
// write their history and last folder in the user's settings files. After
// this call those files are never read nor written (on systems where Qt keeps
// them as files; elsewhere it does nothing). Call it before any QSettings.
void KeepNoSettings();

}  // namespace platform
