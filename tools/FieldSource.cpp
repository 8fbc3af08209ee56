/*
 * Helpers for the commands that start from one field: the option entries for --rule, --rules and
 * --threads, the readers of those options, and LoadSourceField. That function takes the field from
 * a pattern file or from the numbered random fields and settles its rule. A rule given on the
 * command line replaces the file's, and --rules MIN MAX BORN and --rule may not both be given.
 */
#include "FieldSource.h"

#include <algorithm>

#include "PatternIo.h"
#include "WorkerThreads.h"

namespace cli {

OptionSpec RuleOption() {
    return {.name = "--rule",
            .valueName = "B.../S...H",
            .help =
                "run this rule instead of the file's, in Golly's notation: the neighbour "
                "counts 0 to 6 at which a dead cell is born and at which a live one lives on "
                "(B24/S135H: born on 2 or 4, lives on with 1, 3 or 5; B2/S3H is 3 3 2). Rules "
                "with B0 run as Tambris defines them, the border staying dead; Golly "
                "emulates them differently",
            .shared = true};
}

OptionSpec RuleValuesOption(std::string help) {
    return {"--rules", "MIN MAX BORN", std::move(help), 3};
}

std::optional<life::RuleValues> GivenDialogRules(const ParsedCommand& cmd) {
    const auto given = cmd.values.find("--rules");
    // atlas's --rules LIST|FILE is another option.
    if (given == cmd.values.end() || given->second.size() != 3) return std::nullopt;
    // Only reached when --rules has its three values, so atlas's own --rules never clashes with
    // --rule here.
    if (GivenRule(cmd))
        throw UsageError{"give either --rules MIN MAX BORN or --rule B.../S...H",
                         CommandUsage(*cmd.command)};
    // The values go in order to continueLifeMin, continueLifeMax and bornCount: "3 3 2" gives {3,
    // 3, 2}.
    int values[3];
    for (std::size_t i = 0; i < 3; ++i)
        if (const auto value = WholeNumber(given->second[i], 1, 6))
            values[i] = static_cast<int>(*value);
        else
            throw UsageError{"invalid value for --rules: '" + given->second[i] +
                                 "' (expected 1 to 6, as in the rules dialog)",
                             CommandUsage(*cmd.command)};
    return life::RuleValues{values[0], values[1], values[2]};
}

namespace {
constexpr int MostThreads = 256;
}

OptionSpec ThreadsOption() {
    return {"--threads", "T",
            "threads to work on, 1 to 256 (default: the CPUs the process may use)"};
}

// The default is the usable CPUs capped at 256: 8 CPUs give 8, 512 give 256. A given value is held
// by Number to 1 to 256.
int ThreadCount(const ParsedCommand& cmd) {
    return static_cast<int>(
        cmd.Number("--threads", static_cast<std::uint64_t>(std::min(UsableCpus(), MostThreads)), 1,
                   MostThreads));
}

std::optional<life::RuleTable> GivenRule(const ParsedCommand& cmd) {
    const auto given = cmd.values.find("--rule");
    if (given == cmd.values.end() || given->second.size() != 1) return std::nullopt;
    try {
        return life::ParseGollyRule(given->second.front());
    } catch (const life::FileError& error) {
        throw UsageError{"invalid value for --rule: " + std::string(error.what()) +
                             " (expected Golly's notation B{birth counts}/S{survival counts}H, "
                             "as B2/S34H)",
                         CommandUsage(*cmd.command)};
    }
}

std::string RuleName(const life::RuleTable& rule, const life::RuleValues& values) {
    // A rule that the three dialog values make exactly is named by them, as "3 3 2"; any other by
    // Golly's notation, as B24/S135H.
    if (life::MakeRuleTable(values) != rule) return life::FormatGollyRule(rule);
    return std::to_string(values.continueLifeMin) + " " + std::to_string(values.continueLifeMax) +
           " " + std::to_string(values.bornCount);
}

std::string RuleName(const SourceField& source) {
    return RuleName(source.rule, source.rules);
}

// Sets the global RandomSeed from nth before drawing, so field nth comes out the same each time;
// the global seed stays changed afterwards.
life::TCellField NthRandomField(std::uint64_t nth) {
    life::RandomSeed = life::SeedOfRandomField(nth);
    life::TCellField field;
    life::RandomField(field);
    return field;
}

SourceField LoadSourceField(const ParsedCommand& cmd) {
    const bool random = cmd.Option("--nth").has_value();
    // Exactly one of FILE and --nth: both, or neither, is a usage error.
    if (random == !cmd.arguments.empty())
        throw UsageError{"give either FILE or --nth K", CommandUsage(*cmd.command)};
    const std::optional<life::RuleValues> values = GivenDialogRules(cmd);
    // --rules takes precedence over --rule here; GivenDialogRules has already refused the two
    // together.
    const std::optional<life::RuleTable> given =
        values ? std::optional(life::MakeRuleTable(*values)) : GivenRule(cmd);
    SourceField result;
    if (random) {
        const std::uint64_t nth = cmd.Number("--nth", 1, 1, MaxRandomField);
        result.field = NthRandomField(nth);
        result.source = "random field " + std::to_string(nth);
        // A random field runs under the values result.rules starts with.
        result.rule = life::MakeRuleTable(result.rules);
    } else {
        // The given rule goes to the reader too, which may read the file under it.
        const LoadedPattern pattern = ReadPatternFile(cmd.arguments[0], given);
        result.field = pattern.field;
        result.rule = pattern.rule;
        if (pattern.values) result.rules = *pattern.values;
        result.source = InputName(cmd.arguments[0]);
    }
    if (given) {
        result.rule = *given;
        // With --rule, rules takes the dialog values matching the table, or default values when
        // none match; RuleName then names the rule by Golly's notation unless the defaults make
        // that very table.
        result.rules = values ? *values : life::RuleValuesOf(*given).value_or(life::RuleValues{});
    }
    return result;
}

}  // namespace cli
