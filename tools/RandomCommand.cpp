// random [--nth K] [--rules MIN MAX BORN] [-o OUT] [--to rle|tmb]: the K-th random field made after
// start.
#include "Commands.h"
#include "FieldSource.h"
#include "OutputChecks.h"
#include "PatternIo.h"

namespace cli {
namespace {

int Random(const ParsedCommand& cmd) {
    // --nth defaults to 1 and is limited to 1 through MaxRandomField.
    const std::uint64_t nth = cmd.Number("--nth", 1, 1, MaxRandomField);
    const auto out = cmd.Option("-o");
    // The format and the output are checked before the field is made, so a bad --to or output
    // fails first.
    const auto format = GivenFormat(cmd, out);
    CheckOutputs({}, {{out, ""}});
    const life::TCellField field = NthRandomField(nth);
    // Without --rules, the default RuleValues are used; the table is built from the same values,
    // so WritePattern gets a rule and values that agree.
    const life::RuleValues values = GivenDialogRules(cmd).value_or(life::RuleValues{});
    WritePattern(field, life::MakeRuleTable(values), values, out, format);
    return 0;
}

}  // namespace

CommandSpec RandomCommand() {
    return {"random",
            {},
            "Write the K-th random field made after start, with the rules 3 3 2 or those given.",
            {{"--nth", "K", "which field, 1 to 2^30 (default 1)"},
             {"-o", "OUT",
              "write the pattern to OUT instead of standard output: RLE when OUT ends in .rle, "
              "else a pattern file"},
             RuleValuesOption("the rules written with the field, each 1 to 6 (default 3 3 2)"),
             ToOption()},
            Random};
}

}  // namespace cli
