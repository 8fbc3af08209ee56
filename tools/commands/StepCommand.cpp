// step FILE [-n N] [-o OUT] [--to rle|tmb] [--rule B.../S...H]: advance a pattern file.
#include "Commands.h"
#include "FieldSource.h"
#include "OutputChecks.h"
#include "PatternIo.h"
#include "ProgressLine.h"

namespace cli {
namespace {

// Any number costs no more than the generations up to the first repeat.
constexpr std::uint64_t MaxGenerations = 1'000'000'000'000'000'000;

int Step(const ParsedCommand& cmd) {
    const std::uint64_t generations = cmd.Number("-n", 1, 0, MaxGenerations);
    const auto out = cmd.Option("-o");
    const auto format = GivenFormat(cmd, out);
    CheckOutputs({cmd.arguments[0]}, {{out, ""}});  // the pattern may replace its own file
    LoadedPattern pattern = ReadPatternFile(cmd.arguments[0], GivenRule(cmd));
    CheckPatternOutput(pattern.rule, pattern.values, out, format);
    // Ctrl+C during a long advance throws Interruption: nothing is written.
    AdvanceShowingProgress(pattern.field, generations, pattern.rule);
    WritePattern(pattern.field, pattern.rule, pattern.values, out, format);
    return 0;
}

}  // namespace

CommandSpec StepCommand() {
    return {"step",
            {"FILE"},
            "Load a pattern file or RLE file (rules and cells), advance it and write the result.",
            {{"-n", "N",
              "generations to advance, 0 to 10^18 (default 1); N beyond the first repeat is "
              "free only when the field repeats: one that never does costs every generation, "
              "and a terminal then shows a progress line (Ctrl+C stops, writing nothing)"},
             {"-o", "OUT",
              "write the pattern to OUT instead of standard output: RLE when OUT ends in .rle, "
              "else a pattern file, which cannot hold a rule beyond the three rule values "
              "(standard output then takes RLE)"},
             ToOption(),
             RuleOption()},
            Step};
}

}  // namespace cli
