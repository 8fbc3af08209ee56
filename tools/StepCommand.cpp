// step FILE [-n N] [-o OUT]: advance a pattern file.
#include "Commands.h"
#include "PatternIo.h"

namespace cli {
namespace {

// Any number costs no more than the generations up to the first repeat.
constexpr std::uint64_t MaxGenerations = 1'000'000'000'000'000'000;

int Step(const ParsedCommand& cmd) {
    const std::uint64_t generations = cmd.Number("-n", 1, 0, MaxGenerations);
    life::TCellField field;
    LoadPattern(field, cmd.arguments[0]);
    life::AdvanceGenerations(field, generations);
    WritePattern(field, cmd.Option("-o"));
    return 0;
}

}  // namespace

CommandSpec StepCommand() {
    return {"step",
            {"FILE"},
            "Load a pattern file (rules and cells), advance it and write the result.",
            {{"-n", "N", "generations to advance, 0 to 10^18 (default 1)"},
             {"-o", "OUT", "write the pattern to OUT instead of standard output"}},
            Step};
}

}  // namespace cli
