// Where a command's field comes from: a pattern file or RLE file named on the
// command line, or `--nth K`, the K-th random field made after start, under
// the default rules (as the random command writes it); and the rule it runs
// under, which `--rule B.../S...H` sets over the file's.
#pragma once

#include <optional>
#include <string>

#include "CommandLine.h"
#include "Life.h"

namespace cli {

// The generator comes back to the first field after 2^30 fields: every
// field there is, and every soup a census can name.
inline constexpr std::uint64_t MaxRandomField = std::uint64_t{1} << 30;

struct SourceField {
    life::TCellField field;
    // The three values that say `rule` where they can: the file's own, else
    // life::RuleValuesOf(rule); for a rule that three values cannot say they
    // stay the default ones, which then say something else (see RuleName).
    life::RuleValues rules;
    life::RuleTable rule;  // what runs: --rule, else the file's rule (the default for --nth)
    std::string source;    // the file's name as given, or "random field K"
};

// The option `--rule B.../S...H`, one for every command that runs a rule.
OptionSpec RuleOption();

// The option `--rules MIN MAX BORN`: the three values of the rules dialog,
// with `help` saying what they do in the command.
OptionSpec RuleValuesOption(std::string help);

// The values given with --rules, if any. Throws UsageError for a value
// outside 1 to 6, and when --rule is given too.
std::optional<life::RuleValues> GivenDialogRules(const ParsedCommand& cmd);

// The option `--threads T`, one for every command that works on threads.
OptionSpec ThreadsOption();

// --threads T, by default the CPUs this process may run on. Throws UsageError.
int ThreadCount(const ParsedCommand& cmd);

// The rule given with a one-valued --rule, if any. Throws UsageError saying
// what is wrong with one that is not a rule of the kind.
std::optional<life::RuleTable> GivenRule(const ParsedCommand& cmd);

// How reports name a rule: its three values "3 3 2" where they say it, as
// every report did before any rule could be run, else Golly's "B24/S135H".
std::string RuleName(const life::RuleTable& rule, const life::RuleValues& values);
std::string RuleName(const SourceField& source);

// The K-th random field after start (K >= 1).
life::TCellField NthRandomField(std::uint64_t nth);

// Takes FILE or --nth K, exactly one of them (UsageError otherwise), and
// --rule or --rules if the command has them. Throws life::FileError.
SourceField LoadSourceField(const ParsedCommand& cmd);

}  // namespace cli
