#include "PatternIo.h"

#include <cerrno>
#include <cstdio>
#include <iostream>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace cli {

std::filesystem::path FsPath(const std::string& arg) {
    return std::filesystem::path(std::u8string(arg.begin(), arg.end()));
}

void LoadPattern(life::TCellField& field, const std::string& path) {
    if (life::LoadField(field, FsPath(path)).droppedCells)
        std::cerr << life::DroppedCellsWarning << '\n';
}

void WritePattern(const life::TCellField& field, const std::optional<std::string>& out) {
    if (out)
        life::SaveField(field, FsPath(*out));
    else
        WriteOutput(std::nullopt, life::FormatPattern(field));
}

void WriteFile(const std::string& out, std::string_view bytes) {
    life::ReplaceFileContents(FsPath(out), bytes);
}

void WriteOutput(const std::optional<std::string>& out, std::string_view bytes) {
    if (out) {
        WriteFile(*out, bytes);
        return;
    }
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);  // keep CR LF as written
#endif
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
        std::fflush(stdout) != 0)
        throw life::FileError(life::IoErrorText(errno != 0 ? errno : EIO));
}

}  // namespace cli
