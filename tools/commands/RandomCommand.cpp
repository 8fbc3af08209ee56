// random [--nth K] [--seed TEXT] [--rules MIN MAX BORN] [-o OUT] [--to rle|tmb]: the
// K-th random field made after start, or soup K of TEXT as census --seed makes it.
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
    const auto out = cmd.Option("-o");
    const auto format = GivenFormat(cmd, out);
    CheckOutputs({}, {{out, ""}});
    const life::TCellField field = seed ? SeededSoup(*seed, nth) : NthRandomField(nth);
    const life::RuleValues values = GivenDialogRules(cmd).value_or(life::RuleValues{});
    WritePattern(field, life::MakeRuleTable(values), values, out, format);
    return 0;
}

}  // namespace

CommandSpec RandomCommand() {
    return {"random",
            {},
            "Write the K-th random field made after start, with the rules 3 3 2 or those given.",
            {{"--nth", "K", "which field, 1 to 2^30, or with --seed 1 to 10^18 (default 1)"},
             {"--seed", "TEXT", "soup K of TEXT as census --seed makes it, from SHA-256"},
             {"-o", "OUT",
              "write the pattern to OUT instead of standard output: RLE when OUT ends in .rle, "
              "else a pattern file"},
             RuleValuesOption("the rules written with the field, each 1 to 6 (default 3 3 2)"),
             ToOption()},
            Random};
}

}  // namespace cli
