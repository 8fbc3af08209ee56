// Reading and writing what the commands take and give: pattern files named on
// the command line, and output to a file or to standard output.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "Life.h"

namespace cli {

// A command-line argument as a path; arguments are taken as UTF-8.
std::filesystem::path FsPath(const std::string& arg);

// Loads a pattern file into the rule values and `field`; the dropped-cells
// warning goes to standard error. Throws life::FileError.
void LoadPattern(life::TCellField& field, const std::string& path);

// The field under the current rule values, to the file `out` or, without
// it, to standard output. Throws life::FileError.
void WritePattern(const life::TCellField& field, const std::optional<std::string>& out);

// Makes `bytes` the whole content of the file `out`, through the engine's one
// safe writer as every output does (life::ReplaceFileContents). Throws life::FileError.
void WriteFile(const std::string& out, std::string_view bytes);

// `bytes` to the file `out` as WriteFile does or, without it, to standard
// output. Throws life::FileError.
void WriteOutput(const std::optional<std::string>& out, std::string_view bytes);

}  // namespace cli
