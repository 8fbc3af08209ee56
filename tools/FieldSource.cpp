#include "FieldSource.h"

#include "PatternIo.h"

namespace cli {

life::TCellField NthRandomField(std::uint64_t nth) {
    life::RandomSeed = life::SeedOfRandomField(nth);
    life::TCellField field;
    life::RandomField(field);
    return field;
}

SourceField LoadSourceField(const ParsedCommand& cmd) {
    const bool random = cmd.Option("--nth").has_value();
    if (random == !cmd.arguments.empty())
        throw UsageError{"give either FILE or --nth K", CommandUsage(*cmd.command)};
    SourceField result;
    if (random) {
        const std::uint64_t nth = cmd.Number("--nth", 1, 1, MaxRandomField);
        result.field = NthRandomField(nth);
        result.source = "random field " + std::to_string(nth);
        return result;
    }
    LoadPattern(result.field, cmd.arguments[0]);
    result.rules = life::CurrentRules();
    result.source = InputName(cmd.arguments[0]);
    return result;
}

}  // namespace cli
