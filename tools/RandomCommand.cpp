// random [--nth K] [-o OUT]: the K-th random field made after start.
#include "Commands.h"
#include "FieldSource.h"
#include "OutputChecks.h"
#include "PatternIo.h"

namespace cli {
namespace {

int Random(const ParsedCommand& cmd) {
    const std::uint64_t nth = cmd.Number("--nth", 1, 1, MaxRandomField);
    CheckOutputs({}, {{cmd.Option("-o"), ""}});
    const life::TCellField field = NthRandomField(nth);
    life::ContinueLifeMin = life::DefaultContinueLifeMin;
    life::ContinueLifeMax = life::DefaultContinueLifeMax;
    life::BornCount = life::DefaultBornCount;
    WritePattern(field, cmd.Option("-o"));
    return 0;
}

}  // namespace

CommandSpec RandomCommand() {
    return {"random",
            {},
            "Write the K-th random field made after start, with the rules 3 3 2.",
            {{"--nth", "K", "which field, 1 to 2^30 (default 1)"},
             {"-o", "OUT", "write the pattern to OUT instead of standard output"}},
            Random};
}

}  // namespace cli
