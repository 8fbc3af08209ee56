// Reading and writing what the commands take and give: patterns named on the
// command line (pattern files and RLE), and output to a file or to standard
// output. "-" stands for standard input where a pattern is read and standard
// output where a file is written; FIFOs ("<(...)") and "/dev/stdin" are read
// as streams, up to life::MaxStreamBytes.
#pragma once

#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "CommandLine.h"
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

// A pattern as the commands take it: its cells and the rule they run under.
struct LoadedPattern {
    life::TCellField field;
    life::RuleTable rule;
    // The three values that say the rule: a pattern file's own, those an RLE
    // file records beside its rule or life::RuleValuesOf; none when three
    // values cannot say it.
    std::optional<life::RuleValues> values;
    // An RLE file that names no rule, read for its cells alone (the default rule).
    bool ruleless = false;
};

enum class RuleNeed { Needed, CellsOnly };

// Reads a pattern file or an RLE file, told apart by the content
// (life::LooksLikeRle), an RLE pattern placed as convert places it (where its
// "#CXRLE Pos" line says, else centred). `rule`, given with --rule, is taken
// instead of the file's own. The dropped-cells warning, and one for a pattern
// file with no rule line at all, go to standard error. Throws life::FileError
// naming the file and the line; for an RLE file that names no rule, unless
// `rule` is given or `need` is CellsOnly, one that names --rule.
LoadedPattern ReadPatternFile(const std::string& path,
                              const std::optional<life::RuleTable>& rule = std::nullopt,
                              RuleNeed need = RuleNeed::Needed);

// "tambris-cli: warning: NAME: TEXT" on standard error.
void Warn(const std::string& name, std::string_view text);

// The field under the current rule values, to the file `out` or, without
// it or for "-", to standard output. Throws life::FileError.
void WritePattern(const life::TCellField& field, const std::optional<std::string>& out);

// Whether `name` ends in ".rle", in any case.
bool NamesRle(const std::string& name);

// The RLE text of the field under its rule, through the values where they
// say it (so that "5 2 3" comes back); warns on standard error that Golly
// runs a rule with birth on 0 otherwise.
std::string RleText(const life::TCellField& field, const life::RuleTable& rule,
                    const std::optional<life::RuleValues>& values);

// The two ways a pattern is written: Golly's RLE, or a pattern file (.tmb).
enum class PatternFormat { Rle, Tmb };

// The format a name says: "rle" or "tmb" in any case, or a file name's
// extension ".rle" or ".tmb"; none for other names and for "-".
std::optional<PatternFormat> FormatOfName(std::string name);
std::optional<PatternFormat> FormatOfPath(const std::string& path);

// The option --to rle|tmb of the commands that write a pattern.
OptionSpec ToOption();

// The format --to names, or none without it. Throws UsageError for another
// word and for an output `out` whose extension names the other format.
std::optional<PatternFormat> GivenFormat(const ParsedCommand& cmd,
                                         const std::optional<std::string>& out);

// Throws the life::FileError that writing a pattern under this rule to `out`
// would end with: a pattern file's three values cannot say the rule and
// neither `format` nor the name asks for RLE (standard output takes RLE then,
// unless `format` asks for a pattern file).
void CheckPatternOutput(const life::RuleTable& rule, const std::optional<life::RuleValues>& values,
                        const std::optional<std::string>& out,
                        std::optional<PatternFormat> format = std::nullopt);

// The field under its rule to the file `out` or, without it or for "-", to
// standard output: in `format` where given, else RLE to a name ending in
// ".rle", and to standard output for a rule that three values cannot say;
// otherwise a pattern file under the values, which become the process-wide
// ones. Throws life::FileError, as CheckPatternOutput for a rule that cannot
// go there.
void WritePattern(const life::TCellField& field, const life::RuleTable& rule,
                  const std::optional<life::RuleValues>& values,
                  const std::optional<std::string>& out,
                  std::optional<PatternFormat> format = std::nullopt);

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
