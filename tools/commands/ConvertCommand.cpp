// convert IN OUT: pattern files to Golly's run-length encoded files (RLE,
// hexagonal rules such as B2/S3H) and back; "-" for standard input or output.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <limits>

#include "Commands.h"
#include "FieldSource.h"
#include "OutputChecks.h"
#include "PatternIo.h"

namespace cli {
namespace {

using Format = PatternFormat;

// Picks the opposite format: Tmb gives Rle, and any other format gives Tmb, so an output format
// can be taken from the input's extension.
Format Other(Format format) {
    return format == Format::Tmb ? Format::Rle : Format::Tmb;
}

// The values of a several-valued option as integers in [least, most].
std::vector<std::int32_t> Integers(const ParsedCommand& cmd, const std::string& option,
                                   std::int32_t least, std::int32_t most) {
    // Keeps the given order, one entry per value; the first value outside [least, most] throws a
    // UsageError carrying the command's usage. The option must be present in cmd.values, since
    // at() throws otherwise.
    std::vector<std::int32_t> numbers;
    for (const std::string& text : cmd.values.at(option)) {
        const auto value = SignedNumber(text, least, most);
        if (!value)
            throw UsageError{"invalid value for " + option + ": '" + text + "' (expected " +
                                 std::to_string(least) + " to " + std::to_string(most) + ")",
                             CommandUsage(*cmd.command)};
        numbers.push_back(static_cast<std::int32_t>(*value));
    }
    return numbers;
}

// One value of --at, named in the message with its own range.
std::int32_t Coordinate(const ParsedCommand& cmd, const std::string& text, const char* what,
                        std::int32_t most) {
    // Coordinates count from 1, so the accepted range is 1 to most, e.g. 1 to life::CellCols for
    // the column.
    const auto value = SignedNumber(text, 1, most);
    if (!value)
        throw UsageError{"invalid value for --at: " + std::string(what) + " '" + text +
                             "' (expected 1 to " + std::to_string(most) + ")",
                         CommandUsage(*cmd.command)};
    return static_cast<std::int32_t>(*value);
}

// The rule values of --rule MIN MAX BORN, if given so.
std::optional<life::RuleValues> GivenRuleValues(const ParsedCommand& cmd) {
    const auto given = cmd.values.find("--rule");
    // Only the three-value form counts here; an absent --rule or a one-value rule such as B2/S3H
    // yields none and is left to GivenRule.
    if (given == cmd.values.end() || given->second.size() != 3) return std::nullopt;
    // The full int32 range means only values that fit an int32 are refused here.
    const auto rule = Integers(cmd, "--rule", std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max());
    return life::RuleValues{rule[0], rule[1], rule[2]};
}

int Convert(const ParsedCommand& cmd) {
    const std::string& in = cmd.arguments[0];
    const std::string& out = cmd.arguments[1];
    const auto usage = [&](const std::string& message) {
        return UsageError{message, CommandUsage(*cmd.command)};
    };

    // The format is chosen in order: --to (through GivenFormat), then OUT's extension, then the
    // opposite of IN's extension. For example, "a.tmb -" ends at the third step and gives Rle.
    std::optional<Format> to = GivenFormat(cmd, out);
    if (!to) to = FormatOfPath(out);
    if (!to && FormatOfPath(in)) to = Other(*FormatOfPath(in));
    if (!to) throw usage("cannot tell which way to convert: name .tmb and .rle files or give --to");
    // An input of unknown format, such as "-", never matches here, so only two named files of one
    // kind are refused.
    if (FormatOfPath(in) == to)
        throw usage("both files are ." + std::string(to == Format::Rle ? "rle" : "tmb") +
                    ": convert turns .tmb into .rle and back");
    // "-" becomes no path, which WriteOutput and WritePattern treat as standard output.
    const std::optional<std::string> output = out == "-" ? std::nullopt : std::optional(out);
    const std::optional<life::RuleValues> givenValues = GivenRuleValues(cmd);
    const std::optional<life::RuleTable> given = GivenRule(cmd);
    if (to == Format::Rle && cmd.Option("--at")) throw usage("--at applies to RLE input only");
    // Outputs are checked before any input is read, so a clash is reported without loading the
    // pattern.
    CheckOutputs({in}, {{output, to == Format::Rle ? "pattern in RLE" : "pattern file"}});

    if (to == Format::Rle) {
        LoadedPattern pattern = ReadPatternFile(in, given);
        // Three given values replace both the values and the table, so the two describe the same
        // rule.
        if (givenValues) {
            pattern.values = givenValues;
            pattern.rule = life::MakeRuleTable(*givenValues);
        }
        WriteOutput(output, RleText(pattern.field, pattern.rule, pattern.values));
        return 0;
    }

    life::RleReadOptions options;
    if (cmd.Option("--at")) {
        // --at has arity 2, so at[0] is the column and at[1] the row.
        const auto& at = cmd.values.at("--at");
        const std::int32_t column = Coordinate(cmd, at[0], "column", life::CellCols);
        const std::int32_t row = Coordinate(cmd, at[1], "row", life::CellRows);
        options.topLeft = life::FieldCell{column, row};
    }
    options.ruleValues = givenValues;
    options.rule = given;
    life::RlePattern pattern;
    try {
        pattern = NamingFile(in, [&] { return life::ReadRle(*OpenInput(in), options); });
    } catch (const life::MissingRuleError& error) {
        life::FileError told(std::string(error.what()) +
                             "; give the rule values with --rule MIN MAX BORN, or the rule "
                             "with --rule B.../S...H");
        told.file = error.file;
        throw told;
    }
    // A rule with no three-value form cannot go into a pattern file, so it is refused before
    // anything is written.
    if (!pattern.values)
        throw life::FileError("the rule " + life::FormatGollyRule(pattern.rule) +
                              " cannot be written in a pattern file, whose three rule values "
                              "say one birth count and one range of survival counts; keep the "
                              "pattern in RLE, or give the rule values with --rule MIN MAX BORN");
    if (pattern.droppedCells) Warn(InputName(in), life::DroppedCellsWarning);
    // These globals are set before WritePattern, which is given only the field and the output
    // here.
    life::ContinueLifeMin = pattern.values->continueLifeMin;
    life::ContinueLifeMax = pattern.values->continueLifeMax;
    life::BornCount = pattern.values->bornCount;
    WritePattern(pattern.field, output);
    return 0;
}

}  // namespace

// --rule appears twice: as three numbers here and through RuleOption, which GivenRule reads.
CommandSpec ConvertCommand() {
    return {
        "convert",
        {"IN", "OUT"},
        "Convert a pattern file (.tmb) to Golly's RLE with a hexagonal rule (.rle), or back.",
        {{"--to", "rle|tmb",
          "the format to write, needed when IN or OUT is - (standard input or output)"},
         {"--at", "C R", "put an RLE pattern's top-left cell at column C, row R", 2},
         {.name = "--rule",
          .valueName = "MIN MAX BORN",
          .help = "rule values for the pattern, over the file's own rule",
          .arity = 3,
          .numbers = true},
         RuleOption()},
        Convert};
}

}  // namespace cli
