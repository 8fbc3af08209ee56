// The few services the forms need from the system: the file system's form of
// a path, and opening a document with the program the desktop assigns to it.
#pragma once

#include <QString>
#include <filesystem>

namespace platform {

// The path as the file system spells it (no text conversion surprises).
std::filesystem::path ToFsPath(const QString& path);

// Asks the desktop to open the file with its handler, as a file URL; no
// shell command is ever built from the path. The outcome is not reported.
void OpenWithDesktopHandler(const QString& path);

}  // namespace platform
