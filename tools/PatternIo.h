// Reading and writing what the commands take and give: pattern files named on
// the command line, and output to a file or to standard output. "-" stands
// for standard input where a pattern is read and standard output where a file
// is written; FIFOs ("<(...)") and "/dev/stdin" are read as streams, up to
// life::MaxStreamBytes.
#pragma once

#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Life.h"

namespace cli {

inline constexpr const char* StandardStreamName = "-";

// A command-line argument as a path; arguments are taken as UTF-8.
std::filesystem::path FsPath(const std::string& arg);

// How an input's name appears in messages and reports ("standard input" for "-").
std::string InputName(const std::string& name);

// The bytes of the input `name`: a regular file, a stream, or standard input
// for "-". Throws life::FileError naming `name`.
std::unique_ptr<life::ByteSource> OpenInput(const std::string& name);

// Runs `work`; a life::FileError it throws without a file's name gets `name`
// (as InputName gives it).
template <typename Work>
decltype(auto) NamingFile(const std::string& name, Work&& work) {
    try {
        return work();
    } catch (life::FileError& error) {
        if (error.file.empty()) error.file = InputName(name);
        throw;
    }
}

// Loads a pattern file into the rule values and `field`; the dropped-cells
// warning, and one for a file with no rule line at all, go to standard error.
// Throws life::FileError naming the file and the line.
void LoadPattern(life::TCellField& field, const std::string& path);

// "tambris-cli: warning: NAME: TEXT" on standard error.
void Warn(const std::string& name, std::string_view text);

// The field under the current rule values, to the file `out` or, without
// it or for "-", to standard output. Throws life::FileError.
void WritePattern(const life::TCellField& field, const std::optional<std::string>& out);

// Makes `bytes` the whole content of the file `out`, through the engine's one
// safe writer as every output does (life::ReplaceFileContents), or writes them
// to standard output for "-". Throws life::FileError naming `out`.
void WriteFile(const std::string& out, std::string_view bytes);

// `bytes` to the file `out` as WriteFile does or, without it, to standard
// output. Throws life::FileError.
void WriteOutput(const std::optional<std::string>& out, std::string_view bytes);

// The line the tool prints for a failure: "tambris-cli: FILE: line N: TEXT",
// the file and line where known.
std::string ErrorMessage(const std::exception& error);

}  // namespace cli
