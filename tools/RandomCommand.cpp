// random [--nth K] [--seed TEXT] [-o OUT]: the K-th random field made after
// start, or soup K of TEXT as census --seed makes it.
#include "Commands.h"
#include "FieldSource.h"
#include "OutputChecks.h"
#include "PatternIo.h"
#include "SeededSoups.h"

namespace cli {
namespace {

int Random(const ParsedCommand& cmd) {
    const auto seed = cmd.Option("--seed");
    const std::uint64_t nth = cmd.Number("--nth", 1, 1, seed ? MaxSeededSoup : MaxRandomField);
    CheckOutputs({}, {{cmd.Option("-o"), ""}});
    const life::TCellField field = seed ? SeededSoup(*seed, nth) : NthRandomField(nth);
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
            {{"--nth", "K", "which field, 1 to 1000000, or with --seed 1 to 10^18 (default 1)"},
             {"--seed", "TEXT", "soup K of TEXT as census --seed makes it, from SHA-256"},
             {"-o", "OUT", "write the pattern to OUT instead of standard output"}},
            Random};
}

}  // namespace cli
