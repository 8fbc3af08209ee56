// A file dropped on the window: which drops it takes, and which reader a
// dropped file goes to. One local file that is no folder is taken; several
// files, a folder or a remote address are not. Odd files (a FIFO, a device,
// a link to one) are taken and then refused by the reader, as in "Открыть".
#pragma once

#include <QString>
#include <filesystem>

class QMimeData;

namespace filedrop {

// The path of the one local file the drop carries, or an empty string when
// it carries anything else. Asks the file system about the path, never
// opening it.
QString DroppableFile(const QMimeData* data);

// Whether the file holds RLE, by its content (the first 64 KB), read
// without waiting on it. Throws life::FileError when it cannot be read,
// "File access denied" for anything but a regular file.
bool HoldsRle(const std::filesystem::path& path);

}  // namespace filedrop
