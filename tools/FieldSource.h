// Where a command's field comes from: a pattern file named on the command
// line, or `--nth K`, the K-th random field made after start, under the
// default rules (as the random command writes it).
#pragma once

#include <string>

#include "CommandLine.h"
#include "Life.h"

namespace cli {

inline constexpr std::uint64_t MaxRandomField = 1'000'000;

struct SourceField {
    life::TCellField field;
    life::RuleValues rules;
    std::string source;  // the file's name as given, or "random field K"
};

// The K-th random field after start (K >= 1).
life::TCellField NthRandomField(std::uint64_t nth);

// Takes FILE or --nth K, exactly one of them (UsageError otherwise). A
// file's rules come from the file. Throws life::FileError.
SourceField LoadSourceField(const ParsedCommand& cmd);

}  // namespace cli
